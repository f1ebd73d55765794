// formc, the form compiler: compiles a form description into a stored form
// (a component stream) and into C++ that registers it at start-up; and
// dumps any stored form back to its description.
//
//   formc [--stream OUT.bin] [--cpp OUT.cpp [--data OUT_data.cpp]] [--check] FORM
//   formc dump [-o OUT.form] [--form NAME] FILE
//
// The form is checked against the library's classes, as the program will
// load it. The C++ registers the stream as form data under the root object's
// class name, and defines the class's StaticClass() from the form's fields and handlers, each checked against the
// class; with --data, the stream's bytes go to a file of their own, which includes no header. FILE is a stored form or
// a Windows program file that carries one; its description goes to standard output or to OUT.form. An input or output
// named "-" is the standard input or output. On a fault formc prints file:line:column: message (or "formc: " and what
// is wrong with a file, and at which byte), changes no file and exits 1; a command line it cannot carry out exits 2
// (formc --help lists the rest). It never writes over a file it reads, nor two outputs to one file.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/stream/stream_writer.h"
#include "tools/formc/class_check.h"
#include "tools/formc/command_line.h"
#include "tools/formc/cpp_emitter.h"
#include "tools/formc/files.h"
#include "tools/formc/form_parser.h"
#include "tools/formc/form_printer.h"
#include "tools/formc/member_checks.h"
#include "tools/formc/stored_form_file.h"
#include "tools/formc/text.h"

namespace {

// A program file is read whole; this bounds what a wrong name can cost.
constexpr std::size_t kMaxDumpInput = std::size_t{256} << 20;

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
    if (!name.empty()) outputs.push_back({option, std::make_unique<formc::OutputFile>(formc::PathFromUtf8(name))});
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
      std::string message = "cannot write " + output.file->Described() + ": it is the " + what;
      if (input.path == formc::kStandardStream) {
        message += " that formc reads from the standard input";
      } else {
        message += ' ';
        message += formc::QuotedPath(input.path);
        message += " that formc reads";
      }
      throw formc::OutputError(message);
    }
  }
}

void RefuseToReplaceInput(const std::vector<Output>& outputs, const std::string& input, const std::string& what) {
  const auto identity = input == formc::kStandardStream ? formc::IdentifyStandardInput()
                                                        : formc::IdentifyFile(formc::PathFromUtf8(input));
  if (identity) RefuseToReplace(outputs, {formc::PathFromUtf8(input), *identity}, what);
}

// What WriteAll reports: a line for each output whose other names keep its
// old bytes.
using Notes = std::vector<std::string>;

Notes Compile(const formc::CommandLine& line) {
  const std::vector<Output> outputs =
      MakeOutputs({{"--stream", line.stream_out}, {"--cpp", line.cpp_out}, {"--data", line.data_out}});
  RefuseToReplaceInput(outputs, line.input, "form description");
  std::vector<formc::FileRead> pictures;
  formc::FileRead read;
  formc::ObjectPlaces places;
  const auto root = formc::ParseFormFile(line.input, &places, &pictures, &read);
  // As the messages of the description's own faults name it.
  const std::string form_name =
      line.input == formc::kStandardStream ? std::string(formc::kStandardInputName) : line.input;
  formc::CheckLibraryClasses(root, places, form_name);
  RefuseToReplace(outputs, read, "form description");
  for (const formc::FileRead& picture : pictures) RefuseToReplace(outputs, picture, "picture");
  const auto stream_bytes = gui::stream::WriteStream(root);
  const std::string_view stream(reinterpret_cast<const char*>(stream_bytes.data()), stream_bytes.size());
  const std::string source_name = formc::Utf8(formc::PathFromUtf8(line.input).filename());
  // The record's array is named after the class.
  if (!line.cpp_out.empty() || !line.data_out.empty()) formc::RequireCppClassName(root, places, form_name);
  std::string cpp, data;
  std::vector<std::pair<formc::OutputFile*, std::string_view>> written;
  for (const Output& output : outputs) {
    const std::string_view option = output.option;
    if (option == "--stream") {
      written.emplace_back(output.file.get(), stream);
    } else if (option == "--data") {
      data = formc::GeneratedFrom(source_name) + formc::EmitRecord(stream_bytes, root.class_name);
      written.emplace_back(output.file.get(), data);
    } else {
      // Without --data, the record comes first in this one file.
      cpp = formc::GeneratedFrom(source_name) +
            (line.data_out.empty() ? formc::EmitRecord(stream_bytes, root.class_name) + '\n' : std::string()) +
            formc::EmitRegistration(stream_bytes, root.class_name) + formc::EmitFormClass(root, places, form_name);
      written.emplace_back(output.file.get(), cpp);
    }
  }
  return formc::WriteAll(written);
}

