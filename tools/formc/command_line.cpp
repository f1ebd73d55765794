#include "tools/formc/command_line.h"

#include <CLI/CLI.hpp>
#include <vector>

namespace formc {
namespace {

// An option's values: each option is taken as often as it is given, so that
// one given twice can be refused by name rather than one value kept.
std::string Single(const std::vector<std::string>& values, const std::string& option) {
  if (values.size() > 1) {
    throw UsageError(option + " is given " + std::to_string(values.size()) + " times; give it once");
  }
  return values.empty() ? std::string() : values.front();
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CLI::App app("", "formc");
  // Help and version are formc's own texts, as GNU tools print them.
  app.set_help_flag();
  bool help = false;
  bool version = false;
  app.add_flag("--help", help);
  app.add_flag("--version", version);
  std::vector<std::string> form, stream, cpp;
  bool check = false;
  app.add_option("FORM", form);
  app.add_option("--stream", stream)->allow_extra_args(false);
  app.add_option("--cpp", cpp)->allow_extra_args(false);
  app.add_flag("--check", check);

  CLI::App* dump = app.add_subcommand("dump");
  dump->set_help_flag();
  dump->add_flag("--help", help);
  std::vector<std::string> file, output, name;
  dump->add_option("FILE", file);
  dump->add_option("-o,--output", output)->allow_extra_args(false);
  dump->add_option("--form", name)->allow_extra_args(false);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    throw UsageError(e.what());
  }
  CommandLine line;
  if (help) {
    line.action = CommandLine::Action::kHelp;
    return line;
  }
  if (version) {
    line.action = CommandLine::Action::kVersion;
    return line;
  }
  if (dump->parsed()) {
    // "formc FORM dump" would read as a dump of nothing.
    if (!form.empty() || !stream.empty() || !cpp.empty() || check) {
      throw UsageError("'dump' comes first, before its file and options: formc dump FILE [-o OUT]");
    }
    line.action = CommandLine::Action::kDump;
    line.input = Single(file, "FILE");
    if (line.input.empty()) throw UsageError("dump: no FILE given (- reads the standard input)");
    if (!output.empty()) line.form_out = Single(output, "-o");
    if (line.form_out.empty()) throw UsageError("-o: an empty file name");
    line.form_name = Single(name, "--form");
    if (!name.empty() && line.form_name.empty()) throw UsageError("--form: an empty name");
    return line;
  }
  line.input = Single(form, "FORM");
  line.stream_out = Single(stream, "--stream");
  line.cpp_out = Single(cpp, "--cpp");
  line.check_only = check;
  if (line.input.empty()) throw UsageError("no FORM given (- reads the standard input)");
  if ((!stream.empty() && line.stream_out.empty()) || (!cpp.empty() && line.cpp_out.empty())) {
    throw UsageError("an output with an empty file name");
  }
  const bool outputs = !stream.empty() || !cpp.empty();
  if (check && outputs) throw UsageError("--check writes nothing: give it without --stream and --cpp");
  if (!check && !outputs) throw UsageError("no output: give --stream, --cpp or both, or --check");
  return line;
}

std::string HelpText() {
  return R"(Usage: formc [OPTION]... FORM
  or:  formc dump [OPTION]... FILE
Compile the form description FORM into a stored form (a component stream) and
into the C++ that registers it at start-up; or print the description of the
stored form in FILE, a stored form or a Windows program file that carries one.

With FORM or FILE -, read the standard input. An output FILE of - is the
standard output, as are /dev/stdout, /dev/fd/1 and /proc/self/fd/1.

Compiling:
      --stream=FILE     write the stored form to FILE
      --cpp=FILE        write the C++ registration to FILE
      --check           compile, and write nothing

Dumping:
  -o, --output=FILE     write the description to FILE, not the standard output
      --form=NAME       the stored form registered as NAME, in a program file
                        that carries several

      --help            display this help and exit
      --version         output version information and exit

Outputs are written whole or not at all: each to a new file beside it first,
which then takes the old file's place, keeping its permissions, owner and
group; a file with other names (hard links), or whose owner or group formc
cannot give a new file, is written over in place instead. No output may be a
file formc reads, and no two outputs one file.

Exit status:
 0  if OK,
 1  if a file is at fault: a form, a stored form, a picture, or a file formc
    cannot read or write,
 2  if the command line is wrong,
 141  if the standard output was closed early (as when ended by SIGPIPE).
)";
}

std::string VersionText() { return "formc " FORMC_VERSION "\n"; }

}  // namespace formc
