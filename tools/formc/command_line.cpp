/*
 * Turns formc's argv into a CommandLine in two passes. ReadArguments splits the words into
 * options, operands and at most one trailing fault, reading them as getopt_long would against
 * kOptions filtered to the current command. ParseCommandLine acts on help and version as soon as
 * it meets them, and stores every other option once, in a slot indexed by its place in kOptions.
 * It then checks the operands and outputs as a whole, throwing UsageError with a message for each
 * misuse. The helpers above make those messages name near misses, options of the other command and
 * outputs that share one file.
 */
#include "tools/formc/command_line.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/formc/text.h"

namespace formc {
namespace {

// The options, as getopt_long knows them: each its long name, its one-letter
// name if any, whether it takes a value, and for which command.
enum class Id { kHelp, kVersion, kStream, kCpp, kData, kCheck, kOutput, kForm };
// A bit set: kBoth is kCompile | kDump, and an option applies when (commands & command) is
// nonzero.
enum For { kCompile = 1, kDump = 2, kBoth = 3 };
struct Option {
  Id id;
  std::string_view name;  // "--stream"
  char letter;            // 'o', or 0
  bool takes_value;
  int commands;
};
// Entries must stay in Id's order: ParseCommandLine indexes its slots both by position in this
// array and by static_cast<int>(Id), so reordering one without the other mixes options up.
constexpr Option kOptions[] = {
    {Id::kHelp, "--help", 'h', false, kBoth},     {Id::kVersion, "--version", 0, false, kCompile},
    {Id::kStream, "--stream", 0, true, kCompile}, {Id::kCpp, "--cpp", 0, true, kCompile},
    {Id::kData, "--data", 0, true, kCompile},     {Id::kCheck, "--check", 0, false, kCompile},
    {Id::kOutput, "--output", 'o', true, kDump},  {Id::kForm, "--form", 0, true, kDump},
};

// How many single-character edits turn `a` into `b`: a near miss of a
// command's name is named as such.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Levenshtein distance kept in one row: "dmp" against "dump" gives 1 (one insertion), and "dupm"
  // gives 2 (two substitutions).
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // diagonal keeps the previous row's value at j-1, which row[j-1] has already overwritten by
    // the time it is needed.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A word that reads as a command, not a file: letters only.
bool LooksLikeCommand(std::string_view word) {
  // ASCII letters only, so "form.txt" or "a/b" fail on their dot or slash, and only a bare word
  // like "dupm" can be taken as a mistyped command.
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// The names of the standard output formc takes as "-".
bool NamesStandardOutput(std::string_view name) {
  return name == "-" || name == "/dev/stdout" || name == "/dev/fd/1" || name == "/proc/self/fd/1" ||
         name == "/proc/thread-self/fd/1";
}

// A file name without its "." parts and doubled slashes, which change
// nothing; ".." stays, as the folder before it may be a link.
std::string Plain(std::string_view name) {
  // True when the name does not end in '/', so a trailing slash that was given is kept. Examples:
  // "a//./b/" becomes "a/b/", "./x" becomes "x", and "/" stays "/".
  const bool drop_last_slash = name.substr(name.size() - 1) != "/";
  std::string plain = name.substr(0, 1) == "/" ? "/" : "";
  while (!name.empty()) {
    const std::size_t slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    // Empty parts come from doubled, leading or trailing slashes and add nothing.
    if (!part.empty() && part != ".") plain += std::string(part) + "/";
    name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
  }
  if (plain.size() > 1 && drop_last_slash) plain.pop_back();
  return plain;
}

// The options `word` ("--str", any value cut off) names among those
// `command` takes: the one of its full name, or every one it is a prefix of
// (as getopt_long takes them: one is that option, several are ambiguous).
std::vector<const Option*> FindLong(std::string_view word, int command) {
  std::vector<const Option*> found;
  for (const Option& option : kOptions) {
    if ((option.commands & command) == 0) continue;
    // An exact name wins at once, even when a longer option also starts with it.
    if (option.name == word) return {&option};
    // In compile, "--c" collects --cpp and --check and is ambiguous, while "--d" collects --data
    // alone.
    if (option.name.substr(0, word.size()) == word) found.push_back(&option);
  }
  return found;
}

const Option* FindShort(char letter, int command) {
  for (const Option& option : kOptions) {
    if (option.letter == letter && (option.commands & command) != 0) return &option;
  }
  return nullptr;
}

// The option an Argument names: "--stream", or "-o".
const Option& Named(std::string_view name) {
  for (const Option& option : kOptions) {
    // The letter is compared only for a two-character name, so "-o" finds --output by its letter.
    if (option.name == name || (name.size() == 2 && option.letter == name[1])) return option;
  }
  throw std::logic_error("no option " + std::string(name));
}

// Why `given` ("--fast", "-o", "--c") is no option of `command`.
std::string NotAnOption(const std::string& given, int command, bool ambiguous) {
  if (ambiguous) {
    std::string candidates;
    for (const Option* option : FindLong(given, command)) {
      candidates += (candidates.empty() ? "" : " or ") + std::string(option->name);
    }
    return "option " + Quoted(given) + " is ambiguous: it could be " + candidates;
  }
  // Reaching a match here means the option exists, but for the other command. Compile given "-o"
  // gets "-o is an option of dump: formc dump FILE -o OUT", and dump given "--stream" gets
  // "--stream is not an option of dump".
  for (const Option& option : kOptions) {
    const bool is_short = given.size() == 2 && option.letter == given[1];
    if (option.name != given && !is_short) continue;
    if (command == kDump) return given + " is not an option of dump";
    std::string message = given + " is an option of dump: formc dump FILE ";
    message += given;
    message += is_short ? " OUT" : " ...";
    return message;
  }
  return "unknown option " + Quoted(given);
}

}  // namespace

std::vector<Argument> ReadArguments(const std::vector<std::string_view>& words, bool dump, bool in_order) {
  using Kind = Argument::Kind;
  const int command = dump ? kDump : kCompile;
  std::vector<Argument> read;
  // Records the fault as the last Argument and returns the list so far, so the caller still acts
  // on every earlier option in order.
  auto fault = [&](Kind kind, std::string_view option) {
    read.push_back({kind, std::string(option), {}});
    return read;
  };
  // The value of the option just read: the next word.
  std::size_t i = 0;
  // Advances the shared index i past the value it consumes; at the last word it returns false and
  // leaves kNeedsValue to the caller.
  auto next_word = [&](std::string_view option, std::vector<Argument>& to) {
    if (i + 1 == words.size()) return false;
    to.push_back({Kind::kOption, std::string(option), std::string(words[++i])});
    return true;
  };
  for (; i < words.size(); ++i) {
    const std::string_view word = words[i];
    // "--" ends the options and is dropped itself. With in_order, the first operand ends them and
    // is kept. "-" is shorter than two characters, so it is always an operand.
    if (word == "--" || (in_order && (word.size() < 2 || word[0] != '-'))) {
      for (i += word == "--" ? 1 : 0; i < words.size(); ++i)
        read.push_back({Kind::kOperand, {}, std::string(words[i])});
      break;
    }
    // Without in_order, operands and options mix freely: "x.form --check" reads the same as
    // "--check x.form".
    if (word.size() < 2 || word[0] != '-') {
      read.push_back({Kind::kOperand, {}, std::string(word)});
    } else if (word[1] == '-') {
      const std::size_t equals = word.find('=');
      const std::vector<const Option*> found = FindLong(word.substr(0, equals), command);
      // The fault carries the name as given without its value, so "--str=x" under dump is reported
      // as "--str".
      if (found.size() != 1) return fault(found.empty() ? Kind::kUnknown : Kind::kAmbiguous, word.substr(0, equals));
      const Option* option = found.front();
      if (equals != std::string_view::npos) {
        if (!option->takes_value) return fault(Kind::kTakesNoValue, option->name);
        read.push_back({Kind::kOption, std::string(option->name), std::string(word.substr(equals + 1))});
      } else if (!option->takes_value) {
        read.push_back({Kind::kOption, std::string(option->name), {}});
      } else if (!next_word(option->name, read)) {
        return fault(Kind::kNeedsValue, option->name);
      }
    } else {
      // Letters one after another: the first that takes a value takes the
      // rest of the word, or the next word.
      for (std::size_t at = 1; at < word.size(); ++at) {
        // The letter spelled as an option of its own, "-o", which Named later finds again by its
        // letter.
        const std::string as = {'-', word[at]};
        const Option* option = FindShort(word[at], command);
        if (option == nullptr) return fault(Kind::kUnknown, as);
        if (!option->takes_value) {
          read.push_back({Kind::kOption, as, {}});
          continue;
        }
        // "-ofile" gives -o the value "file"; a bare "-o" takes the next word instead.
        if (at + 1 < word.size()) {
          read.push_back({Kind::kOption, as, std::string(word.substr(at + 1))});
        } else if (!next_word(as, read)) {
          return fault(Kind::kNeedsValue, as);
        }
        break;
      }
    }
  }
  return read;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  // Skips argv[0]; the views point into argv, which outlives the parse.
  std::vector<std::string_view> words(argv + 1, argv + argc);
  // The command only as the first word: anywhere else, a file's name.
  const bool dump = !words.empty() && words[0] == "dump";
  if (dump) words.erase(words.begin());
  const int command = dump ? kDump : kCompile;
  // Each option's value as given, and the name it was given by.
  struct Given {
    bool given = false;
    std::string value;
    std::string as;  // -o or --output
  };
  Given given[std::size(kOptions)];
  std::vector<std::string> operands;
  CommandLine line;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read before any thread starts
  const bool in_order = std::getenv("POSIXLY_CORRECT") != nullptr;
  // Arguments are handled in their order, so "--help --bogus" prints help, while "--bogus --help"
  // stops at the unknown option first.
  for (const Argument& argument : ReadArguments(words, dump, in_order)) {
    switch (argument.kind) {
      case Argument::Kind::kOption: break;
      case Argument::Kind::kOperand: operands.push_back(argument.value); continue;
      case Argument::Kind::kUnknown: throw UsageError(NotAnOption(argument.option, command, false));
      case Argument::Kind::kAmbiguous: throw UsageError(NotAnOption(argument.option, command, true));
      case Argument::Kind::kNeedsValue: throw UsageError(argument.option + " needs a value");
      case Argument::Kind::kTakesNoValue: throw UsageError(argument.option + " takes no value");
    }
    const Option& option = Named(argument.option);
    // Help and version are acted on where they are met, as GNU tools do.
    if (option.id == Id::kHelp || option.id == Id::kVersion) {
      line.action = option.id == Id::kHelp ? CommandLine::Action::kHelp : CommandLine::Action::kVersion;
      return line;
    }
    // The slot is the option's position in kOptions, which equals its Id's value only because the
    // table follows Id's order.
    Given& slot = given[&option - kOptions];
    if (slot.given) {
      // By the name given, or both when it was given by both.
      std::string name = slot.as == argument.option ? argument.option : std::string(option.name);
      if (slot.as != argument.option) name += " (-" + std::string(1, option.letter) + ")";
      throw UsageError(name + " is given 2 times; give it once");
    }
    slot = {true, argument.value, argument.option};
  }
  auto has = [&](Id id) { return given[static_cast<int>(id)].given; };
  auto value = [&](Id id) { return given[static_cast<int>(id)].value; };

  // Applies only with several operands, as in "formc x.form dump"; "dump" as the first word was
  // already taken as the command.
  if (operands.size() > 1 && std::find(operands.begin(), operands.end(), "dump") != operands.end()) {
    throw UsageError("'dump' comes first, before its file and options: formc dump FILE [-o OUT]");
  }
  // A lone operand is always taken as the form's name, even a bare word. "formc dupm x.form" is an
  // unknown command, and the hint is added because "dupm" is two edits from "dump".
  if (command == kCompile && operands.size() > 1 && LooksLikeCommand(operands[0])) {
    std::string message = "unknown command " + Quoted(operands[0]);
    if (EditDistance(operands[0], "dump") <= 2) message += " (did you mean 'dump'?)";
    throw UsageError(message);
  }
  const char* operand = command == kDump ? "FILE" : "FORM";
  // Two or more operands that are not a command each count as FORM or FILE.
  if (operands.size() > 1) {
    throw UsageError(std::string(operand) + " is given " + std::to_string(operands.size()) + " times; give it once");
  }
  if (operands.empty()) {
    throw UsageError(std::string(command == kDump ? "dump: " : "") + "no " + operand +
                     " given (- reads the standard input)");
  }
  line.input = operands[0];
  if (command == kDump) {
    line.action = CommandLine::Action::kDump;
    if (has(Id::kOutput)) line.form_out = value(Id::kOutput);
    // form_out starts as "-", so this fails only for -o given with an empty value, such as
    // "--output=".
    if (line.form_out.empty()) throw UsageError("-o: an empty file name");
    line.form_name = value(Id::kForm);
    if (has(Id::kForm) && line.form_name.empty()) throw UsageError("--form: an empty name");
    return line;
  }
  line.stream_out = value(Id::kStream);
  line.cpp_out = value(Id::kCpp);
  line.data_out = value(Id::kData);
  line.check_only = has(Id::kCheck);
  // Each output given, by its option.
  std::vector<std::pair<std::string_view, const std::string*>> outputs;
  // Pairs each output's Id with where its value was stored, so the checks below name outputs by
  // their long option.
  for (const auto& [id, name] : {std::pair{Id::kStream, &line.stream_out}, std::pair{Id::kCpp, &line.cpp_out},
                                 std::pair{Id::kData, &line.data_out}}) {
    if (!has(id)) continue;
    // Only a given output is checked here, because an output that is not given stays "" and means
    // none.
    if (name->empty()) throw UsageError("an output with an empty file name");
    outputs.emplace_back(kOptions[static_cast<int>(id)].name, name);
  }
  if (line.check_only && !outputs.empty()) {
    throw UsageError("--check writes nothing: give it without --stream, --cpp and --data");
  }
  if (!line.check_only && outputs.empty()) throw UsageError("no output: give --stream, --cpp or both, or --check");
  if (has(Id::kData) && !has(Id::kCpp)) {
    throw UsageError("--data writes the bytes that the C++ of --cpp registers: give both");
  }
  // Two outputs to one place, seen from their names alone; other names of
  // one file (links) are found once the files are looked at.
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const std::string& a = *outputs[j].second;
      const std::string& b = *outputs[i].second;
      // Names are compared after Plain, and every name of descriptor 1 counts as one. So
      // "--stream=out.bin --cpp=./out.bin" fails, as does "--stream=- --cpp=/dev/stdout", but
      // "dir/../out.bin" still passes here because ".." is kept.
      if (Plain(a) != Plain(b) && !(NamesStandardOutput(a) && NamesStandardOutput(b))) continue;
      // Given the skip above, a names the standard output only when b does too.
      const bool standard = NamesStandardOutput(a);
      throw UsageError(std::string(outputs[j].first) + " and " + std::string(outputs[i].first) + " name one file, " +
                       (standard ? std::string("the standard output") : Quoted(a)) + ": give each output its own");
    }
  }
  return line;
}

