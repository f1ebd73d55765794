// The build's form check: the program's form description with one fault
// added fails with the description's file, line and column and the fault.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/host/formc_fixtures.h"

namespace {

namespace fs = std::filesystem;
using formc_fixtures::ShellWord;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy of app/unit1 and its picture in a folder of its own, edited.
class FormCheck : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("form_check_test_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "unit1");
    fs::create_directories(dir_ / "resources");
    fs::copy_file(fs::path(SOURCE_DIR) / "app/resources/robot.bmp", dir_ / "resources/robot.bmp");
    original_ = ReadText(fs::path(SOURCE_DIR) / "app/unit1/unit1.form");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the checker on the form with `from` replaced by `to`; returns its status.
  int Check(const std::string& from, const std::string& to, std::string& errors) {
    std::string text = original_;
    if (!from.empty()) {
      const std::size_t at = text.find(from);
      if (at == std::string::npos) throw std::logic_error("no '" + from + "' in unit1.form");
      text.replace(at, from.size(), to);
    }
    std::ofstream(Form(), std::ios::binary) << text;
    const fs::path err = dir_ / "errors.txt";
    const std::string command =
        ShellWord(FORM_CHECK_PATH) + " " + ShellWord(Form().string()) + " 2>" + ShellWord(err.string());
    const int status = std::system(command.c_str());
    errors = ReadText(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // "file:line:column: " of the first `token` in the edited text.
  std::string PlaceOf(const std::string& from, const std::string& to, const std::string& token) const {
    std::string text = original_;
    text.replace(text.find(from), from.size(), to);
    const std::size_t at = text.find(token);
    const std::size_t line_start = text.rfind('\n', at) + 1;
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    return Form().string() + ":" + std::to_string(line) + ":" + std::to_string(at - line_start + 1) + ": ";
  }

  fs::path Form() const { return dir_ / "unit1/unit1.form"; }

  fs::path dir_;
  std::string original_;
};

TEST_F(FormCheck, TheProgramsFormPasses) {
  std::string errors;
  EXPECT_EQ(Check("", "", errors), 0) << errors;
  EXPECT_EQ(errors, "");
}

TEST_F(FormCheck, AFaultIsShownAtItsPlaceInTheDescription) {
  struct Case {
    const char* name;
    std::string from, to;  // the edit
    std::string token;     // where the fault is: the first occurrence after the edit
    std::string fault;
  };
  const Case cases[] = {
      {"a misspelt property of a control", "    Caption = 'TEST THIS'", "    Captoin = 'TEST THIS'", "Captoin",
       "TButton has no property 'Captoin'"},
      {"a misspelt property of the form", "  ClientWidth = 450", "  ClientWidht = 450", "ClientWidht",
       "TFormMain has no property 'ClientWidht'"},
      {"a handler that does not exist", "OnClick = BtnTestClick", "OnClick = BtnTestClik", "BtnTestClik",
       "property 'OnClick' of 'BtnTest': TFormMain has no published handler 'BtnTestClik'"},
      {"a form handler that does not exist", "OnCreate = FormCreate", "OnCreate = FormCreated", "FormCreated",
       "property 'OnCreate' of 'FormMain': TFormMain has no published handler 'FormCreated'"},
      {"a value out of range", "TabOrder = 1", "TabOrder = 70000", "70000",
       "property 'TabOrder' of 'mLogger': 70000 is out of range (0 to 32767)"},
      {"an unknown class", "object BtnTest: TButton", "object BtnTest: TButon", "BtnTest: TButon",
       "unknown class 'TButon'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string errors;
    EXPECT_EQ(Check(c.from, c.to, errors), 1);
    EXPECT_EQ(errors, PlaceOf(c.from, c.to, c.token) + c.fault + "\n");
  }
}

// The limits of a picture and of a stored form hold in the form check as in
// the compiler, shown at the place in the description.
TEST_F(FormCheck, ThePicturesAndTheStreamsLimitsAreShownAtTheirPlace) {
  const std::string icon = "  Icon.Data = bitmap '../resources/robot.bmp'";
  std::string many = icon + "\n";
  for (int i = 0; i < 400; ++i) many += "  P" + std::to_string(1000 + i) + " = bitmap '../resources/robot.bmp'\n";
  std::string errors;
  EXPECT_EQ(Check(icon + "\n", many, errors), 1);
  EXPECT_EQ(errors.rfind(Form().string() + ":", 0), 0u) << errors;
  EXPECT_NE(errors.find(": the stored form passes 16777216 bytes, the most a stored form may take, here ("),
            std::string::npos)
      << errors;

  // One byte after the pixels, the header's size counting it.
  const fs::path picture = dir_ / "resources/robot.bmp";
  std::string bytes = ReadText(picture) + '\0';
  bytes[2] = static_cast<char>(bytes.size() & 0xFF);
  bytes[3] = static_cast<char>((bytes.size() >> 8) & 0xFF);
  std::ofstream(picture, std::ios::binary) << bytes;
  EXPECT_EQ(Check("", "", errors), 1);
  EXPECT_EQ(errors, PlaceOf("", "", "bitmap '../resources/robot.bmp'") + "picture '" +
                        (dir_ / "unit1/../resources/robot.bmp").string() +
                        "' cannot be shown: BMP: 1 bytes follow the pixel data: a picture ends where its pixels do\n");
}

TEST_F(FormCheck, ADescriptionTheProgramWasNotBuiltFromIsRefused) {
  std::string errors;
  EXPECT_EQ(Check("Caption = 'TEST THIS'", "Caption = 'TEST THAT'", errors), 1);
  EXPECT_NE(errors.find("is not this description compiled"), std::string::npos) << errors;
}

}  // namespace
