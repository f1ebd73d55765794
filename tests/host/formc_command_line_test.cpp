// formc's command line, read as getopt_long reads one: both forms of an
// option, a long option shortened, "--", "-" as an input, and what is
// refused as misuse (status 2).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/formc/command_line.h"

namespace {

using formc::CommandLine;

CommandLine Parse(std::vector<const char*> words) {
  words.insert(words.begin(), "formc");
  return formc::ParseCommandLine(static_cast<int>(words.size()), words.data());
}

TEST(FormcCommandLine, ReadsEachFormOfTheOptions) {
  using Action = CommandLine::Action;
  struct Case {
    std::vector<const char*> words;
    CommandLine expected;
  };
  const Case cases[] = {
      {{"a.form", "--stream", "a.bin"}, {Action::kCompile, "a.form", "a.bin", "", false, "-", ""}},
      {{"--stream=a.bin", "--cpp=a.cpp", "a.form"}, {Action::kCompile, "a.form", "a.bin", "a.cpp", false, "-", ""}},
      {{"-", "--stream", "-"}, {Action::kCompile, "-", "-", "", false, "-", ""}},
      {{"--check", "--", "-odd.form"}, {Action::kCompile, "-odd.form", "", "", true, "-", ""}},
      {{"--stream", "--cpp", "a.form"}, {Action::kCompile, "a.form", "--cpp", "", false, "-", ""}},
      {{"dump", "a.exe"}, {Action::kDump, "a.exe", "", "", false, "-", ""}},
      {{"dump", "-", "-o", "out.form"}, {Action::kDump, "-", "", "", false, "out.form", ""}},
      {{"dump", "--output=out.form", "--form=TFormMain", "a.exe"},
       {Action::kDump, "a.exe", "", "", false, "out.form", "TFormMain"}},
      {{"dump", "-oout.form", "--", "-a.exe"}, {Action::kDump, "-a.exe", "", "", false, "out.form", ""}},
      {{"--help"}, {Action::kHelp, "", "", "", false, "-", ""}},
      {{"dump", "--help"}, {Action::kHelp, "", "", "", false, "-", ""}},
      {{"--version"}, {Action::kVersion, "", "", "", false, "-", ""}},
      {{"-h"}, {Action::kHelp, "", "", "", false, "-", ""}},
      {{"dump", "-h"}, {Action::kHelp, "", "", "", false, "-", ""}},
      {{"--str", "a.bin", "a.form"}, {Action::kCompile, "a.form", "a.bin", "", false, "-", ""}},
      {{"--s=a.bin", "--cp", "a.cpp", "a.form"}, {Action::kCompile, "a.form", "a.bin", "a.cpp", false, "-", ""}},
      {{"--che", "a.form"}, {Action::kCompile, "a.form", "", "", true, "-", ""}},
      {{"dump", "--out=o", "--f", "F", "a.exe"}, {Action::kDump, "a.exe", "", "", false, "o", "F"}},
      {{"dump", "--", "dump"}, {Action::kDump, "dump", "", "", false, "-", ""}},
      {{"--stream", "a.bin", "--cpp", "-", "a.form"}, {Action::kCompile, "a.form", "a.bin", "-", false, "-", ""}},
  };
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
  }
}

TEST(FormcCommandLine, RefusesMisuse) {
  struct Case {
    std::vector<const char*> words;
    std::string message;
  };
  const Case cases[] = {
      {{}, "no FORM given (- reads the standard input)"},
      {{"a.form"}, "no output: give --stream, --cpp or both, or --check"},
      {{"a.form", "--stream", "a", "--stream", "b"}, "--stream is given 2 times; give it once"},
      {{"a.form", "--cpp=a", "--cpp=b", "--cpp", "c"}, "--cpp is given 2 times; give it once"},
      {{"a.form", "b.form", "--check"}, "FORM is given 2 times; give it once"},
      {{"a.form", "--check", "--cpp", "a"}, "--check writes nothing: give it without --stream and --cpp"},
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
      {{"--help", "--help"}, "--help is given 2 times; give it once"},
      {{"-h", "--help"}, "--help (-h) is given 2 times; give it once"},
      {{"--version", "--version"}, "--version is given 2 times; give it once"},
      {{"a.form", "--check=false"}, "--check takes no value"},
      {{"a.form", "--stream", "x", "--check=false"}, "--check takes no value"},
      {{"--help=yes"}, "--help takes no value"},
      {{"-hx"}, "-h takes no value"},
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
      // Names as written when they are UTF-8, escaped when they are not.
      {{"caf\xC3\xA9.form", "--\xD0\xA4\xD0\xBE\xD1\x80\xD0\xBC\xD0\xB0"},
       "unknown option '--\xD0\xA4\xD0\xBE\xD1\x80\xD0\xBC\xD0\xB0'"},
      {{"a.form", "--\xFF"}, "unknown option '--\\xFF'"},
      {{"a.form", "--\xE2\x80\xAEx"}, "unknown option '--\\xE2\\x80\\xAEx'"},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const char* word : c.words) words += std::string(" ") + word;
    SCOPED_TRACE(words);
    try {
      Parse(c.words);
      ADD_FAILURE() << "taken";
    } catch (const formc::UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
