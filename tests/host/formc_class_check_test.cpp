// formc's checks against the classes: the library's, which formc knows, and
// the program's form class, which the C++ it writes checks where the class
// is declared.

#include <gtest/gtest.h>

#include <string>

#include "tools/formc/class_check.h"
#include "tools/formc/form_parser.h"
#include "tools/formc/member_checks.h"

namespace {

// A form of the program's own class with a button and a label.
const std::string kForm =
    "object Main: TMainForm\n"
    "  Caption = 'Main'\n"
    "  ActiveControl = Btn\n"
    "  OnCreate = FormCreate\n"
    "  object Btn: TButton\n"
    "    Caption = 'Go'\n"
    "    OnClick = BtnClick\n"
    "  end\n"
    "  object Note: TLabel\n"
    "    Caption = 'x'\n"
    "  end\n"
    "end\n";

std::string Check(const std::string& text) {
  formc::ObjectPlaces places;
  const auto root = formc::ParseForm(text, "t.form", ".", &places);
  try {
    formc::CheckLibraryClasses(root, places, "t.form");
  } catch (const formc::ParseError& e) {
    return e.what();
  }
  return "";
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

TEST(FormcClassCheck, AcceptsAFormOnTheLibrarysClassesWhateverItsOwnClassPublishes) { EXPECT_EQ(Check(kForm), ""); }

TEST(FormcClassCheck, StopsAtTheFirstFaultAgainstTheLibrarysClassesWithItsPlace) {
  struct Case {
    const char* from;
    const char* to;
    std::string message;
  };
  const Case cases[] = {
      {"Btn: TButton", "Btn: TFrobButton",
       "t.form:5:10: unknown class 'TFrobButton' (the library has TButton, TLabel, TMemo"},
      {"    Caption = 'Go'", "    Colour = 5", "t.form:6:5: TButton has no property 'Colour'"},
      {"  Caption = 'Main'", "  Caption = 5",
       "t.form:2:13: property 'Caption' of 'Main': expected a string, found integer"},
      {"ActiveControl = Btn", "ActiveControl = Bt",
       "t.form:3:19: property 'ActiveControl' of 'Main': no component named 'Bt'"},
      {"Note: TLabel", "Btn: TLabel", "t.form:9:10: a second component named 'Btn'"},
      {"Main: TMainForm", "Main: TButton",
       "t.form:1:8: a form's class is the program's own form class, not the library's TButton"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    // The list of classes goes on with those the test program adds.
    const std::string message = Check(Replaced(kForm, c.from, c.to));
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
  }
}

// Each check stands at the form's line, its name at the form's column, as
// both compilers name a failed static_assert (GCC by its condition, clang
// by the keyword) and an undeclared class.
TEST(FormcMemberChecks, PutEachNameOfTheFormAtItsPlace) {
  formc::ObjectPlaces places;
  const auto root = formc::ParseForm(kForm, "t.form", ".", &places);
  const std::string cpp = formc::EmitMemberChecks(root, places, "/a b/t.form");
  struct Case {
    std::string lines;
  };
  const Case cases[] = {
      {"using gui_form_class =\n#line 1 \"/a b/t.form\"\n       TMainForm;\n"},
      {"static_assert(\n#line 5 \"/a b/t.form\"\n         gui_form_field_Btn<gui_form_class>, \"TMainForm has no "
       "public "
       "field 'Btn' that holds a gui::TButton*\");\n"},
      {"#ifdef __clang__\n#line 7 \"/a b/t.form\"\n              "
       "static_assert(gui_form_handler_BtnClick<gui_form_class>"},
      {"static_assert(\n#line 4 \"/a b/t.form\"\n             gui_form_handler_FormCreate<gui_form_class>"},
      {"static_assert(\n#line 9 \"/a b/t.form\"\n         gui_form_field_Note<gui_form_class>"},
      {"template <class C> concept gui_form_handler_BtnClick = requires(C& form, gui::TObject* sender) { "
       "form.BtnClick(sender); };\n"},
  };
  for (const Case& c : cases) EXPECT_NE(cpp.find(c.lines), std::string::npos) << c.lines << "\nin:\n" << cpp;
  // Compiled only after the class's header, where compile_form() asks for it.
  EXPECT_EQ(cpp.find("#ifdef GUI_FORM_CLASS_CHECKS\n"), cpp.find("#ifdef"));
  EXPECT_EQ(cpp.substr(cpp.size() - 7), "#endif\n");
  // ActiveControl names a component, not a handler.
  EXPECT_EQ(cpp.find("gui_form_handler_Btn<"), std::string::npos);
}

// OnCloseQuery's handler takes the sender and the answer; the library's
// check takes it, and the member check asks the class for that signature.
TEST(FormcMemberChecks, AskOnCloseQuerysHandlerForItsOwnSignature) {
  const std::string form =
      "object Main: TMainForm\n"
      "  OnClose = FormClose\n"
      "  OnCloseQuery = FormCloseQuery\n"
      "end\n";
  EXPECT_EQ(Check(form), "");
  formc::ObjectPlaces places;
  const auto root = formc::ParseForm(form, "t.form", ".", &places);
  const std::string cpp = formc::EmitMemberChecks(root, places, "t.form");
  const std::string expected[] = {
      "template <class C> concept gui_form_handler_close_query_FormCloseQuery = requires(C& form, gui::TObject* "
      "sender, bool& can_close) { form.FormCloseQuery(sender, can_close); };\n",
      "template <class C> concept gui_form_handler_FormClose = requires(C& form, gui::TObject* sender) { "
      "form.FormClose(sender); };\n",
      "gui_form_handler_close_query_FormCloseQuery<gui_form_class>, \"TMainForm has no public handler "
      "'FormCloseQuery': void FormCloseQuery(gui::TObject* sender, bool& can_close)\");\n",
  };
  for (const std::string& lines : expected) EXPECT_NE(cpp.find(lines), std::string::npos) << lines << "\nin:\n" << cpp;
}

}  // namespace
