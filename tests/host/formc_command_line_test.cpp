// formc's command line as CLI11 reads it: both forms of an option, "--",
// "-" as an input, and what is refused as misuse (status 2).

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
      {{"a.form", "--cpp=a", "--cpp=b", "--cpp", "c"}, "--cpp is given 3 times; give it once"},
      {{"a.form", "b.form", "--check"}, "FORM is given 2 times; give it once"},
      {{"a.form", "--check", "--cpp", "a"}, "--check writes nothing: give it without --stream and --cpp"},
      {{"a.form", "--stream", ""}, "an output with an empty file name"},
      {{"a.form", "--stream="}, "--stream: 1 required TEXT missing"},
      {{"a.form", "-o", "x"}, "The following argument was not expected: -o"},
      {{"a.form", "dump"}, "'dump' comes first, before its file and options: formc dump FILE [-o OUT]"},
      {{"dump"}, "dump: no FILE given (- reads the standard input)"},
      {{"dump", "a.exe", "-o", "a", "--output", "b"}, "-o is given 2 times; give it once"},
      {{"dump", "a.exe", "--form", "A", "--form", "B"}, "--form is given 2 times; give it once"},
      {{"dump", "a.exe", "--form", ""}, "--form: an empty name"},
      {{"dump", "a.exe", "-o", ""}, "-o: an empty file name"},
      {{"dump", "a.exe", "--check"}, "The following argument was not expected: --check"},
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