std::string HelpText() {
  return R"(Usage: formc [OPTION]... FORM
  or:  formc dump [OPTION]... FILE
Compile the form description FORM into a stored form (a component stream) and
into the C++ that registers it at start-up and defines its class's tables
(compiled after the class's header, which it checks); or print the
description of the stored form in FILE, a stored form or a Windows program
file that carries one.

With FORM or FILE -, read the standard input. An output FILE of - is the
standard output, as are /dev/stdout, /dev/fd/1, /proc/self/fd/1 and
/proc/thread-self/fd/1. A long option may be shortened to any part of it
that names no other.

Compiling:
      --stream=FILE     write the stored form to FILE
      --cpp=FILE        write the C++ registration and class tables to FILE,
                        and the stored form's bytes too unless --data is given
      --data=FILE       write the stored form's bytes to FILE instead, as C++
                        that includes no header, to compile beside --cpp's
                        (the cheaper to compile for a large form)
      --check           compile, and write nothing

Dumping:
  -o, --output=FILE     write the description to FILE, not the standard output
      --form=NAME       the stored form registered as NAME, in a program file
                        that carries several

  -h, --help            display this help and exit
      --version         output version information and exit

Outputs are written whole or not at all: each to a new file beside it first,
flushed to disk and given the old file's mode, owner, group, ACL and extended
attributes, which then takes the old file's place; the old files are kept
until all are in place. A file with other names (hard links) is replaced by
the name given; its other names keep the old bytes, and formc says so. No
output may be a file formc reads, and no two outputs one file. The options end
at the first FORM or FILE when POSIXLY_CORRECT is set.

Exit status:
 0  if OK (with a line when a signal came once the outputs began to take
    their places: the run finished),
 1  if a file is at fault: a form, a stored form, a picture, or a file formc
    cannot read or write,
 2  if the command line is wrong,
 128+N  if ended by signal N (SIGHUP, SIGINT, SIGQUIT, SIGTERM, ...) before
    any output took its place (every output as it was),
 141  if the standard output was closed early (as when ended by SIGPIPE).
)";
}

// FORMC_VERSION has to be a string literal defined outside this file, joined to the others by
// literal concatenation.
std::string VersionText() { return "formc " FORMC_VERSION "\n"; }

}  // namespace formc
