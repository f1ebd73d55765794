// formc: compiles a form description into a stored form (a component
// stream) and into C++ that registers it at start-up.
//
//   formc FORM [--stream OUT.bin] [--cpp OUT.cpp]
//
// The C++ registers the stream as form data under the root object's class
// name. On a fault it prints file:line:column: message (or what is wrong with a file),
// leaves no output and exits 1.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cpp_emitter.h"
#include "form_parser.h"
#include "gui/core/stream/stream_writer.h"
#include "output_file.h"

namespace {

struct Options {
  std::string input, stream_out, cpp_out;
};

Options ParseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error("formc: " + std::string(arg) + " needs a value");
      return argv[++i];
    };
    if (arg == "--stream") {
      options.stream_out = value();
    } else if (arg == "--cpp") {
      options.cpp_out = value();
    } else if (!arg.empty() && arg[0] != '-' && options.input.empty()) {
      options.input = arg;
    } else {
      throw std::runtime_error("formc: unexpected argument '" + std::string(arg) + "'");
    }
  }
  if (options.input.empty() || (options.stream_out.empty() && options.cpp_out.empty())) {
    throw std::runtime_error("usage: formc FORM [--stream OUT.bin] [--cpp OUT.cpp]");
  }
  return options;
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
    if (stream_file) stream_file->Write({reinterpret_cast<const char*>(stream.data()), stream.size()});
    if (cpp_file) cpp_file->Write(formc::EmitRegistration(stream, root.class_name, source_name));
    if (stream_file) stream_file->Commit();
    if (cpp_file) cpp_file->Commit();
    return 0;
  } catch (...) {
    // No output from a failed run, not even an older one.
    if (stream_file) stream_file->Discard();
    if (cpp_file) cpp_file->Discard();
    throw;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file size limit, a write then fails with an error formc reports
  // and cleans up after, instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return Compile(ParseArguments(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
