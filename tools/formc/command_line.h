#pragma once
// formc's command line: what it asks for, read as getopt_long reads one,
// and the help text.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
  // Compile: the stored form's bytes as C++ of their own; "" puts them in
  // cpp_out.
  std::string data_out;
};

// Throws UsageError naming what is wrong. The options end at the first
// operand when POSIXLY_CORRECT is set, as getopt_long's do.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// One thing the words after the command say, in the order getopt_long finds
// them: an option (by its long name, "--stream") and its value, an operand,
// or a fault, which ends the list.
struct Argument {
  enum class Kind { kOption, kOperand, kUnknown, kAmbiguous, kNeedsValue, kTakesNoValue };
  Kind kind;
  std::string option;  // the option, or as it was given for kUnknown and kAmbiguous ("--str", "-x")
  std::string value;   // an option's value, or the operand
};

// The words of `dump` (after its name) or of a compile, read as getopt_long
// reads them with formc's options; with `in_order`, the options end at the
// first operand.
std::vector<Argument> ReadArguments(const std::vector<std::string_view>& words, bool dump, bool in_order);

// What --help prints, in the shape help2man reads.
std::string HelpText();

// What --version prints.
std::string VersionText();

}  // namespace formc
