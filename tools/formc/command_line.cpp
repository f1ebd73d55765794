#include "tools/formc/command_line.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/formc/text.h"

namespace formc {
namespace {

// The options, as getopt_long knows them: each its long name, its one-letter
// name if any, whether it takes a value, and for which command.
enum class Id { kHelp, kVersion, kStream, kCpp, kCheck, kOutput, kForm };
enum For { kCompile = 1, kDump = 2, kBoth = 3 };
struct Option {
  Id id;
  std::string_view name;  // "--stream"
  char letter;            // 'o', or 0
  bool takes_value;
  int commands;
};
constexpr Option kOptions[] = {
    {Id::kHelp, "--help", 'h', false, kBoth},     {Id::kVersion, "--version", 0, false, kCompile},
    {Id::kStream, "--stream", 0, true, kCompile}, {Id::kCpp, "--cpp", 0, true, kCompile},
    {Id::kCheck, "--check", 0, false, kCompile},  {Id::kOutput, "--output", 'o', true, kDump},
    {Id::kForm, "--form", 0, true, kDump},
};

// How many single-character edits turn `a` into `b`: a near miss of a
// command's name is named as such.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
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
  const bool drop_last_slash = name.substr(name.size() - 1) != "/";
  std::string plain = name.substr(0, 1) == "/" ? "/" : "";
  while (!name.empty()) {
    const std::size_t slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    if (!part.empty() && part != ".") plain += std::string(part) + "/";
    name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
  }
  if (plain.size() > 1 && drop_last_slash) plain.pop_back();
  return plain;
}

// The option a word names: its full name, or a prefix of only one of the
// options `command` takes (as getopt_long takes them). Throws for none, or
// for a prefix of several.
const Option& FindLong(std::string_view name, int command) {
  std::vector<const Option*> found;
  for (const Option& option : kOptions) {
    if (!(option.commands & command)) continue;
    if (option.name == name) return option;
    if (name.size() > 2 && option.name.substr(0, name.size()) == name) found.push_back(&option);
  }
  if (found.size() == 1) return *found.front();
  if (found.size() > 1) {
    std::string candidates;
    for (const Option* option : found) candidates += (candidates.empty() ? "" : " or ") + std::string(option->name);
    throw UsageError("option " + Quoted(name) + " is ambiguous: it could be " + candidates);
  }
  for (const Option& option : kOptions) {
    if (option.name == name) {
      throw UsageError(command == kDump ? std::string(option.name) + " is not an option of dump"
                                        : std::string(option.name) + " is an option of dump: formc dump FILE " +
                                              std::string(option.name) + " ...");
    }
  }
  throw UsageError("unknown option " + Quoted(name));
}

const Option* FindShort(char letter, int command) {
  for (const Option& option : kOptions) {
    if (option.letter == letter && (option.commands & command)) return &option;
  }
  return nullptr;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> words(argv + 1, argv + argc);
  int command = kCompile;
  std::size_t first = 0;
  if (!words.empty() && words[0] == "dump") {
    command = kDump;
    first = 1;
  }
  // Each option's value as given, and how often it was.
  struct Given {
    int times = 0;
    std::string value;
    std::string as;  // the name it was given by: -o or --output
  };
  Given given[std::size(kOptions)];
  std::vector<std::string> operands;
  bool options_end = false;
  for (std::size_t i = first; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (options_end || word == "-" || word.empty() || word[0] != '-') {
      if (!options_end && word == "dump") {
        throw UsageError("'dump' comes first, before its file and options: formc dump FILE [-o OUT]");
      }
      operands.emplace_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    const Option* option = nullptr;
    std::string as;
    std::optional<std::string> value;
    if (word[1] == '-') {
      const std::size_t equals = word.find('=');
      option = &FindLong(word.substr(0, equals), command);
      as = option->name;
      if (equals != std::string_view::npos) value = std::string(word.substr(equals + 1));
      if (value && !option->takes_value) throw UsageError(as + " takes no value");
    } else {
      option = FindShort(word[1], command);
      if (option == nullptr) {
        if (FindShort(word[1], kBoth) != nullptr) {
          throw UsageError(std::string(word.substr(0, 2)) + " is an option of dump: formc dump FILE -o OUT");
        }
        throw UsageError("unknown option " + Quoted(word.substr(0, 2)));
      }
      as = std::string(word.substr(0, 2));
      if (word.size() > 2) {
        if (!option->takes_value) throw UsageError(as + " takes no value");
        value = std::string(word.substr(2));
      }
    }
    if (option->takes_value && !value) {
      if (i + 1 == words.size()) throw UsageError(as + " needs a value");
      value = std::string(words[++i]);
    }
    Given& slot = given[option - kOptions];
    if (++slot.times == 2) {
      // By the name given, or both when it was given by both.
      std::string name = slot.as == as ? as : std::string(option->name);
      if (slot.as != as) name += " (-" + std::string(1, option->letter) + ")";
      throw UsageError(name + " is given 2 times; give it once");
    }
    slot.as = as;
    slot.value = value.value_or("");
  }
  auto has = [&](Id id) { return given[static_cast<int>(id)].times > 0; };
  auto value = [&](Id id) { return given[static_cast<int>(id)].value; };

  CommandLine line;
  if (has(Id::kHelp)) {
    line.action = CommandLine::Action::kHelp;
    return line;
  }
  if (has(Id::kVersion)) {
    line.action = CommandLine::Action::kVersion;
    return line;
  }
  if (command == kCompile && operands.size() > 1 && LooksLikeCommand(operands[0])) {
    std::string message = "unknown command " + Quoted(operands[0]);
    if (EditDistance(operands[0], "dump") <= 2) message += " (did you mean 'dump'?)";
    throw UsageError(message);
  }
  const char* operand = command == kDump ? "FILE" : "FORM";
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
    if (line.form_out.empty()) throw UsageError("-o: an empty file name");
    line.form_name = value(Id::kForm);
    if (has(Id::kForm) && line.form_name.empty()) throw UsageError("--form: an empty name");
    return line;
  }
  line.stream_out = value(Id::kStream);
  line.cpp_out = value(Id::kCpp);
  line.check_only = has(Id::kCheck);
  if ((has(Id::kStream) && line.stream_out.empty()) || (has(Id::kCpp) && line.cpp_out.empty())) {
    throw UsageError("an output with an empty file name");
  }
  const bool outputs = has(Id::kStream) || has(Id::kCpp);
  if (line.check_only && outputs) throw UsageError("--check writes nothing: give it without --stream and --cpp");
  if (!line.check_only && !outputs) throw UsageError("no output: give --stream, --cpp or both, or --check");
  // Two outputs to one place, seen from their names alone; other names of
  // one file (links) are found once the files are looked at.
  if (has(Id::kStream) && has(Id::kCpp) &&
      (Plain(line.stream_out) == Plain(line.cpp_out) ||
       (NamesStandardOutput(line.stream_out) && NamesStandardOutput(line.cpp_out)))) {
    const bool standard = NamesStandardOutput(line.stream_out);
    throw UsageError("--stream and --cpp name one file, " +
                     (standard ? std::string("the standard output") : Quoted(line.stream_out)) +
                     ": give each output its own");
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
      --cpp=FILE        write the C++ registration and class tables to FILE
      --check           compile, and write nothing

Dumping:
  -o, --output=FILE     write the description to FILE, not the standard output
      --form=NAME       the stored form registered as NAME, in a program file
                        that carries several

  -h, --help            display this help and exit
      --version         output version information and exit

Outputs are written whole or not at all: each to a new file beside it first,
which then takes the old file's place, keeping its permissions, owner and
group; a file with other names (hard links), or whose owner or group formc
cannot give a new file, is written over in place instead, its room reserved
first. No output may be a file formc reads, and no two outputs one file.

Exit status:
 0  if OK,
 1  if a file is at fault: a form, a stored form, a picture, or a file formc
    cannot read or write,
 2  if the command line is wrong,
 129, 130, 143  if ended by SIGHUP, SIGINT or SIGTERM before any output took
    its place (every output as it was),
 141  if the standard output was closed early (as when ended by SIGPIPE).
)";
}

std::string VersionText() { return "formc " FORMC_VERSION "\n"; }

}  // namespace formc
