// The form compiler: the description's syntax, its faults with their place,
// and the formc program's outputs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "gui/core/stream/stream_writer.h"
#include "tools/formc/form_parser.h"

namespace {

namespace fs = std::filesystem;
using gui::stream::StoredObject;
using gui::stream::Value;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const fs::path& path) {
  const Bytes bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const fs::path kUnitDir = fs::path(SOURCE_DIR) / "app" / "unit1";

// A folder of a test's own under the temporary folder, removed afterwards.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name)
      : path_(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Strings as the stream holds them: quoted parts and character codes joined.
TEST(FormParser, JoinsStringPartsAndCharacterCodes) {
  struct Case {
    const char* value;
    std::string text;
  };
  const Case cases[] = {
      {"'a'#13#10'b'", "a\r\nb"},
      {"#13#10'b'", "\r\nb"},
      {"'a'#13#10", "a\r\n"},
      {"'a' #9 'b'", "a\tb"},
      {"'it''s'#39", "it's'"},
      {"#0", std::string(1, '\0')},
      {"#$41#$6a", "Aj"},
      {"#233", "\xC3\xA9"},
      {"#128512", "\xF0\x9F\x98\x80"},
      {"'x' # a comment, not a code", "x"},
      {"'x'# a comment right after", "x"},
      {"'gr\xC3\xBC\xC3\x9F'", "gr\xC3\xBC\xC3\x9F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const StoredObject root =
        formc::ParseForm("object A: TA\n  P = " + std::string(c.value) + "\nend\n", "t.form", ".");
    ASSERT_EQ(root.properties.size(), 1u);
    EXPECT_EQ(root.properties[0].value.text, c.text);
  }
}

// Line ends of every kind and a byte order mark give the same tree.
TEST(FormParser, ReadsEveryLineEndAndAByteOrderMark) {
  const std::string lf = "object A: TA\n  Left = 1\n  object B: TB\n  end\nend\n";
  const StoredObject expected = formc::ParseForm(lf, "t.form", ".");
  const std::string others[] = {
      "\xEF\xBB\xBF" + lf,
      "object A: TA\r\n  Left = 1\r\n  object B: TB\r\n  end\r\nend",
      "object A: TA\r  Left = 1\r  object B: TB\r  end\rend\r",
  };
  for (const std::string& text : others) EXPECT_TRUE(formc::ParseForm(text, "t.form", ".") == expected) << text;
}

TEST(FormParser, ReadsEveryValueSyntax) {
  const std::string text =
      "# every value syntax\n"
      "object Root: TRoot\n"
      "  Small = 5\n"
      "  Negative=-129\n"
      "  Big = 4294967296\n"
      "  Smallest = -9223372036854775808\n"
      "  Text = 'It''s here'  # a comment after a value\n"
      "  Empty = ''\n"
      "  Long = '" +
      std::string(300, 'x') +
      "'\n"
      "  Flags = [ biSystemMenu,biMinimize ]\n"
      "  NoFlags = []\n"
      "  SpacedNoFlags = [ ]\n"
      "  Yes = True\n"
      "  No = False\n"
      "  Nothing = nil\n"
      "  Style = bsSingle\n"
      "  Data = {0A0b 0C\n"
      "          fF}\n"
      "  NoData = {}\n"
      "  Icon.Data = bitmap '../resources/robot.bmp'\n"
      "  object Child: TChild\n"
      "    Left = 8\n"
      "    object Leaf: TLeaf end\n"
      "  end\n"
      "end\n";
  Bytes icon = ReadBytes(fs::path(SOURCE_DIR) / "app" / "resources" / "robot.bmp");
  const auto size = static_cast<std::uint32_t>(icon.size());
  icon.insert(icon.begin(), {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                             static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)});
  const StoredObject expected{"TRoot",
                              "Root",
                              {
                                  {"Small", Value::Integer(5)},
                                  {"Negative", Value::Integer(-129)},
                                  {"Big", Value::Integer(4294967296)},
                                  {"Smallest", Value::Integer(std::numeric_limits<std::int64_t>::min())},
                                  {"Text", Value::Text("It's here")},
                                  {"Empty", Value::Text("")},
                                  {"Long", Value::Text(std::string(300, 'x'))},
                                  {"Flags", Value::Set({"biSystemMenu", "biMinimize"})},
                                  {"NoFlags", Value::Set({})},
                                  {"SpacedNoFlags", Value::Set({})},
                                  {"Yes", Value::Boolean(true)},
                                  {"No", Value::Boolean(false)},
                                  {"Nothing", Value::NilValue()},
                                  {"Style", Value::Identifier("bsSingle")},
                                  {"Data", Value::Binary({0x0A, 0x0B, 0x0C, 0xFF})},
                                  {"NoData", Value::Binary({})},
                                  {"Icon.Data", Value::Binary(icon)},
                              },
                              {{"TChild", "Child", {{"Left", Value::Integer(8)}}, {{"TLeaf", "Leaf", {}, {}}}}}};
  const StoredObject parsed = formc::ParseForm(text, "t.form", kUnitDir);
  EXPECT_TRUE(parsed == expected);
  ASSERT_EQ(parsed.properties.size(), expected.properties.size());
  for (std::size_t i = 0; i < parsed.properties.size(); ++i) {
    EXPECT_EQ(parsed.properties[i].name, expected.properties[i].name);
    EXPECT_TRUE(parsed.properties[i].value == expected.properties[i].value) << expected.properties[i].name;
  }
  EXPECT_EQ(parsed.properties[2].value.tag, gui::stream::Tag::Int64);
  EXPECT_EQ(parsed.properties[6].value.tag, gui::stream::Tag::LongString);
}

TEST(FormParser, TheProgramsDescriptionGivesItsStoredForm) {
  const StoredObject root = formc::ParseForm(ReadText(kUnitDir / "unit1.form"), "unit1.form", kUnitDir);
  EXPECT_TRUE(gui::stream::WriteStream(root) == ReadBytes(FORM_STREAM_PATH));
}

std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "object A" + std::to_string(i) + ": TA\n";
  for (int i = 0; i < depth; ++i) text += "end\n";
  return text;
}

TEST(FormParser, ReportsFaultsWithTheirPlace) {
  struct Case {
    const char* name;
    std::string text;
    const char* place;  // line:column
    std::string fragment;
  };
  const std::string head = "object A: TA\n";
  const ScratchFolder scratch("formc_test_faults");
  const std::string pictures = scratch.path().string();
  std::ofstream(scratch.path() / "empty.bmp").close();
  Bytes lying = ReadBytes(fs::path(SOURCE_DIR) / "app" / "resources" / "robot.bmp");
  lying[2] ^= 1;  // the header's file size, one off
  WriteBytes(scratch.path() / "lying.bmp", lying);
  const Case cases[] = {
      {"empty description", "", "1:1", "expected 'object'"},
      {"wrong first word", "form A: TA\nend\n", "1:1", "expected 'object'"},
      {"missing ':'", "object A TA\nend\n", "1:10", "expected ':'"},
      {"name starting with a digit", "object 1A: TA\nend\n", "1:8", "expected an object name"},
      {"missing end", head + "  Left = 1\n", "3:1", "missing 'end' for object 'A'"},
      {"missing end of a child", head + "  object B: TB\n", "3:1", "missing 'end' for object 'B'"},
      {"unterminated string", head + "  Caption = 'abc\nend\n", "2:13", "unterminated string"},
      {"unterminated string at the end", head + "  Caption = 'abc", "2:13", "unterminated string"},
      {"bad hex digit", head + "  Data = {0G}\nend\n", "2:12", "'G' is not a hex digit"},
      {"odd number of hex digits", head + "  Data = {0A1}\nend\n", "2:10", "odd number of hex digits"},
      {"odd hex digits across lines", head + "  Data = {0A\n    1}\nend\n", "2:10", "odd number of hex digits"},
      {"hex not closed", head + "  Data = {0A", "2:13", "missing '}'"},
      {"unknown file for bitmap", head + "  Icon.Data = bitmap 'nothere.bmp'\nend\n", "2:22", "cannot read"},
      {"bitmap naming a folder", head + "  Icon.Data = bitmap '.'\nend\n", "2:22", "cannot read"},
      {"bitmap naming a device", head + "  Icon.Data = bitmap '/dev/zero'\nend\n", "2:22", "cannot read"},
      {"bitmap that fails part-way", head + "  Icon.Data = bitmap '/proc/self/mem'\nend\n", "2:22", "cannot read"},
      {"bitmap without a file name", head + "  Icon.Data = bitmap\nend\n", "2:21", "expected the picture's file name"},
      {"empty picture", head + "  Icon.Data = bitmap '" + pictures + "/empty.bmp'\nend\n", "2:15",
       "picture '" + pictures + "/empty.bmp' cannot be shown: BMP: file too short"},
      {"picture whose header lies about its size", head + "  Icon.Data = bitmap '" + pictures + "/lying.bmp'\nend\n",
       "2:15", "picture '" + pictures + "/lying.bmp' cannot be shown: BMP: file size field says"},
      {"picture of another format", head + "  Icon.Data = bitmap 'unit1.form'\nend\n", "2:15",
       "cannot be shown: BMP: missing the \"BM\" signature"},
      {"text after the final end", head + "end\nobject B: TB\nend\n", "3:1", "unexpected text after the final 'end'"},
      {"stray character after the final end", head + "end\n;", "3:1", "unexpected text"},
      {"property set twice", head + "  Left = 1\n  Top = 2\n  Left = 3\nend\n", "4:3", "property 'Left' is set twice"},
      {"integer out of range", head + "  Left = 9223372036854775808\nend\n", "2:10", "integer out of range"},
      {"negative integer out of range", head + "  Left = -9223372036854775809\nend\n", "2:10", "integer out of range"},
      {"minus without digits", head + "  Left = -x\nend\n", "2:11", "expected digits"},
      {"missing '='", head + "  Left 1\nend\n", "2:8", "expected '=' after 'Left', not '1'"},
      {"missing value", head + "  Left = )\nend\n", "2:10", "expected a value"},
      {"set not closed", head + "  F = [a, b\nend\n", "3:1", "expected ']'"},
      {"set with an empty member", head + "  F = [a,]\nend\n", "2:10", "expected a set member"},
      {"dot without a name", head + "  Icon. = 1\nend\n", "2:8", "expected a name after '.'"},
      {"name over 255 characters", head + "  " + std::string(256, 'n') + " = 1\nend\n", "2:3",
       "name longer than 255 characters"},
      {"dotted name over 255 characters",
       head + "  " + std::string(200, 'a') + "." + std::string(100, 'b') + " = 1\nend\n", "2:3",
       "name longer than 255 characters"},
      {"class name that would read as flags", "object A: " + std::string(240, 'T') + "\nend\n", "1:11",
       "class name longer than 239 characters"},
      {"objects nested too deep", Nested(66), "66:1", "objects nested deeper than 64"},
      // A value starts on the line of its '=': the next line is not taken as the value.
      {"value on the next line", head + "  Caption =\n  Left = 5\nend\n", "2:12", "missing value"},
      {"value on the next line after a comment", head + "  Caption = # later\n  'x'\nend\n", "2:20", "missing value"},
      {"'=' on the next line", head + "  Left\n  = 5\nend\n", "2:7", "expected '=' after 'Left'"},
      {"two values", head + "  Left = 1 2\nend\n", "2:12", "unexpected text after the value of 'Left'"},
      {"number with an exponent", head + "  V = 1e5\nend\n", "2:7", "'1e5' is not an integer"},
      {"number with a fraction", head + "  V = -1.5\nend\n", "2:7", "'-1.5' is not an integer"},
      {"number in C hex", head + "  V = 0x1F\nend\n", "2:7", "'0x1F' is not an integer"},
      // Bytes that would cut a message short or print raw are named instead.
      {"NUL in hex data", head + std::string("  Data = {0\0}\nend\n", 17), "2:12", "U+0000 is not a hex digit"},
      {"non-ASCII in hex data", head + "  Data = {0\xC3\xA9}\nend\n", "2:12", "U+00E9 is not a hex digit"},
      {"name with a letter outside ASCII", head + "  Caption\xC3\xA9 = 1\nend\n", "2:10",
       "expected '=' after 'Caption', not U+00E9"},
      // Character codes.
      {"character code that is a surrogate", head + "  C = 'a'#55296\nend\n", "2:10", "U+D800 is a UTF-16 surrogate"},
      {"character code past Unicode", head + "  C = #1114112\nend\n", "2:7", "beyond U+10FFFF"},
      {"character code without digits", head + "  C = 'a'#$\nend\n", "2:10", "expected the digits"},
      {"character code run into a name", head + "  C = #13x\nend\n", "2:7", "character code followed by 'x'"},
      // UTF-8, with the place of the first bad byte.
      {"invalid UTF-8 in a string",
       head + "  Caption = 'a\xFF"
              "b'\nend\n",
       "2:15", "byte 0xFF is not valid UTF-8"},
      {"invalid UTF-8 after a good character", head + "  Caption = '\xC3\xA9\xC3'\nend\n", "2:15",
       "byte 0xC3 is not valid UTF-8"},
      {"overlong UTF-8", head + "  Caption = '\xC0\x80'\nend\n", "2:14", "byte 0xC0 is not valid UTF-8"},
      {"UTF-8 surrogate", head + "  Caption = '\xED\xA0\x80'\nend\n", "2:14", "byte 0xED is not valid UTF-8"},
      {"invalid UTF-8 in a comment", "# \xFE\n" + head + "end\n", "1:3", "byte 0xFE is not valid UTF-8"},
      // Line ends: LF, CRLF and CR all count; a byte order mark is skipped.
      {"CR line ends", "object A: TA\r  Left = 1\r  Left = 2\rend\r", "3:3", "property 'Left' is set twice"},
      {"CRLF line ends", "object A: TA\r\n  Left = 1\r\n  Left = 2\r\nend\r\n", "3:3", "property 'Left' is set twice"},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "object A TA\nend\n",
       "1:10", "expected ':'"},
      // Values that name their stored kind.
      {"int8 out of its range", head + "  V = int8 200\nend\n", "2:12", "integer out of range for int8"},
      {"kind without its value", head + "  V = int16\nend\n", "2:12", "expected a value after 'int16'"},
      {"short string over 255 bytes", head + "  V = string '" + std::string(256, 's') + "'\nend\n", "2:14",
       "a string of 256 bytes is too long for 'string'"},
      {"single of the wrong size", head + "  V = single {0000}\nend\n", "2:14", "'single' takes 4 bytes, not 2"},
      {"wide string of an odd size", head + "  V = wide {00}\nend\n", "2:12", "an even number of bytes"},
      {"currency with five places", head + "  V = currency 1.23456\nend\n", "2:16", "at most 4 decimal places"},
      {"currency out of range", head + "  V = currency 922337203685477.5808\nend\n", "2:16", "currency out of range"},
      {"list not closed", head + "  V = (1 2\nend\n", "2:7", "missing ')' to close this list"},
      {"empty quoted name", head + "  '' = 1\nend\n", "2:3", "empty name"},
      {"byte order mark not at the start",
       head + "\xEF\xBB\xBF"
              "end\n",
       "2:1", "expected a property name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      formc::ParseForm(c.text, "t.form", kUnitDir);
      ADD_FAILURE() << "parsed without complaint";
    } catch (const formc::ParseError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("t.form:" + std::string(c.place) + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
      EXPECT_TRUE(std::all_of(message.begin(), message.end(), [](char b) { return b >= 0x20 && b < 0x7F; }))
          << "message with a byte that is not printable ASCII: " << message;
    }
  }
}

// A file of 64 MiB is read (and then judged as a picture); one byte more is
// refused before it is read.
TEST(FormParser, RefusesAPictureOverItsLimit) {
  const ScratchFolder scratch("formc_test_picture");
  const fs::path& dir = scratch.path();
  std::ofstream(dir / "huge.bmp").close();
  fs::resize_file(dir / "huge.bmp", (std::uintmax_t{64} << 20) + 1);  // sparse: no disk taken
  std::ofstream(dir / "limit.bmp").close();
  fs::resize_file(dir / "limit.bmp", std::uintmax_t{64} << 20);
  const std::string head = "object A: TA\n  Icon.Data = bitmap ";
  struct Case {
    const char* file;
    std::string message;
  };
  const Case cases[] = {
      {"huge.bmp", "t.form:2:22: cannot read the picture '" + (dir / "huge.bmp").string() +
                       "': it has 67108865 bytes, more than the 67108864 allowed"},
      {"limit.bmp", "t.form:2:15: picture '" + (dir / "limit.bmp").string() +
                        "' cannot be shown: BMP: missing the \"BM\" signature"},
  };
  for (const Case& c : cases) {
    try {
      formc::ParseForm(head + "'" + c.file + "'\nend\n", "t.form", dir);
      ADD_FAILURE() << "parsed without complaint";
    } catch (const formc::ParseError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(FormParser, AcceptsNestingUpToItsLimit) { EXPECT_NO_THROW(formc::ParseForm(Nested(65), "t.form", kUnitDir)); }

// A scratch folder of this test's own, removed afterwards.
class FormcProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("formc_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct Options {
    std::string* errors = nullptr;  // what formc printed on its error output
    fs::path output = "/dev/null";  // where its standard output goes
    rlim_t file_size_limit = RLIM_INFINITY;
  };

  // Runs formc with `arguments` (shell words); returns its exit status. Its
  // error output comes through a pipe, which no file size limit touches.
  int Run(const std::string& arguments, const Options& options) {
    const std::string command = "exec '" + std::string(FORMC_PATH) + "' " + arguments;
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
      const rlimit limit{options.file_size_limit, options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::dup2(pipe_ends[1], 2);
      const int out = ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::close(pipe_ends[0]);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipe_ends[1]);
    std::string errors;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) errors.append(buffer, got);
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (options.errors != nullptr) *options.errors = errors;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Run(const std::string& arguments, std::string* errors = nullptr) { return Run(arguments, Options{errors}); }

  std::string Quoted(const fs::path& path) const { return "'" + path.string() + "'"; }

  // The names in the scratch folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

using Names = std::vector<std::string>;

TEST_F(FormcProgram, WritesTheProgramsStoredFormAndItsRegistration) {
  const fs::path stream = dir_ / "out.bin";
  const fs::path cpp = dir_ / "out.cpp";
  ASSERT_EQ(Run(Quoted(kUnitDir / "unit1.form") + " --stream " + Quoted(stream) + " --cpp " + Quoted(cpp)), 0);
  EXPECT_TRUE(ReadBytes(stream) == ReadBytes(FORM_STREAM_PATH));
  const std::string source = ReadText(cpp);
  EXPECT_NE(source.find("kStoredForm[49887]"), std::string::npos);
  EXPECT_NE(source.find("gui::LazarusResources().Add(\"TFormMain\", \"FORMDATA\", kStoredForm)"), std::string::npos);
  // Nothing else is left beside them, and they get a new file's permissions.
  EXPECT_EQ(Entries(), (Names{"out.bin", "out.cpp"}));
  std::ofstream(dir_ / "plain").close();
  EXPECT_EQ(fs::status(stream).permissions(), fs::status(dir_ / "plain").permissions());
}

TEST_F(FormcProgram, FailsOnABadDescriptionAndLeavesNoOutput) {
  const fs::path form = dir_ / "bad.form";
  WriteText(form, "object A: TA\n  Left = 1\n  Left = 2\nend\n");
  const fs::path stream = dir_ / "out.bin";
  const fs::path cpp = dir_ / "out.cpp";
  // Outputs of an older, good run must not survive a failed one.
  WriteText(stream, "older");
  WriteText(cpp, "older");
  std::string errors;
  EXPECT_EQ(Run(Quoted(form) + " --stream " + Quoted(stream) + " --cpp " + Quoted(cpp), &errors), 1);
  EXPECT_NE(errors.find("bad.form:3:3: property 'Left' is set twice"), std::string::npos) << errors;
  EXPECT_EQ(Entries(), Names{"bad.form"});
}

// A disk that fills up (here: a file size limit) fails the run, whichever
// output it stops, and leaves neither output nor a temporary file.
TEST_F(FormcProgram, FailsWhenTheDiskIsFullAndLeavesNoOutput) {
  const fs::path stream = dir_ / "out.bin";
  const fs::path cpp = dir_ / "out.cpp";
  const std::string arguments =
      Quoted(kUnitDir / "unit1.form") + " --stream " + Quoted(stream) + " --cpp " + Quoted(cpp);
  struct Case {
    const char* name;
    rlim_t limit;
  };
  // The stream takes 49,887 bytes, its C++ registration several times that.
  for (const Case& c : {Case{"nothing fits", 0}, Case{"the stream fits, the C++ does not", 60000}}) {
    SCOPED_TRACE(c.name);
    WriteText(stream, "older");
    std::string errors;
    EXPECT_EQ(Run(arguments, {&errors, "/dev/null", c.limit}), 1);
    EXPECT_NE(errors.find("cannot write '"), std::string::npos) << errors;
    EXPECT_NE(errors.find("File too large"), std::string::npos) << errors;
    EXPECT_EQ(Entries(), Names{});
  }
}

// The temporary file is formc's own: a name that exists beside the target,
// a symbolic link too, is never written through, and a link at the target
// is replaced, not followed.
TEST_F(FormcProgram, WritesNothingThroughSymbolicLinks) {
  WriteText(dir_ / "victim", "keep");
  fs::create_symlink(dir_ / "victim", dir_ / "out.bin.tmp");
  fs::create_symlink(dir_ / "victim", dir_ / "out.cpp");
  ASSERT_EQ(Run(Quoted(kUnitDir / "unit1.form") + " --stream " + Quoted(dir_ / "out.bin") + " --cpp " +
                Quoted(dir_ / "out.cpp")),
            0);
  EXPECT_EQ(ReadText(dir_ / "victim"), "keep");
  EXPECT_TRUE(ReadBytes(dir_ / "out.bin") == ReadBytes(FORM_STREAM_PATH));
  EXPECT_FALSE(fs::is_symlink(dir_ / "out.cpp"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "out.bin.tmp"));
  EXPECT_EQ(Entries(), (Names{"out.bin", "out.bin.tmp", "out.cpp", "victim"}));
}

// A file name holds any byte; the generated C++ names the file in a comment
// that neither a newline nor a final backslash can end early or splice.
TEST_F(FormcProgram, NamesAnyFormFileSafelyInTheGeneratedCpp) {
  const fs::path form = dir_ / "new\nline\\";
  WriteText(form, "object A: TA\nend\n");
  ASSERT_EQ(Run(Quoted(form) + " --cpp " + Quoted(dir_ / "out.cpp")), 0);
  const std::string source = ReadText(dir_ / "out.cpp");
  const std::string first_lines = source.substr(0, source.find("#include"));
  EXPECT_EQ(first_lines, "// Generated by formc from \"new\\012line\\\\\": edit that file, not this one.\n");
}

TEST_F(FormcProgram, RefusesBadArgumentsInputsAndOutputs) {
  const fs::path form = kUnitDir / "unit1.form";
  const fs::path stream = dir_ / "out.bin";
  fs::create_directory(dir_ / "outdir");
  std::ofstream(dir_ / "huge.form").close();
  fs::resize_file(dir_ / "huge.form", formc::kMaxFormText + 1);  // sparse: no disk taken
  struct Case {
    const char* name;
    std::string arguments;
    std::string fragment;
  };
  const Case cases[] = {
      {"no arguments", "", "usage"},
      {"no output", Quoted(form), "usage"},
      {"option without its value", Quoted(form) + " --stream", "--stream needs a value"},
      {"unknown option", Quoted(form) + " --fast --stream " + Quoted(stream), "unexpected argument '--fast'"},
      {"missing input", Quoted(dir_ / "none.form") + " --stream " + Quoted(stream),
       "cannot read the form description '" + (dir_ / "none.form").string() + "': No such file or directory"},
      {"input that is a folder", Quoted(dir_) + " --stream " + Quoted(stream),
       "cannot read the form description '" + dir_.string() + "': it is a folder, not a plain file"},
      {"input that is a device", "/dev/zero --stream " + Quoted(stream),
       "cannot read the form description '/dev/zero': it is a device, not a plain file"},
      {"input over the size limit", Quoted(dir_ / "huge.form") + " --stream " + Quoted(stream),
       "it has 268435457 bytes, more than the 268435456 allowed"},
      {"output that is a folder", Quoted(form) + " --stream " + Quoted(dir_ / "outdir"),
       "cannot write '" + (dir_ / "outdir").string() + "': it is a folder, not a plain file"},
      {"output that names a folder", Quoted(form) + " --stream " + Quoted(dir_ / "out3/"),
       "cannot write '" + (dir_ / "out3/").string() + "': it names a folder, not a file"},
      {"output that is a device", Quoted(form) + " --stream /dev/full", "'/dev/full': it is a device"},
      {"output in a missing folder", Quoted(form) + " --stream " + Quoted(dir_ / "none" / "out.bin"),
       "cannot create a file in '" + (dir_ / "none").string() + "': No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string errors;
    EXPECT_EQ(Run(c.arguments, &errors), 1);
    EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
    // Nothing made, nothing taken away.
    EXPECT_EQ(Entries(), (Names{"huge.form", "outdir"}));
    EXPECT_TRUE(fs::is_directory(dir_ / "outdir"));
  }
}

// The stored form as a file, or inside a program file among other bytes
// (and after a false start), dumps to text that compiles to its bytes.
TEST_F(FormcProgram, DumpsAStoredFormOrAProgramFileToText) {
  const Bytes form = ReadBytes(FORM_STREAM_PATH);
  Bytes program = {'M', 'Z'};
  program.insert(program.end(), 200, 0x90);
  for (const char c : std::string("TPF0\x05")) program.push_back(static_cast<std::uint8_t>(c));  // a false start
  const std::size_t form_at = program.size();
  program.insert(program.end(), form.begin(), form.end());
  program.insert(program.end(), 300, 0);
  WriteBytes(dir_ / "program.exe", program);
  ASSERT_EQ(form_at, 207u);

  // To standard output, and to a file.
  ASSERT_EQ(Run("dump " + Quoted(FORM_STREAM_PATH), {nullptr, dir_ / "stdout.form"}), 0);
  ASSERT_EQ(Run("dump " + Quoted(dir_ / "program.exe") + " -o " + Quoted(dir_ / "program.form")), 0);
  EXPECT_EQ(ReadText(dir_ / "stdout.form"), ReadText(dir_ / "program.form"));
  for (const char* text : {"stdout.form", "program.form"}) {
    SCOPED_TRACE(text);
    const fs::path stream = dir_ / (std::string(text) + ".bin");
    ASSERT_EQ(Run(Quoted(dir_ / text) + " --stream " + Quoted(stream)), 0);
    EXPECT_TRUE(ReadBytes(stream) == form);
  }
}

TEST_F(FormcProgram, DumpRefusesBadInputWithTheFaultsOffset) {
  const Bytes form = ReadBytes(FORM_STREAM_PATH);
  struct Case {
    const char* name;
    Bytes bytes;
    std::string fragment;
  };
  Bytes trailing = form;
  trailing.push_back('x');
  Bytes cut = form;
  cut.resize(1000);
  Bytes corrupt = form;
  corrupt[form.size() - 5] = 0x15;  // the tag of the last value, mLogger's TabOrder
  Bytes no_form = {'M', 'Z'};
  no_form.insert(no_form.end(), 100, 0);
  Bytes false_start = no_form;
  for (const char c : std::string("TPF0\x02TA")) false_start.push_back(static_cast<std::uint8_t>(c));
  const Case cases[] = {
      {"empty file", {}, "in.bin: an empty file: a stored form starts with \"TPF0\", a program file with \"MZ\""},
      {"neither kind", {'h', 'i'}, "in.bin: not a stored form"},
      {"truncated stream", cut, "in.bin: a broken stored form, byte 257: binary length 49210 points past the end"},
      {"corrupted stream", corrupt, "in.bin: a broken stored form, byte 49882: unknown value tag 0x15"},
      {"bytes after the root object", trailing, "byte 49887: 1 bytes follow the end of the root object"},
      {"program file without a stored form", no_form, "in.bin: the program file carries no stored form: no \"TPF0\""},
      {"program file with a false start only", false_start,
       "in.bin: the program file carries no stored form (the \"TPF0\" at byte 102 starts none: byte 109: the stream "
       "ends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir_ / "in.bin", c.bytes);
    std::string errors;
    EXPECT_EQ(Run("dump " + Quoted(dir_ / "in.bin") + " -o " + Quoted(dir_ / "out.form"), &errors), 1);
    EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
    EXPECT_EQ(Entries(), Names{"in.bin"});
  }
  struct FileCase {
    const char* name;
    std::string arguments;
    std::string fragment;
  };
  const FileCase file_cases[] = {
      {"folder", "dump " + Quoted(dir_), "cannot read the stored form '" + dir_.string() + "': it is a folder"},
      {"device", "dump /dev/zero", "cannot read the stored form '/dev/zero': it is a device"},
      {"no file", "dump", "usage"},
      {"compile option", "dump " + Quoted(FORM_STREAM_PATH) + " --stream x", "unexpected argument '--stream'"},
      {"output that is a folder", "dump " + Quoted(FORM_STREAM_PATH) + " -o " + Quoted(dir_), "it is a folder"},
  };
  for (const FileCase& c : file_cases) {
    SCOPED_TRACE(c.name);
    std::string errors;
    EXPECT_EQ(Run(c.arguments, &errors), 1);
    EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
    EXPECT_EQ(Entries(), Names{"in.bin"});
  }
  // A full disk under the standard output fails the run too.
  std::string errors;
  EXPECT_EQ(Run("dump " + Quoted(FORM_STREAM_PATH), {&errors, "/dev/full"}), 1);
  EXPECT_NE(errors.find("cannot write the standard output"), std::string::npos) << errors;
}

}  // namespace
