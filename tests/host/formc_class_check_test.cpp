// formc's checks against the classes: the library's, which formc knows, and
// the program's form class, which the C++ it writes checks where the class
// is declared.

#include <gtest/gtest.h>

#include <string>

#include "gui/core/class_info.h"
#include "gui/core/controls.h"
#include "gui/core/form.h"
#include "tools/formc/class_check.h"
#include "tools/formc/cpp_emitter.h"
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
      {"Btn: TButton", "Btn: TFrobButton", "t.form:5:10: unknown class 'TFrobButton' (the library has "},
      {"    Caption = 'Go'", "    Colour = 5", "t.form:6:5: TButton has no property 'Colour'"},
      {"  Caption = 'Main'", "  Caption = 5",
       "t.form:2:13: property 'Caption' of 'Main': expected a string, found integer"},
      {"ActiveControl = Btn", "ActiveControl = Bt",
       "t.form:3:19: property 'ActiveControl' of 'Main': no component named 'Bt'"},
      {"ActiveControl = Btn", "ActiveControl = btn",
       "t.form:3:19: property 'ActiveControl' of 'Main': no component named 'btn'"},
      {"Note: TLabel", "Btn: TLabel", "t.form:9:10: a second component named 'Btn'"},
      {"Note: TLabel", "Main: TLabel", "t.form:9:10: a second component named 'Main'"},
      {"    OnClick = BtnClick\n", "    object Inner: TLabel\n    end\n",
       "t.form:7:12: controls inside 'Btn' are not supported"},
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

// An unknown class is answered with every class a form may hold, as the
// class registry has them, and with no other.
TEST(FormcClassCheck, NamesTheRegisteredControlsForAnUnknownClass) {
  const std::string message = Check(Replaced(kForm, "Btn: TButton", "Btn: TFrobButton"));
  const std::size_t list = message.find("(the library has ");
  ASSERT_NE(list, std::string::npos) << message;
  const std::string named = ", " + message.substr(list + 17, message.size() - list - 18) + ",";
  int placeable = 0;
  for (const gui::ClassInfo* type : gui::RegisteredClasses()) {
    const bool held = type->IsCreatable() && type->InheritsFrom(gui::TControl::StaticClass()) &&
                      !type->InheritsFrom(gui::TForm::StaticClass());
    placeable += held ? 1 : 0;
    const std::string name = ", " + std::string(type->Name()) + ",";
    EXPECT_EQ(named.find(name) != std::string::npos, held) << type->Name() << " in " << message;
  }
  EXPECT_GE(placeable, 3) << "the button, the label and the memo at least";
  EXPECT_EQ(message.back(), ')');
}

// Enough children to grow the lookup by name several times: each found by
// its exact name, a second of a name refused wherever it comes.
TEST(FormcClassCheck, FindsEachOfManyComponentsByItsExactName) {
  auto form = [](const std::string& active, const std::string& last) {
    std::string text = "object Main: TMainForm\n  ActiveControl = " + active + "\n";
    for (int i = 0; i < 100; ++i) text += "  object B" + std::to_string(i) + ": TButton\n  end\n";
    return text + "  object " + last + ": TLabel\n  end\nend\n";
  };
  struct Case {
    std::string active, last, message;
  };
  const Case cases[] = {
      {"B63", "Note", ""},
      {"Note", "Note", "t.form:2:19: property 'ActiveControl' of 'Main': 'Note' is a TLabel, not a TWinControl"},
      {"b63", "Note", "t.form:2:19: property 'ActiveControl' of 'Main': no component named 'b63'"},
      {"B63", "B37", "t.form:203:10: a second component named 'B37'"},
      {"B63", "b37", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active + " " + c.last);
    EXPECT_EQ(Check(form(c.active, c.last)), c.message);
  }
}

// Each check stands at the form's line, its name at the form's column, as
// both compilers name a failed static_assert (GCC by its condition, clang
// by the keyword) and an undeclared class; the tables are made only once
// every check holds, so that each mistake is said once.
TEST(FormcFormClass, PutsEachNameOfTheFormAtItsPlaceAndTablesAfterTheChecks) {
  formc::ObjectPlaces places;
  const auto root = formc::ParseForm(kForm, "t.form", ".", &places);
  const std::string cpp = formc::EmitFormClass(root, places, "/a b/t?\?!.form");
  const std::string form = "\"/a b/t\\?\\?!.form\"";
  const std::string cases[] = {
      "using gui_form_class =\n#line 1 " + form + "\n             ::TMainForm;\n",
      "static_assert(\n#line 5 " + form +
          "\n         gui_form_field_0<gui_form_class>, \"TMainForm has no public "
          "field 'Btn' that holds a gui::TButton*",
      "#ifdef __clang__\n#line 7 " + form + "\n              static_assert(gui_form_handler_1<gui_form_class>",
      "static_assert(\n#line 4 " + form +
          "\n             gui_form_handler_0<gui_form_class>, \"TMainForm has no "
          "public handler 'FormCreate' of the signature its event calls: void FormCreate(gui::TObject* sender)\");\n",
      "static_assert(\n#line 9 " + form + "\n         gui_form_field_1<gui_form_class>",
      "template <class C> concept gui_form_handler_1 = !gui_form_checked<C> || (requires { &C::BtnClick; } && "
      "gui::publish::HandlerFor<decltype(&C::BtnClick), gui::HandlerSignature::Notify>);\n",
      "gui::publish::Field<&C::Note>(\"Note\"),\n",
      "gui::publish::Method<&C::BtnClick>(\"BtnClick\"),\n",
      "const gui::ClassInfo& gui_form_class::StaticClass() { return gui_form_class_info<gui_form_class>(); }\n",
      "const gui::ClassRegistration kClassRegistration(gui_form_class::StaticClass());\n",
  };
  for (const std::string& lines : cases) EXPECT_NE(cpp.find(lines), std::string::npos) << lines << "\nin:\n" << cpp;
  // ActiveControl names a component, not a handler; a handler bound twice is checked once.
  EXPECT_EQ(cpp.find("HandlerFor<decltype(&C::Btn),"), std::string::npos);
  const auto bound_twice = Replaced(kForm, "    Caption = 'Go'\n", "    OnEnter = BtnClick\n");
  formc::ObjectPlaces twice_places;
  const std::string twice =
      formc::EmitFormClass(formc::ParseForm(bound_twice, "t.form", ".", &twice_places), twice_places, "t.form");
  EXPECT_EQ(twice.find("gui_form_handler_2"), std::string::npos) << twice;
  // No trigraph reaches the compiler from the form's path.
  EXPECT_EQ(cpp.find("??"), std::string::npos);
}

