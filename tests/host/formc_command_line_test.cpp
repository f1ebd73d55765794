// formc's command line, read as getopt_long reads one: both forms of an
// option, a long option shortened, "--", "-" as an input, and what is
// refused as misuse (status 2).

#include <getopt.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tools/formc/command_line.h"

namespace {

using formc::CommandLine;

// Puts "formc" in front as the program's name, so the words start where a real argv's arguments
// do; `words` lives until the call returns, so the pointers from data() stay valid throughout.
CommandLine Parse(std::vector<const char*> words) {
  words.insert(words.begin(), "formc");
  return formc::ParseCommandLine(static_cast<int>(words.size()), words.data());
}

// Each case is a command line that must be accepted, with the CommandLine it must give. The
// expected values are, in order: the action, the input, the stream output, the C++ output, the
// check flag, dump's output (which defaults to "-"), dump's form name and the data output, as the
// field-by-field checks below read them.
TEST(FormcCommandLine, ReadsEachFormOfTheOptions) {
  using Action = CommandLine::Action;
  struct Case {
    std::vector<const char*> words;
    CommandLine expected;
  };
  // A required value takes the next word even when that word looks like an option ("--stream
  // --cpp" gives "--cpp" as the stream's file). A prefix counts when it names one option only:
  // "--str", "--cp", "--che", "--d" in compile, and "--out", "--f" in dump.
  const Case cases[] = {
      {{"a.form", "--stream", "a.bin"}, {Action::kCompile, "a.form", "a.bin", "", false, "-", "", ""}},
      {{"--stream=a.bin", "--cpp=a.cpp", "a.form"}, {Action::kCompile, "a.form", "a.bin", "a.cpp", false, "-", "", ""}},
      {{"-", "--stream", "-"}, {Action::kCompile, "-", "-", "", false, "-", "", ""}},
      {{"--check", "--", "-odd.form"}, {Action::kCompile, "-odd.form", "", "", true, "-", "", ""}},
      {{"--stream", "--cpp", "a.form"}, {Action::kCompile, "a.form", "--cpp", "", false, "-", "", ""}},
      {{"dump", "a.exe"}, {Action::kDump, "a.exe", "", "", false, "-", "", ""}},
      {{"dump", "-", "-o", "out.form"}, {Action::kDump, "-", "", "", false, "out.form", "", ""}},
      {{"dump", "--output=out.form", "--form=TFormMain", "a.exe"},
       {Action::kDump, "a.exe", "", "", false, "out.form", "TFormMain", ""}},
      {{"dump", "-oout.form", "--", "-a.exe"}, {Action::kDump, "-a.exe", "", "", false, "out.form", "", ""}},
      {{"--help"}, {Action::kHelp, "", "", "", false, "-", "", ""}},
      {{"dump", "--help"}, {Action::kHelp, "", "", "", false, "-", "", ""}},
      {{"--version"}, {Action::kVersion, "", "", "", false, "-", "", ""}},
      {{"-h"}, {Action::kHelp, "", "", "", false, "-", "", ""}},
      {{"dump", "-h"}, {Action::kHelp, "", "", "", false, "-", "", ""}},
      {{"--str", "a.bin", "a.form"}, {Action::kCompile, "a.form", "a.bin", "", false, "-", "", ""}},
      {{"--s=a.bin", "--cp", "a.cpp", "a.form"}, {Action::kCompile, "a.form", "a.bin", "a.cpp", false, "-", "", ""}},
      {{"--che", "a.form"}, {Action::kCompile, "a.form", "", "", true, "-", "", ""}},
      {{"dump", "--out=o", "--f", "F", "a.exe"}, {Action::kDump, "a.exe", "", "", false, "o", "F", ""}},
      {{"dump", "--", "dump"}, {Action::kDump, "dump", "", "", false, "-", "", ""}},
      {{"--stream", "a.bin", "--cpp", "-", "a.form"}, {Action::kCompile, "a.form", "a.bin", "-", false, "-", "", ""}},
      {{"a.form", "--cpp", "a.cpp", "--data=a_data.cpp"},
       {Action::kCompile, "a.form", "", "a.cpp", false, "-", "", "a_data.cpp"}},
      {{"--d", "-", "--cp=a.cpp", "a.form"}, {Action::kCompile, "a.form", "", "a.cpp", false, "-", "", "-"}},
      // Help and version are acted on where they are met, as GNU tools do;
      // a letter of a cluster is read after the one before it.
      {{"--help", "--help"}, {Action::kHelp, "", "", "", false, "-", "", ""}},
      {{"-h", "--help"}, {Action::kHelp, "", "", "", false, "-", "", ""}},
      {{"--version", "--version"}, {Action::kVersion, "", "", "", false, "-", "", ""}},
      {{"-hx"}, {Action::kHelp, "", "", "", false, "-", "", ""}},
      {{"-ho", "out"}, {Action::kHelp, "", "", "", false, "-", "", ""}},
      {{"dump", "-ho", "out"}, {Action::kHelp, "", "", "", false, "-", "", ""}},
      {{"a.form", "--check", "--help", "--fast"}, {Action::kHelp, "", "", "", false, "-", "", ""}},
      // dump is the command only as the first word.
      {{"--check", "dump"}, {Action::kCompile, "dump", "", "", true, "-", "", ""}},
      {{"dump", "dump"}, {Action::kDump, "dump", "", "", false, "-", "", ""}},
      {{"dump", "-o", "dump", "a.exe"}, {Action::kDump, "a.exe", "", "", false, "dump", "", ""}},
  };
  // The words are joined into one trace line. Each field is compared on its own, so a failure
  // names the field that differs.
  for (const Case& c : cases) {
    std::string words;
    for (const char* word : c.words) words += std::string(" ") + word;
    SCOPED_TRACE(words);
    const CommandLine line = Parse(c.words);
    EXPECT_EQ(line.action, c.expected.action);
    EXPECT_EQ(line.input, c.expected.input);
    EXPECT_EQ(line.stream_out, c.expected.stream_out);
    EXPECT_EQ(line.cpp_out, c.expected.cpp_out);
    EXPECT_EQ(line.check_only, c.expected.check_only);
    EXPECT_EQ(line.form_out, c.expected.form_out);
    EXPECT_EQ(line.form_name, c.expected.form_name);
    EXPECT_EQ(line.data_out, c.expected.data_out);
  }
}

// Each case must throw UsageError with exactly this message; a line that parses adds the failure
// "taken".
TEST(FormcCommandLine, RefusesMisuse) {
  struct Case {
    std::vector<const char*> words;
    std::string message;
  };
  // Only the first fault is reported, read left to right: "--fast --help" reports the unknown
  // option, not help. "--c" is ambiguous in compile, while "--cp" and "--ch" are not. "-",
  // /dev/stdout and the /proc and /dev/fd names of descriptor 1 all count as the standard output
  // when outputs are compared.
  const Case cases[] = {
      {{}, "no FORM given (- reads the standard input)"},
      {{"a.form"}, "no output: give --stream, --cpp or both, or --check"},
      {{"a.form", "--stream", "a", "--stream", "b"}, "--stream is given 2 times; give it once"},
      {{"a.form", "--cpp=a", "--cpp=b", "--cpp", "c"}, "--cpp is given 2 times; give it once"},
      {{"a.form", "b.form", "--check"}, "FORM is given 2 times; give it once"},
      {{"a.form", "--check", "--cpp", "a"}, "--check writes nothing: give it without --stream, --cpp and --data"},
      {{"a.form", "--check", "--data", "a"}, "--check writes nothing: give it without --stream, --cpp and --data"},
      {{"a.form", "--data", "a"}, "--data writes the bytes that the C++ of --cpp registers: give both"},
      {{"a.form", "--stream", "a.bin", "--data", "a"},
       "--data writes the bytes that the C++ of --cpp registers: give both"},
      {{"a.form", "--cpp", "a.cpp", "--data="}, "an output with an empty file name"},
      {{"a.form", "--stream", ""}, "an output with an empty file name"},
      {{"a.form", "--stream="}, "an output with an empty file name"},
      {{"a.form", "--stream"}, "--stream needs a value"},
      {{"dump", "a.exe", "-o"}, "-o needs a value"},
      {{"a.form", "-o", "x"}, "-o is an option of dump: formc dump FILE -o OUT"},
      {{"a.form", "--output", "x"}, "--output is an option of dump: formc dump FILE --output ..."},
      {{"a.form", "--fast"}, "unknown option '--fast'"},
      {{"a.form", "-x"}, "unknown option '-x'"},
      {{"a.form", "--c", "x"}, "option '--c' is ambiguous: it could be --cpp or --check"},
      {{"a.form", "dump"}, "'dump' comes first, before its file and options: formc dump FILE [-o OUT]"},
      {{"--check", "dump", "a.exe"}, "'dump' comes first, before its file and options: formc dump FILE [-o OUT]"},
      {{"dmup", "a.exe"}, "unknown command 'dmup' (did you mean 'dump'?)"},
      {{"Dump", "a.exe", "--check"}, "unknown command 'Dump' (did you mean 'dump'?)"},
      {{"compile", "a.form", "--check"}, "unknown command 'compile'"},
      {{"dump"}, "dump: no FILE given (- reads the standard input)"},
      {{"dump", "a.exe", "b.exe"}, "FILE is given 2 times; give it once"},
      {{"dump", "a.exe", "-o", "a", "--output", "b"}, "--output (-o) is given 2 times; give it once"},
      {{"dump", "a.exe", "--form", "A", "--form", "B"}, "--form is given 2 times; give it once"},
      {{"dump", "a.exe", "--form", ""}, "--form: an empty name"},
      {{"dump", "a.exe", "-o", ""}, "-o: an empty file name"},
      {{"dump", "a.exe", "--check"}, "--check is not an option of dump"},
      {{"dump", "a.exe", "--version"}, "--version is not an option of dump"},
      // Flags: given once, and without a value.
      {{"a.form", "--check", "--check"}, "--check is given 2 times; give it once"},
      {{"a.form", "--check", "--che"}, "--check is given 2 times; give it once"},
      {{"a.form", "--check=false"}, "--check takes no value"},
      {{"a.form", "--stream", "x", "--check=false"}, "--check takes no value"},
      {{"--help=yes"}, "--help takes no value"},
      // Two outputs to one place, seen from their names.
      {{"a.form", "--stream", "x.bin", "--cpp", "x.bin"},
       "--stream and --cpp name one file, 'x.bin': give each output its own"},
      {{"a.form", "--stream", "x.bin", "--cpp", "./x.bin"},
       "--stream and --cpp name one file, 'x.bin': give each output its own"},
      {{"a.form", "--stream", "-", "--cpp", "-"},
       "--stream and --cpp name one file, the standard output: give each output its own"},
      {{"a.form", "--stream", "/dev/stdout", "--cpp", "/proc/thread-self/fd/1"},
       "--stream and --cpp name one file, the standard output: give each output its own"},
      {{"a.form", "--stream", "-", "--cpp", "/proc/self/fd/1"},
       "--stream and --cpp name one file, the standard output: give each output its own"},
      {{"a.form", "--stream", "-", "--cpp", "/dev/fd/1"},
       "--stream and --cpp name one file, the standard output: give each output its own"},
      {{"a.form", "--cpp", "x.cpp", "--data", "./x.cpp"},
       "--cpp and --data name one file, 'x.cpp': give each output its own"},
      {{"a.form", "--stream", "x.bin", "--cpp", "x.cpp", "--data", "x.bin"},
       "--stream and --data name one file, 'x.bin': give each output its own"},
      {{"a.form", "--stream", "-", "--cpp", "x.cpp", "--data", "/dev/stdout"},
       "--stream and --data name one file, the standard output: give each output its own"},
      // Names as written when they are UTF-8, escaped when they are not.
      {{"caf\xC3\xA9.form", "--\xD0\xA4\xD0\xBE\xD1\x80\xD0\xBC\xD0\xB0"},
       "unknown option '--\xD0\xA4\xD0\xBE\xD1\x80\xD0\xBC\xD0\xB0'"},
      {{"a.form", "--\xFF"}, "unknown option '--\\xFF'"},
      {{"a.form", "--\xE2\x80\xAEx"}, "unknown option '--\\xE2\\x80\\xAEx'"},
      {{"--help=yes", "--help"}, "--help takes no value"},
      {{"--fast", "--help"}, "unknown option '--fast'"},
  };
  // The words are joined as in the test above, so a failing case is named in the trace.
  for (const Case& c : cases) {
    std::string words;
    for (const char* word : c.words) words += std::string(" ") + word;
    SCOPED_TRACE(words);
    try {
      Parse(c.words);
      // Reached only if Parse returned, that is, if a line that should be refused was taken.
      ADD_FAILURE() << "taken";
    } catch (const formc::UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// With POSIXLY_CORRECT set, the options end at the first operand.
TEST(FormcCommandLine, EndsTheOptionsAtTheFirstOperandWhenPosixlyCorrect) {
  ::setenv("POSIXLY_CORRECT", "1", 1);
  // An option before the first operand is still read as an option under POSIXLY_CORRECT.
  const CommandLine line = Parse({"--check", "a.form"});
  EXPECT_EQ(line.input, "a.form");
  EXPECT_TRUE(line.check_only);
  // "-o" comes before dump's file here, so it is still an option.
  EXPECT_EQ(Parse({"dump", "-o", "out.form", "a.exe"}).form_out, "out.form");
  try {
    // Here "a.exe" ends the options, so "-o" and "x" become operands too: three FILE operands,
    // which gives the "3 times" message. The variable is unset afterwards because the environment
    // is shared by the whole process and later tests read it.
    Parse({"dump", "a.exe", "-o", "x"});
    ADD_FAILURE() << "-o read as an option";
  } catch (const formc::UsageError& e) {
    EXPECT_EQ(std::string(e.what()), "FILE is given 3 times; give it once");
  }
  ::unsetenv("POSIXLY_CORRECT");
}

// What glibc's getopt_long finds in `words`, as ReadArguments says it:
// formc's options, with the options given to getopt_long as formc takes
// them. Two of getopt_long's faults are one here ('?' for an unknown and an
// ambiguous long option alike).
std::vector<formc::Argument> ReadByGetoptLong(const std::vector<std::string>& words, bool dump, bool in_order) {
  using Kind = formc::Argument::Kind;
  // The long-only options' values are past any letter.
  enum { kVersion = 256, kStream, kCpp, kData, kCheck, kForm };
  // "help" maps to 'h', so "-h" and "--help" give one value. The names reported below still
  // differ, because the long form is read through `index`.
  static const option kCompileOptions[] = {{"help", no_argument, nullptr, 'h'},
                                           {"version", no_argument, nullptr, kVersion},
                                           {"stream", required_argument, nullptr, kStream},
                                           {"cpp", required_argument, nullptr, kCpp},
                                           {"data", required_argument, nullptr, kData},
                                           {"check", no_argument, nullptr, kCheck},
                                           {nullptr, 0, nullptr, 0}};
  // In dump, "output" maps to 'o', the long twin of "-o"; "form" is long-only.
  static const option kDumpOptions[] = {{"help", no_argument, nullptr, 'h'},
                                        {"output", required_argument, nullptr, 'o'},
                                        {"form", required_argument, nullptr, kForm},
                                        {nullptr, 0, nullptr, 0}};
  const option* options = dump ? kDumpOptions : kCompileOptions;
  // `copies` is not changed after `argv` is built from it, so the char pointers into its strings
  // stay valid.
  std::vector<std::string> copies = {"formc"};
  copies.insert(copies.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& word : copies) argv.push_back(word.data());
  // argv[argc] must be null, as for a real main.
  argv.push_back(nullptr);
  // glibc stops at the first operand when this variable is set, so it is set or cleared on each
  // call to match `in_order`.
  if (in_order) {
    ::setenv("POSIXLY_CORRECT", "1", 1);
  } else {
    ::unsetenv("POSIXLY_CORRECT");
  }
  // Setting optind to 1 would not do this: 0 also clears glibc's memory of a cluster the last call
  // stopped inside.
  optind = 0;  // from the start, the environment read again
  // Stops getopt_long from writing its own messages to stderr; faults come back only as '?' or
  // ':'.
  opterr = 0;
  std::vector<formc::Argument> read;
  while (true) {
    // getopt_long sets `index` only for a long option, so -1 marks a short one.
    int index = -1;
    // The leading ':' in the short-option string makes a missing value return ':' rather than '?'.
    // In dump, "o:" gives -o a required value.
    const int c = ::getopt_long(static_cast<int>(copies.size()), argv.data(), dump ? ":ho:" : ":h", options, &index);
    if (c == -1) break;
    // For a known option that was wrongly given a value, optopt holds that option's value: 'h' or
    // one of the long-only values from 256 up (for example "--check=1" gives kCheck). Any other
    // optopt, as from "-x" or an unknown or ambiguous long option, is read as unknown.
    if (c == '?' || c == ':') {
      const bool takes_no_value = optopt == 'h' || optopt >= kVersion;
      // The fault is recorded with no name or value and ends the list, the same shape formc's
      // reader gives.
      read.push_back({c == ':' ? Kind::kNeedsValue : takes_no_value ? Kind::kTakesNoValue : Kind::kUnknown, {}, {}});
      ::unsetenv("POSIXLY_CORRECT");
      return read;
    }
    // Long options are named by their full table name even when shortened ("--str" reads as
    // "--stream"). Short options are named by their letter.
    std::string name = index >= 0 ? std::string("--") + options[index].name : std::string("-") + static_cast<char>(c);
    read.push_back({Kind::kOption, name, optarg != nullptr ? optarg : ""});
  }
  // Reads from argv, not `copies`: glibc has moved the operand pointers to the end of argv,
  // starting at optind, while `copies` keeps the original order. "--" is used up by getopt_long
  // and never appears as an operand.
  for (int i = optind; i < static_cast<int>(copies.size()); ++i) read.push_back({Kind::kOperand, {}, argv[i]});
  ::unsetenv("POSIXLY_CORRECT");
  return read;
}

// One line per argument: the options (and the fault) in order, then the
// operands, as getopt_long leaves them once it has moved them to the end
// (none after a fault: formc stops there, getopt_long goes on).
std::string Described(const std::vector<formc::Argument>& read) {
  using Kind = formc::Argument::Kind;
  // Options and operands are gathered apart, so every option is listed before any operand,
  // whatever order the words came in.
  std::string options;
  std::string operands;
  for (const formc::Argument& argument : read) {
    switch (argument.kind) {
      case Kind::kOption: options += "option " + argument.option + "=" + argument.value + "\n"; break;
      case Kind::kOperand: operands += "operand " + argument.value + "\n"; break;
      case Kind::kUnknown:
      // One line for both, since getopt_long reports both the same way.
      case Kind::kAmbiguous: options += "unknown option\n"; break;
      case Kind::kNeedsValue: options += "needs a value\n"; break;
      case Kind::kTakesNoValue: options += "takes no value\n"; break;
    }
  }
  // Both readers put a fault last and stop there, so a fault is seen only in the final entry.
  const bool fault = !read.empty() && read.back().kind != Kind::kOption && read.back().kind != Kind::kOperand;
  return fault ? options : options + operands;
}

// formc's reader and glibc's getopt_long read every command line of a large
// sample alike: options in any order, shortened, clustered, with their
// values joined or apart, "--", "-", operands that look like options, and
// POSIXLY_CORRECT on and off.
TEST(FormcCommandLine, ReadsAsGlibcGetoptLongReads) {
  // The words mix prefixes that are unique in one table and ambiguous or unknown in the other
  // ("--o" is --output in dump only), plus an empty word, "--=x", "---" and clusters such as "-ho"
  // and "-oh".
  const char* const kWords[] = {"a.form",     "b",      "-",      "--",    "",          "dump",   "--stream",
                                "--stream=x", "--str",  "--s=y",  "--cpp", "--c",       "--ch",   "--check",
                                "--check=1",  "--help", "--h",    "--he=", "--version", "--v",    "--output",
                                "--out=o",    "--o",    "--form", "--f=F", "--fo",      "-h",     "-o",
                                "-ox",        "-ho",    "-oh",    "-hh",   "-x",        "-hx",    "-h-",
                                "--=x",       "--x",    "---",    "-o-",   "-:",        "--data", "--d=z",
                                "--da"};
  // std::mt19937's output is fixed by the C++ standard, so this seed gives the same lines with any
  // library.
  std::mt19937 random(20261218);  // one sample, the same every run
  int compared = 0;
  for (int line = 0; line < 40000; ++line) {
    // Each line has 0 to 5 words drawn from the table, repeats allowed.
    std::vector<std::string> words(random() % 6);
    for (std::string& word : words) word = kWords[random() % std::size(kWords)];
    const bool dump = (random() & 1) != 0;
    // Half the lines use dump's options; one in four runs under POSIXLY_CORRECT.
    const bool in_order = (random() & 3) == 0;
    // The views point into `words`, which outlives the call to ReadArguments.
    std::vector<std::string_view> views(words.begin(), words.end());
    // Both readers are reduced to the same text, so only what they read is compared, not how each
    // stores it.
    const std::string ours = Described(formc::ReadArguments(views, dump, in_order));
    const std::string glibc = Described(ReadByGetoptLong(words, dump, in_order));
    if (ours != glibc) {
      std::string shown;
      for (const std::string& word : words) shown += " '" + word + "'";
      ADD_FAILURE() << (dump ? "dump" : "compile") << (in_order ? ", POSIXLY_CORRECT" : "") << ":" << shown
                    << "\nformc:\n"
                    << ours << "getopt_long:\n"
                    << glibc;
      // Stops once the eleventh differing line is reported; `compared` counts only the
      // differences.
      if (++compared > 10) return;  // enough to see the fault
    }
  }
}

}  // namespace