Notes Dump(const formc::CommandLine& line) {
  const std::vector<Output> outputs = MakeOutputs({{"-o", line.form_out}});
  RefuseToReplaceInput(outputs, line.input, "stored form");
  std::string text;
  {
    // The file and its tree go before the text is written.
    formc::FileRead read;
    const std::vector<std::uint8_t> bytes = formc::ReadInput(line.input, kMaxDumpInput, "stored form", &read);
    RefuseToReplace(outputs, read, "stored form");
    text = formc::PrintForm(formc::FindStoredForm(bytes, formc::DescribeInput(line.input), line.form_name).root);
  }
  return formc::WriteAll({{outputs.front().file.get(), text}});
}

// Help or version text, on the standard output.
Notes Print(const std::string& text) {
  formc::OutputFile out{std::string(formc::kStandardStream)};
  return formc::WriteAll({{&out, text}});
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file size limit, or on a standard output nobody reads any more, a
  // write of formc's own then fails with an error formc reports (or, for the
  // closed pipe, stops at quietly) and cleans up after.
  formc::RemoveTemporariesOnSignals();
  formc::UseStandardStreamsAsBytes();
  const std::vector<std::string> words = formc::CommandLineWords(argc, argv);
  std::vector<const char*> word_pointers;
  word_pointers.reserve(words.size() + 1);
  for (const std::string& word : words) word_pointers.push_back(word.c_str());
  word_pointers.push_back(nullptr);
  formc::CommandLine line;
  try {
    line = formc::ParseCommandLine(static_cast<int>(words.size()), word_pointers.data());
  } catch (const formc::UsageError& e) {
    std::fprintf(stderr, "formc: %s\nTry 'formc --help' for more information.\n", e.what());
    return 2;
  }
  try {
    Notes notes;
    switch (line.action) {
      case formc::CommandLine::Action::kHelp: notes = Print(formc::HelpText()); break;
      case formc::CommandLine::Action::kVersion: notes = Print(formc::VersionText()); break;
      case formc::CommandLine::Action::kCompile: notes = Compile(line); break;
      case formc::CommandLine::Action::kDump: notes = Dump(line); break;
    }
    for (const std::string& note : notes) std::fprintf(stderr, "formc: %s\n", note.c_str());
    // Too late to stop: every output is in place, and the status says so.
    if (const std::string signal = formc::TakeHeldSignal(); !signal.empty()) {
      std::fprintf(stderr,
                   "formc: %s came once the outputs began to take their places; the run finished, every output "
                   "written\n",
                   signal.c_str());
    }
    return 0;
  } catch (const formc::StandardOutputClosed&) {
    // Its reader has all it wanted (formc dump X | head -1): no message, and
    // the end a program killed by SIGPIPE has, once every temporary file is
    // gone (they went as the outputs did): status 141 in a shell.
    formc::EndForClosedStandardOutput();
  } catch (const formc::Interrupted& e) {
    std::fprintf(stderr, "formc: %s\n", e.what());
    return e.status();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "formc: not enough memory to %s %s\n",
                 line.action == formc::CommandLine::Action::kDump ? "dump" : "compile",
                 formc::DescribeInput(line.input).c_str());
  } catch (const formc::ParseError& e) {
    std::fprintf(stderr, "%s\n", e.what());  // file:line:column: message
  } catch (const std::exception& e) {
    std::fprintf(stderr, "formc: %s\n", e.what());
  }
  return 1;
}
