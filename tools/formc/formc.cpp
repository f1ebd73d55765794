// formc, the form compiler: compiles a form description into a stored form
// (a component stream) and into C++ that registers it at start-up; and
// dumps any stored form back to its description.
//
//   formc FORM [--stream OUT.bin] [--cpp OUT.cpp]
//   formc dump FILE [-o OUT.form]
//
// The C++ registers the stream as form data under the root object's class
// name. FILE is a stored form or a Windows program file that carries one;
// its description goes to standard output or to OUT.form. An output named
// "-" is the standard output. On a fault formc prints file:line:column:
// message (or what is wrong with a file, and at which byte), changes no file
// and exits 1. It never writes over a file it reads, nor two outputs to one
// file.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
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
#include "tools/formc/text.h"

namespace {

constexpr const char* kUsage =
    "usage: formc FORM [--stream OUT.bin] [--cpp OUT.cpp]\n"
    "       formc dump FILE [-o OUT.form]\n"
    "       (an output named - is the standard output)";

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

// An output and the option that named it.
struct Output {
  const char* option;
  std::unique_ptr<formc::OutputFile> file;
};

// The outputs given, each checked and its temporary file made before any
// work is done.
std::vector<Output> MakeOutputs(const std::vector<std::pair<const char*, std::string>>& named) {
  std::vector<Output> outputs;
  for (const auto& [option, name] : named) {
    if (!name.empty()) outputs.push_back({option, std::make_unique<formc::OutputFile>(name)});
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (outputs[i].file->identity() == outputs[j].file->identity()) {
        throw formc::OutputError(std::string(outputs[j].option) + " and " + outputs[i].option + " name one file, " +
                                 outputs[j].file->Described() + ": give each output its own");
      }
    }
  }
  return outputs;
}

// Refuses every output that would replace a file formc reads: `what` names
// that file's role in the message.
void RefuseToReplace(const std::vector<Output>& outputs, const formc::FileRead& input, const std::string& what) {
  for (const Output& output : outputs) {
    if (output.file->identity() == input.identity) {
      throw formc::OutputError("cannot write " + output.file->Described() + ": it is the " + what + " " +
                               formc::Quoted(input.path.string()) + " that formc reads");
    }
  }
}

void RefuseToReplaceInput(const std::vector<Output>& outputs, const std::string& input, const std::string& what) {
  if (const auto identity = formc::IdentifyFile(input)) RefuseToReplace(outputs, {input, *identity}, what);
}

int Compile(const Options& options) {
  const std::vector<Output> outputs = MakeOutputs({{"--stream", options.stream_out}, {"--cpp", options.cpp_out}});
  RefuseToReplaceInput(outputs, options.input, "form description");
  std::vector<formc::FileRead> pictures;
  const auto root = formc::ParseFormFile(options.input, nullptr, &pictures);
  for (const formc::FileRead& picture : pictures) RefuseToReplace(outputs, picture, "picture");
  const auto stream_bytes = gui::stream::WriteStream(root);
  const std::string_view stream(reinterpret_cast<const char*>(stream_bytes.data()), stream_bytes.size());
  const std::string source_name = std::filesystem::path(options.input).filename().string();
  std::string cpp;
  std::vector<std::pair<formc::OutputFile*, std::string_view>> written;
  for (const Output& output : outputs) {
    if (output.option == std::string_view("--stream")) {
      written.emplace_back(output.file.get(), stream);
    } else {
      cpp = formc::EmitRegistration(stream_bytes, root.class_name, source_name);
      written.emplace_back(output.file.get(), cpp);
    }
  }
  formc::WriteAll(written);
  return 0;
}

int Dump(const Options& options) {
  const std::string out = options.form_out.empty() ? std::string(formc::OutputFile::kStandardOutput) : options.form_out;
  const std::vector<Output> outputs = MakeOutputs({{"-o", out}});
  RefuseToReplaceInput(outputs, options.input, "stored form");
  std::string text;
  {
    // The file and its tree go before the text is written.
    const std::vector<std::uint8_t> bytes = formc::ReadPlainFile(options.input, kMaxDumpInput, "stored form");
    text = formc::PrintForm(formc::FindStoredForm(bytes, options.input).root);
  }
  formc::WriteAll({{outputs.front().file.get(), text}});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file size limit, or on a standard output nobody reads any more, a
  // write then fails with an error formc reports and cleans up after,
  // instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  formc::RemoveTemporariesOnSignals();
  Options options;
  try {
    options = ParseArguments(argc, argv);
    return options.dump ? Dump(options) : Compile(options);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "formc: not enough memory to %s %s\n", options.dump ? "dump" : "compile",
                 formc::Quoted(options.input).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  return 1;
}
