// formc, the form compiler: compiles a form description into a stored form
// (a component stream) and into C++ that registers it at start-up; and
// dumps any stored form back to its description.
//
//   formc FORM [--stream OUT.bin] [--cpp OUT.cpp]
//   formc dump FILE [-o OUT.form]
//
// The C++ registers the stream as form data under the root object's class
// name. FILE is a stored form or a Windows program file that carries one;
// its description goes to standard output or to OUT.form. On a fault formc
// prints file:line:column: message (or what is wrong with a file, and at
// which byte), leaves no output and exits 1.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/stream/stream_writer.h"
#include "tools/formc/cpp_emitter.h"
#include "tools/formc/files.h"
#include "tools/formc/form_parser.h"
#include "tools/formc/form_printer.h"
#include "tools/formc/stored_form_file.h"

namespace {

constexpr const char* kUsage =
    "usage: formc FORM [--stream OUT.bin] [--cpp OUT.cpp]\n"
    "       formc dump FILE [-o OUT.form]";

// A program file is read whole; this bounds what a wrong name can cost.
constexpr std::size_t kMaxDumpInput = std::size_t{256} << 20;

struct Options {
  bool dump = false;
  std::string input, stream_out, cpp_out, form_out;
};

Options ParseArguments(int argc, char** argv) {
  Options options;
  int first = 1;
  if (argc > 1 && std::string_view(argv[1]) == "dump") {
    options.dump = true;
    first = 2;
  }
  for (int i = first; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error("formc: " + std::string(arg) + " needs a value");
      return argv[++i];
    };
    if (!options.dump && arg == "--stream") {
      options.stream_out = value();
    } else if (!options.dump && arg == "--cpp") {
      options.cpp_out = value();
    } else if (options.dump && arg == "-o") {
      options.form_out = value();
    } else if (!arg.empty() && arg[0] != '-' && options.input.empty()) {
      options.input = arg;
    } else {
      throw std::runtime_error("formc: unexpected argument '" + std::string(arg) + "'\n" + kUsage);
    }
  }
  if (options.input.empty() || (!options.dump && options.stream_out.empty() && options.cpp_out.empty())) {
    throw std::runtime_error(kUsage);
  }
  return options;
}

// Writes every output or none: each is committed only once all are written.
void WriteAll(const std::vector<std::pair<formc::OutputFile*, std::string>>& outputs) {
  for (const auto& [file, bytes] : outputs) file->Write(bytes);
  for (const auto& [file, bytes] : outputs) file->Commit();
}

int Compile(const Options& options) {
  // The targets are checked, and their temporary files made, before any work.
  std::unique_ptr<formc::OutputFile> stream_file, cpp_file;
  if (!options.stream_out.empty()) stream_file = std::make_unique<formc::OutputFile>(options.stream_out);
  if (!options.cpp_out.empty()) cpp_file = std::make_unique<formc::OutputFile>(options.cpp_out);
  try {
    const auto root = formc::ParseFormFile(options.input);
    const auto stream = gui::stream::WriteStream(root);
    const std::string source_name = std::filesystem::path(options.input).filename().string();
    std::vector<std::pair<formc::OutputFile*, std::string>> outputs;
    if (stream_file) outputs.emplace_back(stream_file.get(), std::string(stream.begin(), stream.end()));
    if (cpp_file) outputs.emplace_back(cpp_file.get(), formc::EmitRegistration(stream, root.class_name, source_name));
    WriteAll(outputs);
    return 0;
  } catch (...) {
    // No output from a failed run, not even an older one.
    if (stream_file) stream_file->Discard();
    if (cpp_file) cpp_file->Discard();
    throw;
  }
}

int Dump(const Options& options) {
  std::unique_ptr<formc::OutputFile> form_file;
  if (!options.form_out.empty()) form_file = std::make_unique<formc::OutputFile>(options.form_out);
  try {
    const std::vector<std::uint8_t> bytes = formc::ReadPlainFile(options.input, kMaxDumpInput, "stored form");
    const std::string text = formc::PrintForm(formc::FindStoredForm(bytes, options.input).root);
    if (form_file) {
      WriteAll({{form_file.get(), text}});
    } else if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
      throw std::runtime_error("formc: cannot write the standard output");
    }
    return 0;
  } catch (...) {
    if (form_file) form_file->Discard();
    throw;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file size limit, a write then fails with an error formc reports
  // and cleans up after, instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    const Options options = ParseArguments(argc, argv);
    return options.dump ? Dump(options) : Compile(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
