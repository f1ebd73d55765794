#pragma once
// formc's command line: what it asks for, read as getopt_long reads one,
// and the help text.

#include <stdexcept>
#include <string>

namespace formc {

// A command line formc cannot carry out as written, whatever the files hold:
// it exits with status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CommandLine {
  enum class Action { kCompile, kDump, kHelp, kVersion };
  Action action = Action::kCompile;
  // The form description or the stored form; "-" is the standard input.
  std::string input;
  // Compile: the outputs, "" for none; "-" is the standard output.
  std::string stream_out, cpp_out;
  bool check_only = false;
  // Dump: its output ("-" when not given) and the stored form chosen by
  // name in a program file that carries several.
  std::string form_out = "-";
  std::string form_name;
};

// Throws UsageError naming what is wrong.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// What --help prints, in the shape help2man reads.
std::string HelpText();

// What --version prints.
std::string VersionText();

}  // namespace formc
