// The form compiler: the description's syntax, its faults with their place,
// and the formc program's outputs.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "form_parser.h"
#include "gui/core/stream/stream_writer.h"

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

const fs::path kUnitDir = fs::path(SOURCE_DIR) / "app" / "unit1";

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
      "  Long = '" + std::string(300, 'x') + "'\n"
      "  Flags = [ biSystemMenu,biMinimize ]\n"
      "  NoFlags = []\n"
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
  const StoredObject expected{
      "TRoot",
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
    const char* fragment;
  };
  const std::string head = "object A: TA\n";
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
      {"bitmap without a file name", head + "  Icon.Data = bitmap\nend\n", "3:1", "expected '''"},
      {"text after the final end", head + "end\nobject B: TB\nend\n", "3:1", "unexpected text after the final 'end'"},
      {"stray character after the final end", head + "end\n;", "3:1", "unexpected text"},
      {"property set twice", head + "  Left = 1\n  Top = 2\n  Left = 3\nend\n", "4:3", "property 'Left' is set twice"},
      {"integer out of range", head + "  Left = 9223372036854775808\nend\n", "2:10", "integer out of range"},
      {"negative integer out of range", head + "  Left = -9223372036854775809\nend\n", "2:10",
       "integer out of range"},
      {"minus without digits", head + "  Left = -x\nend\n", "2:11", "expected digits"},
      {"missing '='", head + "  Left 1\nend\n", "2:8", "expected '='"},
      {"missing value", head + "  Left = )\nend\n", "2:10", "expected a value"},
      {"set not closed", head + "  F = [a, b\nend\n", "3:1", "expected ']'"},
      {"set with an empty member", head + "  F = [a,]\nend\n", "2:10", "expected a set member"},
      {"dot without a name", head + "  Icon. = 1\nend\n", "2:8", "expected a name after '.'"},
      {"name over 255 characters", head + "  " + std::string(256, 'n') + " = 1\nend\n", "2:3",
       "name longer than 255 characters"},
      {"dotted name over 255 characters", head + "  " + std::string(200, 'a') + "." + std::string(100, 'b') + " = 1\nend\n",
       "2:3", "name longer than 255 characters"},
      {"class name that would read as flags", "object A: " + std::string(240, 'T') + "\nend\n", "1:11",
       "class name longer than 239 characters"},
      {"objects nested too deep", Nested(34), "34:1", "objects nested deeper than 32"},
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
    }
  }
}

TEST(FormParser, RefusesAPictureOverItsLimit) {
  const fs::path dir = fs::temp_directory_path() / ("formc_test_picture_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "huge.bmp").close();
  fs::resize_file(dir / "huge.bmp", (std::uintmax_t{64} << 20) + 1);  // sparse: no disk taken
  std::ofstream(dir / "limit.bmp").close();
  fs::resize_file(dir / "limit.bmp", std::uintmax_t{64} << 20);
  const std::string head = "object A: TA\n  Icon.Data = bitmap ";
  try {
    formc::ParseForm(head + "'huge.bmp'\nend\n", "t.form", dir);
    ADD_FAILURE() << "parsed without complaint";
  } catch (const formc::ParseError& e) {
    EXPECT_STREQ(e.what(), "t.form:2:15: picture larger than 64 MiB");
  }
  const StoredObject root = formc::ParseForm(head + "'limit.bmp'\nend\n", "t.form", dir);
  const Bytes& data = root.properties.at(0).value.bytes;
  ASSERT_EQ(data.size(), (std::size_t{64} << 20) + 4);
  EXPECT_EQ(data[3], 4);  // 64 MiB is 0x04000000
  fs::remove_all(dir);
}

TEST(FormParser, AcceptsNestingUpToItsLimit) { EXPECT_NO_THROW(formc::ParseForm(Nested(33), "t.form", kUnitDir)); }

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

  // Runs formc with `arguments`; returns its exit status, its error output in `errors`.
  int Run(const std::string& arguments, std::string* errors = nullptr) {
    const fs::path err = dir_ / "stderr.txt";
    const std::string command = std::string("'") + FORMC_PATH + "' " + arguments + " 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    if (errors != nullptr) *errors = ReadText(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Quoted(const fs::path& path) const { return "'" + path.string() + "'"; }

  fs::path dir_;
};

TEST_F(FormcProgram, WritesTheProgramsStoredFormAndItsRegistration) {
  const fs::path stream = dir_ / "out.bin";
  const fs::path cpp = dir_ / "out.cpp";
  ASSERT_EQ(Run(Quoted(kUnitDir / "unit1.form") + " --stream " + Quoted(stream) + " --cpp " + Quoted(cpp)), 0);
  EXPECT_TRUE(ReadBytes(stream) == ReadBytes(FORM_STREAM_PATH));
  const std::string source = ReadText(cpp);
  EXPECT_NE(source.find("kStoredForm[49887]"), std::string::npos);
  EXPECT_NE(source.find("gui::LazarusResources().Add(\"TFormMain\", \"FORMDATA\", kStoredForm)"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "out.bin.tmp"));
  EXPECT_FALSE(fs::exists(dir_ / "out.cpp.tmp"));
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
  EXPECT_NE(Run(Quoted(form) + " --stream " + Quoted(stream) + " --cpp " + Quoted(cpp), &errors), 0);
  EXPECT_NE(errors.find("bad.form:3:3: property 'Left' is set twice"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(stream));
  EXPECT_FALSE(fs::exists(cpp));
  EXPECT_FALSE(fs::exists(dir_ / "out.bin.tmp"));
}

TEST_F(FormcProgram, FailsOnBadArguments) {
  const fs::path form = kUnitDir / "unit1.form";
  const fs::path stream = dir_ / "out.bin";
  struct Case {
    const char* name;
    std::string arguments;
    const char* fragment;
  };
  const Case cases[] = {
      {"no arguments", "", "usage"},
      {"no output", Quoted(form), "usage"},
      {"option without its value", Quoted(form) + " --stream", "--stream needs a value"},
      {"unknown option", Quoted(form) + " --fast --stream " + Quoted(stream), "unexpected argument '--fast'"},
      {"missing input", Quoted(dir_ / "none.form") + " --stream " + Quoted(stream), "cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string errors;
    EXPECT_NE(Run(c.arguments, &errors), 0);
    EXPECT_NE(errors.find(c.fragment), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(stream));
  }
}

}  // namespace