// A literal of the bytes as the compiler reads them back: visible text as it
// is, what would end the literal, make a trigraph, turn the text's direction
// or is no UTF-8 escaped.
TEST(FormcCppLiteral, KeepsVisibleTextAndEscapesTheRest) {
  struct Case {
    std::string bytes;
    std::string literal;
  };
  const Case cases[] = {
      {"caf\xC3\xA9 \xD0\xB4", "\"caf\xC3\xA9 \xD0\xB4\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"?\?!", "\"\\?\\?!\""},
      {std::string("\0"
                   "1\n",
                   3),
       "\"\\0001\\012\""},
      {"\xE2\x80\xAE", "\"\\342\\200\\256\""},  // U+202E, right-to-left override
      {"\xC3", "\"\\303\""},                    // a sequence cut short
  };
  for (const Case& c : cases) EXPECT_EQ(formc::CppLiteral(c.bytes), c.literal);
}

// A name C++ cannot take stops formc where the form gives it, when it makes
// C++ (a stored form alone may carry it).
TEST(FormcFormClass, StopsAtANameCppCannotTake) {
  struct Case {
    const char* from;
    const char* to;
    std::string message;
  };
  const Case cases[] = {
      {"Main: TMainForm", "Main: 'TMain Form'", "t.form:1:14: the class 'TMain Form' is not a C++ identifier"},
      {"Main: TMainForm", "Main: class", "t.form:1:14: the class 'class' is a C++ keyword"},
      {"object Btn: TButton", "object and: TButton", "t.form:5:10: the component 'and' is a C++ keyword"},
      {"object Btn: TButton", "object __LINE__: TButton", "t.form:5:10: the component '__LINE__' is reserved"},
      {"object Note: TLabel", "object _Note: TLabel", "t.form:9:10: the component '_Note' is reserved"},
      {"object Note: TLabel", "object a__b: TLabel", "t.form:9:10: the component 'a__b' is reserved"},
      {"object Note: TLabel", "object EOF: TLabel", "t.form:9:10: the component 'EOF' is a macro of the library's"},
      {"object Note: TLabel", "object GUI_DECLARE_CLASS: TLabel",
       "t.form:9:10: the component 'GUI_DECLARE_CLASS' is a macro"},
      {"OnClick = BtnClick", "OnClick = this", "t.form:7:15: the handler 'this' is a C++ keyword"},
      {"OnCreate = FormCreate", "OnCreate = WIN32", "t.form:4:14: the handler 'WIN32' is a macro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    formc::ObjectPlaces places;
    const auto root = formc::ParseForm(Replaced(kForm, c.from, c.to), "t.form", ".", &places);
    std::string message;
    try {
      formc::EmitFormClass(root, places, "t.form");
    } catch (const formc::ParseError& e) {
      message = e.what();
    }
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
  }
  // Names C++ takes as they are, a leading '_' and a small letter too.
  for (const char* name : {"_note", "Note_", "n0te", "Class", "line"}) {
    formc::ObjectPlaces places;
    const auto root =
        formc::ParseForm(Replaced(kForm, "object Note:", std::string("object ") + name + ":"), "t.form", ".", &places);
    EXPECT_NO_THROW(formc::EmitFormClass(root, places, "t.form")) << name;
  }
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
  const std::string cpp = formc::EmitFormClass(root, places, "t.form");
  const std::string expected[] = {
      "concept gui_form_handler_0 = !gui_form_checked<C> || (requires { &C::FormClose; } && "
      "gui::publish::HandlerFor<decltype(&C::FormClose), gui::HandlerSignature::Notify>);\n",
      "concept gui_form_handler_1 = !gui_form_checked<C> || (requires { &C::FormCloseQuery; } && "
      "gui::publish::HandlerFor<decltype(&C::FormCloseQuery), gui::HandlerSignature::CloseQuery>);\n",
      "gui_form_handler_1<gui_form_class>, \"TMainForm has no public handler 'FormCloseQuery' of the signature its "
      "event calls: void FormCloseQuery(gui::TObject* sender, bool& can_close)\");\n",
  };
  for (const std::string& lines : expected) EXPECT_NE(cpp.find(lines), std::string::npos) << lines << "\nin:\n" << cpp;
}

}  // namespace
