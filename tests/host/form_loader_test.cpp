// Turning a stored form into live components, and refusing a stored form
// that does not fit the class it is loaded into.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/unit1/unit1.h"
#include "gui/core/class_builder.h"
#include "gui/core/error.h"
#include "gui/core/form_loader.h"
#include "gui/core/resources.h"
#include "gui/core/stream/stream_error.h"
#include "gui/core/stream/stream_reader.h"
#include "gui/core/stream/stream_writer.h"

namespace {

using gui::stream::ReadStream;
using gui::stream::StoredObject;
using gui::stream::StoredProperty;
using gui::stream::StreamError;
using gui::stream::Tag;
using gui::stream::Value;
using gui::stream::WriteStream;
using Bytes = std::vector<std::uint8_t>;

// Tests for gui::LoadForm and gui::LoadStoredForm, built around the real stored form read from
// FORM_STREAM_PATH. Passing cases load those bytes, or a tree that ReadStream parsed and a test
// edited and WriteStream wrote back, into a fresh TFormMain, then inspect the live components.
// Refusal cases pair each edit with a Locator and an exact message. The expected byte offset is
// always taken from the edited bytes read back, because an edit shifts every later offset. Further
// cases cover a 64-field form class and stored forms registered as resources at static
// initialization for LoadStoredForm.
Bytes RealStream() {
  std::ifstream in(FORM_STREAM_PATH, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " FORM_STREAM_PATH);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Parses the file again on each call, so every case edits its own tree and no edit carries into
// the next case.
StoredObject RealTree() { return ReadStream(RealStream()); }

// Searches only the direct children and returns the first exact, case-sensitive match. A
// misspelled name throws logic_error, so a broken test fails loudly instead of silently editing
// nothing.
StoredObject& Child(StoredObject& root, const std::string& name) {
  for (StoredObject& child : root.children) {
    if (child.name == name) return child;
  }
  throw std::logic_error("no stored child " + name);
}

// The const_cast only lets both overloads share one search. The non-const version never writes,
// and the result is bound back to const here.
const StoredObject& Child(const StoredObject& root, const std::string& name) {
  return Child(const_cast<StoredObject&>(root), name);
}

// The stored object of that name: the root or one of its children.
StoredObject& Object(StoredObject& root, const std::string& name) {
  // The root is checked before the children, so a child that shares the root's name cannot be
  // reached through this helper. Cases that add such a child locate it with children.back()
  // instead.
  return root.name == name ? root : Child(root, name);
}

// Same lookup as above for a const tree, sharing the non-const search through const_cast.
const StoredObject& Object(const StoredObject& root, const std::string& name) {
  return Object(const_cast<StoredObject&>(root), name);
}

// Returns the first property of that exact name and throws logic_error if there is none. Used both
// by edits and by locators working on the tree read back.
const StoredProperty& Property(const StoredObject& object, const std::string& name) {
  for (const StoredProperty& property : object.properties) {
    if (property.name == name) return property;
  }
  throw std::logic_error("no stored property " + name + " in " + object.name);
}

// Replaces the property's value, or adds the property at the end.
void Set(StoredObject& object, const std::string& name, Value value) {
  for (StoredProperty& property : object.properties) {
    if (property.name == name) {
      property.value = std::move(value);
      return;
    }
  }
  // An added property lands after all existing ones, so its offset in the rewritten stream comes
  // after theirs. AtProperty finds it by name, so that position does not matter to the locators.
  object.properties.push_back({name, std::move(value)});
}

// Looks only at the root's own properties and returns a reference to the stored bytes, so the icon
// edits change the tree in place.
Bytes& IconData(StoredObject& root) {
  for (StoredProperty& property : root.properties) {
    if (property.name == "Icon.Data") return property.value.bytes;
  }
  throw std::logic_error("no icon");
}

// Writes little-endian, with byte i taking bits 8i to 8i+7. For example, 49205 (0xC035) becomes 35
// C0 00 00. The caller must keep at+4 within the vector, since indexing is unchecked.
void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Keeps the payload and replaces only the stored tag. For example, Integer(-7) is written with the
// Int16 tag, which tests that the loader accepts every width the stream can carry.
Value WithTag(Value value, Tag tag) {
  value.tag = tag;
  return value;
}

// Every expected number here is the designed value in the real stream. A change to the stored form
// changes this test.
TEST(FormLoader, RealStoredFormGivesTheDesignedWindow) {
  TFormMain form;
  gui::LoadForm(form, RealStream());

  EXPECT_EQ(form.Name(), "FormMain");
  EXPECT_EQ(form.Caption(), "Win64 application test");
  EXPECT_EQ(form.ClientWidth(), 450);
  EXPECT_EQ(form.ClientHeight(), 300);
  EXPECT_EQ(form.Left(), 251);
  EXPECT_EQ(form.Top(), 111);
  EXPECT_EQ(form.BorderStyle(), gui::TFormBorderStyle::bsSingle);
  EXPECT_EQ(form.BorderIcons(),
            gui::BorderIconBit(gui::TBorderIcon::biSystemMenu) | gui::BorderIconBit(gui::TBorderIcon::biMinimize));
  EXPECT_EQ(form.Position(), gui::TPosition::poScreenCenter);
  EXPECT_EQ(form.HorzScrollBarPage(), 449);
  EXPECT_EQ(form.VertScrollBarPage(), 299);
  ASSERT_TRUE(form.Icon().has_value());
  EXPECT_EQ(form.Icon()->width, 128);
  EXPECT_EQ(form.Icon()->height, 128);
  EXPECT_EQ(form.Icon()->bgr.size(), 128u * 128u * 3u);

  // The children in stream order, owned by the form, and the fields on them.
  ASSERT_EQ(form.ComponentCount(), 3u);
  // Components are indexed in stream order, and each published field points at the very object the
  // form owns, not at a copy.
  EXPECT_EQ(&form.Component(0), form.LabelCopyright);
  EXPECT_EQ(&form.Component(1), form.BtnTest);
  EXPECT_EQ(&form.Component(2), form.mLogger);
  // Every loaded child must be owned by the form itself.
  for (std::size_t i = 0; i < form.ComponentCount(); ++i) EXPECT_EQ(form.Component(i).Owner(), &form);
  EXPECT_EQ(form.ActiveControl(), form.BtnTest);

  const gui::TLabel& label = *form.LabelCopyright;
  EXPECT_EQ(label.Name(), "LabelCopyright");
  // Comparing the four bounds as one vector reports all of them in a single failure message.
  EXPECT_EQ((std::vector{label.Left(), label.Top(), label.Width(), label.Height()}), (std::vector{8, 284, 436, 16}));
  EXPECT_FALSE(label.AutoSize());
  EXPECT_FALSE(label.ParentColor());
  EXPECT_EQ(label.Caption().size(), 51u);
  EXPECT_EQ(label.Caption().rfind("Copyright", 0), 0u) << label.Caption();

  const gui::TButton& button = *form.BtnTest;
  EXPECT_EQ(button.Name(), "BtnTest");
  EXPECT_EQ((std::vector{button.Left(), button.Top(), button.Width(), button.Height()}), (std::vector{8, 8, 432, 20}));
  EXPECT_EQ(button.Caption(), "TEST THIS");
  EXPECT_EQ(button.TabOrder(), 0);

  const gui::TMemo& memo = *form.mLogger;
  EXPECT_EQ(memo.Name(), "mLogger");
  EXPECT_EQ((std::vector{memo.Left(), memo.Top(), memo.Width(), memo.Height()}), (std::vector{8, 32, 432, 247}));
  EXPECT_TRUE(memo.ReadOnly());
  EXPECT_EQ(memo.ScrollBars(), gui::TScrollStyle::ssAutoBoth);
  EXPECT_FALSE(memo.WordWrap());
  EXPECT_EQ(memo.TabOrder(), 1);
  EXPECT_EQ(memo.Lines().Count(), 0u);
  EXPECT_EQ(memo.Caption(), "");
}

// Checks that handler names in the stream are bound to TFormMain's methods, by calling them and
// watching the memo.
TEST(FormLoader, HandlersAreBoundToTheFormsMethods) {
  TFormMain form;
  gui::LoadForm(form, RealStream());
  // Asserting first stops the test before an unbound handler is called.
  ASSERT_TRUE(form.BtnTest->OnClick);
  ASSERT_TRUE(form.OnCreate);
  ASSERT_TRUE(form.OnActivate);

  // OnCreate arms the banner, OnActivate writes it, OnClick logs a test line.
  form.DoCreate();
  form.OnActivate(&form);
  // Activation adds exactly three lines, and the banner is the first.
  ASSERT_EQ(form.mLogger->Lines().Count(), 3u);
  EXPECT_EQ(form.mLogger->Lines()[0], "Windows 64 application test / No.1");
  // A click appends one line at index 3. Only its fixed prefix is checked, since a time follows
  // it.
  form.BtnTest->OnClick(form.BtnTest);
  ASSERT_EQ(form.mLogger->Lines().Count(), 4u);
  EXPECT_EQ(form.mLogger->Lines()[3].rfind("TEST completed at ", 0), 0u);
}

// Other stored forms of the same window that load: every integer width, both
// string forms, references and handlers set to nil.
TEST(FormLoader, AcceptsEveryStoredFormOfAValue) {
  // edit changes the parsed tree before it is rewritten, and check inspects the form that loaded
  // it. A case has no expected error.
  struct Case {
    const char* name;
    std::function<void(StoredObject&)> edit;
    std::function<void(const TFormMain&)> check;
  };
  const Case cases[] = {
      {"Left as int16", [](StoredObject& r) { Set(r, "Left", WithTag(Value::Integer(-7), Tag::Int16)); },
       [](const TFormMain& f) { EXPECT_EQ(f.Left(), -7); }},
      {"Left as int32", [](StoredObject& r) { Set(r, "Left", WithTag(Value::Integer(251), Tag::Int32)); },
       [](const TFormMain& f) { EXPECT_EQ(f.Left(), 251); }},
      {"Width as int64",
       [](StoredObject& r) { Set(Child(r, "BtnTest"), "Width", WithTag(Value::Integer(32767), Tag::Int64)); },
       [](const TFormMain& f) { EXPECT_EQ(f.BtnTest->Width(), 32767); }},
      {"Caption as long string", [](StoredObject& r) { Set(r, "Caption", Value::Text(std::string(300, 'c'))); },
       [](const TFormMain& f) { EXPECT_EQ(f.Caption(), std::string(300, 'c')); }},
      {"Caption as utf8 string",
       [](StoredObject& r) { Set(r, "Caption", WithTag(Value::Text("gr\xC3\xBC\xC3\x9F"), Tag::Utf8String)); },
       [](const TFormMain& f) { EXPECT_EQ(f.Caption(), "gr\xC3\xBC\xC3\x9F"); }},
      {"empty Caption", [](StoredObject& r) { Set(Child(r, "BtnTest"), "Caption", Value::Text("")); },
       [](const TFormMain& f) { EXPECT_EQ(f.BtnTest->Caption(), ""); }},
      {"ActiveControl nil", [](StoredObject& r) { Set(r, "ActiveControl", Value::NilValue()); },
       [](const TFormMain& f) { EXPECT_EQ(f.ActiveControl(), nullptr); }},
      {"ActiveControl the memo", [](StoredObject& r) { Set(r, "ActiveControl", Value::Identifier("mLogger")); },
       [](const TFormMain& f) { EXPECT_EQ(f.ActiveControl(), f.mLogger); }},
      {"OnClick nil", [](StoredObject& r) { Set(Child(r, "BtnTest"), "OnClick", Value::NilValue()); },
       [](const TFormMain& f) { EXPECT_FALSE(f.BtnTest->OnClick); }},
      {"empty BorderIcons", [](StoredObject& r) { Set(r, "BorderIcons", Value::Set({})); },
       [](const TFormMain& f) { EXPECT_EQ(f.BorderIcons(), 0u); }},
      {"no Icon.Data",
       [](StoredObject& r) {
         // Removes every Icon.Data property, so the form keeps no icon at all rather than an empty
         // one.
         std::erase_if(r.properties, [](const StoredProperty& p) { return p.name == "Icon.Data"; });
       },
       [](const TFormMain& f) { EXPECT_FALSE(f.Icon().has_value()); }},
      {"children in another order", [](StoredObject& r) { std::swap(r.children[0], r.children[2]); },
       [](const TFormMain& f) {
         // After children 0 and 2 are swapped, component order follows the stream, while each
         // field still gets its own component.
         EXPECT_EQ(&f.Component(0), f.mLogger);
         EXPECT_EQ(&f.Component(2), f.LabelCopyright);
       }},
  };
  // Each case starts from a fresh RealTree, so the edits never stack.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoredObject tree = RealTree();
    c.edit(tree);
    TFormMain form;
    try {
      gui::LoadForm(form, WriteStream(tree));
    } catch (const StreamError& e) {
      // A StreamError here means an accepted form was refused. The check is skipped because the
      // form may be half loaded. Other exception types escape and end the test.
      ADD_FAILURE() << e.what();
      continue;
    }
    c.check(form);
  }
}

// Where a fault is, in the edited tree as read back from its bytes.
using Locator = std::function<std::size_t(const StoredObject&)>;

// The offset of the object's header, where a class or placement fault is reported.
Locator AtObject(std::string name) {
  return [name](const StoredObject& r) { return Object(r, name).offset; };
}
// The offset where the property entry starts, used when the property name itself is refused.
Locator AtProperty(std::string object, std::string property) {
  return [object, property](const StoredObject& r) { return Property(Object(r, object), property).offset; };
}
// The offset of the property's value, used when the name is known but the value is wrong.
Locator AtValue(std::string object, std::string property) {
  return [object, property](const StoredObject& r) { return Property(Object(r, object), property).value.offset; };
}

// One refusal case: an edit of the parsed tree, where the loader must report the fault, and the
// exact message it must give.
struct Fault {
  const char* name;
  std::function<void(StoredObject&)> edit;
  Locator where;
  std::string fault;  // the message, without the stream's name and byte
};

// Each edit leaves a stream that ReadStream can still parse, so the refusal must come from
// checking the tree against the form classes, not from the reader.
std::vector<Fault> SemanticFaults() {
  // Captures by value, so each returned edit keeps its own copies of the names and value after
  // this function returns.
  auto set = [](std::string object, std::string property, Value value) {
    return [=](StoredObject& r) { Set(Object(r, object), property, value); };
  };
  // The icon data starts with a 4-byte little-endian byte count, and a BMP follows at offset 4.
  // The real icon is 54 header bytes plus 128 × 128 × 3 pixel bytes, which is 49206. Flipping bit
  // 0 of the count's low byte turns 49206 into 49207. The BMP offsets used below, 2, 18 and 28,
  // are the standard file size, width and bit count fields.
  auto icon = [](std::function<void(Bytes&)> change) { return [change](StoredObject& r) { change(IconData(r)); }; };
  // A TLabel named Label2 with one property and no children. It is copied into the tree by the
  // edits that capture it.
  const StoredObject extra_label{"TLabel", "Label2", {{"Caption", Value::Text("x")}}, {}};
  // The expected ranges are 0 to 32767 for sizes, tab order and scroll page, and -32768 to 32767
  // for positions. The absurd-icon figure is width × 3 rounded up to a multiple of 4 (6442450944),
  // times 128 rows, plus 54 header bytes, which gives 824633720886.
  return {
      // Classes
      {"unknown class", [](StoredObject& r) { Child(r, "BtnTest").class_name = "TCheckBox"; }, AtObject("BtnTest"),
       "unknown class 'TCheckBox'"},
      {"a form as a child", [](StoredObject& r) { Child(r, "BtnTest").class_name = "TFormMain"; }, AtObject("BtnTest"),
       "a TFormMain cannot be placed on a form"},
      {"TControl as a child", [](StoredObject& r) { Child(r, "BtnTest").class_name = "TControl"; }, AtObject("BtnTest"),
       "unknown class 'TControl'"},
      {"root of another class", [](StoredObject& r) { r.class_name = "TForm"; }, AtObject("FormMain"),
       "the stored form is a TForm, not a TFormMain"},
      {"root a button", [](StoredObject& r) { r.class_name = "TButton"; }, AtObject("FormMain"),
       "the stored form is a TButton, not a TFormMain"},
      // Properties
      {"unknown property of a control", set("BtnTest", "Visible", Value::Boolean(true)),
       AtProperty("BtnTest", "Visible"), "TButton has no property 'Visible'"},
      {"unknown property of the form", set("FormMain", "Color", Value::Identifier("clRed")),
       AtProperty("FormMain", "Color"), "TFormMain has no property 'Color'"},
      {"label property on a button", set("BtnTest", "AutoSize", Value::Boolean(false)),
       AtProperty("BtnTest", "AutoSize"), "TButton has no property 'AutoSize'"},
      {"string for Left", set("BtnTest", "Left", Value::Text("8")), AtValue("BtnTest", "Left"),
       "property 'Left' of 'BtnTest': expected an integer, found string"},
      {"currency for Top", set("BtnTest", "Top", WithTag(Value::Integer(8), Tag::Currency)), AtValue("BtnTest", "Top"),
       "property 'Top' of 'BtnTest': expected an integer, found currency"},
      {"integer for Caption", set("FormMain", "Caption", Value::Integer(5)), AtValue("FormMain", "Caption"),
       "property 'Caption' of 'FormMain': expected a string, found integer"},
      {"identifier for Caption", set("LabelCopyright", "Caption", Value::Identifier("Copyright")),
       AtValue("LabelCopyright", "Caption"),
       "property 'Caption' of 'LabelCopyright': expected a string, found identifier"},
      {"integer for AutoSize", set("LabelCopyright", "AutoSize", Value::Integer(0)),
       AtValue("LabelCopyright", "AutoSize"),
       "property 'AutoSize' of 'LabelCopyright': expected True or False, found integer"},
      {"string for ReadOnly", set("mLogger", "ReadOnly", Value::Text("True")), AtValue("mLogger", "ReadOnly"),
       "property 'ReadOnly' of 'mLogger': expected True or False, found string"},
      {"string for ScrollBars", set("mLogger", "ScrollBars", Value::Text("ssAutoBoth")),
       AtValue("mLogger", "ScrollBars"), "property 'ScrollBars' of 'mLogger': expected an identifier, found string"},
      {"identifier for BorderIcons", set("FormMain", "BorderIcons", Value::Identifier("biSystemMenu")),
       AtValue("FormMain", "BorderIcons"), "property 'BorderIcons' of 'FormMain': expected a set, found identifier"},
      {"string for Icon.Data", set("FormMain", "Icon.Data", Value::Text("robot.bmp")), AtValue("FormMain", "Icon.Data"),
       "property 'Icon.Data' of 'FormMain': expected binary data, found string"},
      {"integer for ActiveControl", set("FormMain", "ActiveControl", Value::Integer(1)),
       AtValue("FormMain", "ActiveControl"),
       "property 'ActiveControl' of 'FormMain': expected a component name, found integer"},
      {"string for OnClick", set("BtnTest", "OnClick", Value::Text("BtnTestClick")), AtValue("BtnTest", "OnClick"),
       "property 'OnClick' of 'BtnTest': expected a handler name, found string"},
      {"negative Width", set("BtnTest", "Width", Value::Integer(-1)), AtValue("BtnTest", "Width"),
       "property 'Width' of 'BtnTest': -1 is out of range (0 to 32767)"},
      {"TabOrder 70000", set("mLogger", "TabOrder", Value::Integer(70000)), AtValue("mLogger", "TabOrder"),
       "property 'TabOrder' of 'mLogger': 70000 is out of range (0 to 32767)"},
      {"Left beyond 16 bits", set("FormMain", "Left", Value::Integer(40000)), AtValue("FormMain", "Left"),
       "property 'Left' of 'FormMain': 40000 is out of range (-32768 to 32767)"},
      // Must not wrap to 251 when narrowed.
      {"Left beyond 32 bits", set("FormMain", "Left", Value::Integer((std::int64_t{1} << 32) + 251)),
       AtValue("FormMain", "Left"), "property 'Left' of 'FormMain': 4294967547 is out of range (-32768 to 32767)"},
      {"negative ClientHeight", set("FormMain", "ClientHeight", Value::Integer(-300)),
       AtValue("FormMain", "ClientHeight"), "property 'ClientHeight' of 'FormMain': -300 is out of range (0 to 32767)"},
      {"scroll page too large", set("FormMain", "VertScrollBar.Page", Value::Integer(32768)),
       AtValue("FormMain", "VertScrollBar.Page"),
       "property 'VertScrollBar.Page' of 'FormMain': 32768 is out of range (0 to 32767)"},
      {"unknown enumeration value", set("FormMain", "BorderStyle", Value::Identifier("bsFancy")),
       AtValue("FormMain", "BorderStyle"),
       "property 'BorderStyle' of 'FormMain': unknown value 'bsFancy' (expected one of bsNone, bsSingle, "
       "bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)"},
      {"unknown scroll style", set("mLogger", "ScrollBars", Value::Identifier("ssDiagonal")),
       AtValue("mLogger", "ScrollBars"),
       "property 'ScrollBars' of 'mLogger': unknown value 'ssDiagonal' (expected one of ssNone, ssHorizontal, "
       "ssVertical, ssBoth, ssAutoHorizontal, ssAutoVertical, ssAutoBoth)"},
      {"unknown set member", set("FormMain", "BorderIcons", Value::Set({"biSystemMenu", "biClose"})),
       AtValue("FormMain", "BorderIcons"),
       "property 'BorderIcons' of 'FormMain': unknown value 'biClose' (expected one of biSystemMenu, biMinimize, "
       "biMaximize, biHelp)"},
      // References and handlers
      {"ActiveControl naming nothing", set("FormMain", "ActiveControl", Value::Identifier("BtnGone")),
       AtValue("FormMain", "ActiveControl"), "property 'ActiveControl' of 'FormMain': no component named 'BtnGone'"},
      {"ActiveControl naming the button in other letters",
       set("FormMain", "ActiveControl", Value::Identifier("btnTest")), AtValue("FormMain", "ActiveControl"),
       "property 'ActiveControl' of 'FormMain': no component named 'btnTest'"},
      {"ActiveControl naming the label", set("FormMain", "ActiveControl", Value::Identifier("LabelCopyright")),
       AtValue("FormMain", "ActiveControl"),
       "property 'ActiveControl' of 'FormMain': 'LabelCopyright' is a TLabel, not a TWinControl"},
      {"ActiveControl naming the form", set("FormMain", "ActiveControl", Value::Identifier("FormMain")),
       AtValue("FormMain", "ActiveControl"),
       "property 'ActiveControl' of 'FormMain': a form cannot be its own active control"},
      {"OnClick naming a missing handler", set("BtnTest", "OnClick", Value::Identifier("BtnGoneClick")),
       AtValue("BtnTest", "OnClick"),
       "property 'OnClick' of 'BtnTest': TFormMain has no published handler 'BtnGoneClick'"},
      {"OnActivate naming a field, not a handler", set("FormMain", "OnActivate", Value::Identifier("BtnTest")),
       AtValue("FormMain", "OnActivate"),
       "property 'OnActivate' of 'FormMain': TFormMain has no published handler 'BtnTest'"},
      // Components and fields
      {"a component with no published field", [=](StoredObject& r) { r.children.push_back(extra_label); },
       AtObject("Label2"), "TFormMain has no published field 'Label2'"},
      {"a memo in the button's field", [](StoredObject& r) { Child(r, "BtnTest").class_name = "TMemo"; },
       AtObject("BtnTest"), "the field 'BtnTest' of TFormMain holds a TButton, not a TMemo"},
      {"a button in the label's field", [](StoredObject& r) { Child(r, "LabelCopyright").class_name = "TButton"; },
       AtObject("LabelCopyright"), "the field 'LabelCopyright' of TFormMain holds a TLabel, not a TButton"},
      {"a published field left without a component", [](StoredObject& r) { r.children.pop_back(); },
       AtObject("FormMain"), "no stored component for the published field 'mLogger'"},
      {"two components with the same name",
       [](StoredObject& r) {
         // A second BtnTest is appended, so Child would still find the first one. The locator
         // therefore uses children.back().
         r.children.push_back({"TButton", "BtnTest", {}, {}});
       },
       [](const StoredObject& r) { return r.children.back().offset; }, "a second component named 'BtnTest'"},
      // Names compare exactly: no second BtnTest, and no field of this name.
      {"a component named as another in other letters",
       [](StoredObject& r) {
         // Names compare exactly, so btnTest is not a duplicate and fails only because no field
         // has that name.
         r.children.push_back({"TButton", "btnTest", {}, {}});
       },
       [](const StoredObject& r) { return r.children.back().offset; }, "TFormMain has no published field 'btnTest'"},
      {"a component named as the form",
       [](StoredObject& r) {
         // The root's name counts as a component name, so this child is a duplicate. Object would
         // return the root, so back() locates the child.
         r.children.push_back({"TButton", "FormMain", {}, {}});
       },
       [](const StoredObject& r) { return r.children.back().offset; }, "a second component named 'FormMain'"},
      {"children inside a control", [=](StoredObject& r) { Child(r, "BtnTest").children.push_back(extra_label); },
       [](const StoredObject& r) { return Child(r, "BtnTest").children.front().offset; },
       "controls inside 'BtnTest' are not supported"},
      // The icon
      {"icon byte count mismatch", icon([](Bytes& d) { d[0] ^= 1; }), AtValue("FormMain", "Icon.Data"),
       "property 'Icon.Data' of 'FormMain': icon: icon byte count 49207 does not match the 49206 bytes that follow it"},
      {"icon byte count smaller than the bytes that follow", icon([](Bytes& d) { PutU32(d, 0, 49205); }),
       AtValue("FormMain", "Icon.Data"),
       "property 'Icon.Data' of 'FormMain': icon: icon byte count 49205 does not match the 49206 bytes that follow it"},
      {"icon data without a byte count", icon([](Bytes& d) { d.resize(3); }), AtValue("FormMain", "Icon.Data"),
       "property 'Icon.Data' of 'FormMain': icon: icon data holds no byte count"},
      {"icon that is not a BMP", icon([](Bytes& d) { d[4] = 'X'; }), AtValue("FormMain", "Icon.Data"),
       "property 'Icon.Data' of 'FormMain': icon: BMP: missing the \"BM\" signature"},
      {"32-bit icon", icon([](Bytes& d) { d[4 + 28] = 32; }), AtValue("FormMain", "Icon.Data"),
       "property 'Icon.Data' of 'FormMain': icon: BMP: only 24 bits per pixel are supported, not 32"},
      {"icon with its pixels cut short", icon([](Bytes& d) {
         // Drops 100 pixel bytes from the end of the data.
         d.resize(d.size() - 100);
         // Rewrites the byte count to the new BMP length, so the count check passes.
         PutU32(d, 0, static_cast<std::uint32_t>(d.size() - 4));
         // Rewrites the BMP file size field to match as well, so only the pixel-data bounds check
         // can fail.
         PutU32(d, 4 + 2, static_cast<std::uint32_t>(d.size() - 4));
       }),
       AtValue("FormMain", "Icon.Data"),
       "property 'Icon.Data' of 'FormMain': icon: BMP: pixel data lies outside the file"},
      {"icon file size field wrong", icon([](Bytes& d) { PutU32(d, 4 + 2, 1000); }), AtValue("FormMain", "Icon.Data"),
       "property 'Icon.Data' of 'FormMain': icon: BMP: file size field says 1000, the data has 49206"},
      {"icon of an absurd size", icon([](Bytes& d) { PutU32(d, 4 + 18, 0x7FFFFFFF); }),
       AtValue("FormMain", "Icon.Data"),
       "property 'Icon.Data' of 'FormMain': icon: BMP: a picture of 2147483647 x 128 pixels needs 824633720886 "
       "bytes, more than the 4194304 (4 MiB) a picture may take"},
  };
}

// Loads `tree` with the fault made in it into a new Form, which must refuse it.
template <class Form>
void ExpectRefused(StoredObject tree, const Fault& fault) {
  // Labels any failure with the case name, because many faults run in one test.
  SCOPED_TRACE(fault.name);
  fault.edit(tree);
  // The edited tree is written once. The same bytes are both located and loaded.
  const Bytes bytes = WriteStream(tree);
  // The expected offset comes from the bytes just written, not from the edited tree, whose offsets
  // no longer match after an edit.
  const std::size_t expected = fault.where(ReadStream(bytes));
  Form form;
  try {
    gui::LoadForm(form, bytes);
    // Reached only if LoadForm returned, which means a faulty form was accepted.
    ADD_FAILURE() << "loaded without complaint";
  } catch (const StreamError& e) {
    // The offset and the message are compared separately. Exceptions other than StreamError escape
    // and fail the test.
    EXPECT_EQ(e.offset(), expected) << e.what();
    EXPECT_EQ(e.fault(), fault.fault);
  }
}

TEST(FormLoader, RefusesSemanticFaultsAtTheirPlace) {
  // Each fault gets a fresh copy of the real tree.
  for (const Fault& fault : SemanticFaults()) ExpectRefused<TFormMain>(RealTree(), fault);
}

// A form class of many published fields, B0 on, each filled by a binder of
// its own: enough to grow the loader's lookups by name several times.
constexpr std::size_t kManyFields = 64;

// Names B0 to B63, matching the field indices.
std::string ManyName(std::size_t i) { return "B" + std::to_string(i); }

class TManyFieldsForm : public gui::TForm {
  GUI_DECLARE_CLASS()

 public:
  // Zero-initialized, so a field the loader never bound stays nullptr and the test sees it.
  std::array<gui::TButton*, kManyFields> buttons{};
};

template <std::size_t I>
gui::FieldInfo ManyField(std::string_view name) {
  return {name, &gui::TButton::StaticClass,
          [](gui::TComponent& root, gui::TComponent& component) {
            // Downcasts the root to TManyFieldsForm and the component to TButton. The loader is
            // relied on to pass only matching objects.
            static_cast<TManyFieldsForm&>(root).buttons[I] = static_cast<gui::TButton*>(&component);
          },
          [](const gui::TComponent& root) { return static_cast<const TManyFieldsForm&>(root).buttons[I] != nullptr; }};
}

// Expands the index pack into one FieldInfo per index. names must hold at least as many entries as
// the pack.
template <std::size_t... I>
std::vector<gui::FieldInfo> ManyFields(const std::vector<std::string>& names, std::index_sequence<I...> /*fields*/) {
  // Field order here is index order, B0 first.
  return {ManyField<I>(names[I])...};
}

// The statics are built once, on the first call. names is declared before fields because the
// fields keep views into it.
const gui::ClassInfo& TManyFieldsForm::StaticClass() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < kManyFields; ++i) all.push_back(ManyName(i));
    return all;
  }();
  // make_index_sequence<64> yields 64 distinct binders without writing each one out.
  static const std::vector<gui::FieldInfo> fields = ManyFields(names, std::make_index_sequence<kManyFields>());
  // Derives from TForm's class info and lists the 64 fields, which makes name lookups grow well
  // beyond a few entries.
  static const gui::ClassInfo info = gui::DescribeClass<TManyFieldsForm>("TManyFieldsForm", &gui::TForm::StaticClass,
                                                                         gui::kAbstract, {.fields = fields});
  return info;
}

// Its stored form: the buttons in the reverse order of the fields, B40 active.
StoredObject ManyFieldsTree() {
  // ActiveControl is the root's only property, which the b40 fault below relies on.
  StoredObject root{"TManyFieldsForm", "Many", {{"ActiveControl", Value::Identifier("B40")}}, {}};
  // i-- > 0 counts 63 down to 0 without the unsigned wrap a >= 0 test would need.
  for (std::size_t i = kManyFields; i-- > 0;) {
    root.children.push_back({"TButton", ManyName(i), {{"Caption", Value::Text(ManyName(i))}}, {}});
  }
  return root;
}

TEST(FormLoader, FindsEachOfManyFieldsAndComponentsByItsExactName) {
  TManyFieldsForm form;
  gui::LoadForm(form, WriteStream(ManyFieldsTree()));
  for (std::size_t i = 0; i < kManyFields; ++i) {
    ASSERT_NE(form.buttons[i], nullptr) << i;
    EXPECT_EQ(form.buttons[i]->Name(), ManyName(i));
    EXPECT_EQ(form.buttons[i]->Caption(), ManyName(i));
    // FindComponent must return the same object the field holds.
    EXPECT_EQ(form.FindComponent(ManyName(i)), form.buttons[i]);
  }
  // The active control resolves to the component named B40, not to the 40th child in stream order.
  EXPECT_EQ(form.ActiveControl(), form.buttons[40]);

  // Appends a propertyless TButton with the given name as the last child.
  auto added = [](std::string name) {
    return [name](StoredObject& r) { r.children.push_back({"TButton", name, {}, {}}); };
  };
  // Appended children are always last, so their offsets come from back().
  const Locator last = [](const StoredObject& r) { return r.children.back().offset; };
  // The same name rules as the TFormMain cases, checked when there are many names to search.
  const Fault faults[] = {
      {"a second B17, last", added("B17"), last, "a second component named 'B17'"},
      {"b17", added("b17"), last, "TManyFieldsForm has no published field 'b17'"},
      {"a second Many", added("Many"), last, "a second component named 'Many'"},
      {"ActiveControl b40", [](StoredObject& r) { r.properties[0].value = Value::Identifier("b40"); },
       AtValue("Many", "ActiveControl"), "property 'ActiveControl' of 'Many': no component named 'b40'"},
  };
  // Each fault starts from a fresh tree.
  for (const Fault& fault : faults) ExpectRefused<TManyFieldsForm>(ManyFieldsTree(), fault);
}

TEST(FormLoader, BrokenStreamIsReportedAsAStreamError) {
  Bytes bytes = RealStream();
  // Cutting the last byte leaves a stream that ends early.
  bytes.resize(bytes.size() - 1);
  TFormMain form;
  try {
    gui::LoadForm(form, bytes);
    ADD_FAILURE() << "loaded without complaint";
  } catch (const StreamError& e) {
    // The fault is reported at the end of the truncated data, one byte short of what the reader
    // needed.
    EXPECT_EQ(e.offset(), bytes.size()) << e.what();
  }
}

// Registered through the unit's start-up, as the program's own form is.
class TUnstoredForm : public gui::TForm {
  // This class has no resource, so LoadStoredForm finds nothing for it.
  GUI_DECLARE_CLASS()
};
// Describes the class only by name and base, with no fields.
const gui::ClassInfo& TUnstoredForm::StaticClass() {
  static constexpr gui::ClassInfo info =
      gui::DescribeClass<TUnstoredForm>("TUnstoredForm", &gui::TForm::StaticClass, gui::kAbstract);
  return info;
}

// Registered below with empty content.
class TEmptyStoredForm : public gui::TForm {
  GUI_DECLARE_CLASS()
};
const gui::ClassInfo& TEmptyStoredForm::StaticClass() {
  static constexpr gui::ClassInfo info =
      gui::DescribeClass<TEmptyStoredForm>("TEmptyStoredForm", &gui::TForm::StaticClass, gui::kAbstract);
  return info;
}

class TBrokenStoredForm : public gui::TForm {
  GUI_DECLARE_CLASS()
};
const gui::ClassInfo& TBrokenStoredForm::StaticClass() {
  static constexpr gui::ClassInfo info =
      gui::DescribeClass<TBrokenStoredForm>("TBrokenStoredForm", &gui::TForm::StaticClass, gui::kAbstract);
  return info;
}

// Registered below for TBrokenStoredForm. The array holds 27 bytes, and the fault is expected at
// its last one, index 26.
const std::uint8_t kBrokenStoredForm[] = {'T', 'P', 'F', '0', 17,  'T', 'B', 'r', 'o', 'k', 'e', 'n', 'S', 't',
                                          'o', 'r', 'e', 'd', 'F', 'o', 'r', 'm', 1,   'B', 1,   'P', 0x15};
// Runs during static initialization, before any test. The tests assert the flag so the
// registration is plainly required.
const bool kRegistered = [] {
  // Empty content counts as no stored form, as the next test requires.
  gui::LazarusResources().Add("TEmptyStoredForm", "FORMDATA", {});
  gui::LazarusResources().Add("TBrokenStoredForm", "FORMDATA", kBrokenStoredForm);
  return true;
}();

// TFormMain's stream is found by its class name under the FORMDATA kind.
TEST(LoadStoredForm, LoadsTheRegisteredStreamOfTheFormsClass) {
  const gui::TLResource* resource = gui::LazarusResources().Find("TFormMain");
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->kind, "FORMDATA");
  // The registered resource must match the file byte for byte, so both paths load the same form.
  EXPECT_TRUE(Bytes(resource->content.begin(), resource->content.end()) == RealStream());
  TFormMain form;
  // Loads the form with no bytes passed in, taking them from the resource.
  gui::LoadStoredForm(form);
  EXPECT_EQ(form.Caption(), "Win64 application test");
  EXPECT_NE(form.mLogger, nullptr);
}

// Asserting kRegistered first makes sure the empty-content case is really registered.
TEST(LoadStoredForm, RefusesAFormWithNoStoredForm) {
  ASSERT_TRUE(kRegistered);
  struct Case {
    const char* name;
    std::function<void()> load;
    const char* fragment;
  };
  // Both cases must raise gui::Error, not StreamError. A missing form is not a fault found inside
  // a stream.
  const Case cases[] = {
      {"nothing registered",
       [] {
         TUnstoredForm form;
         gui::LoadStoredForm(form);
       },
       "no stored form is registered for TUnstoredForm"},
      {"registered with empty content",
       [] {
         TEmptyStoredForm form;
         gui::LoadStoredForm(form);
       },
       "no stored form is registered for TEmptyStoredForm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Throwing is the only passing outcome.
      c.load();
      ADD_FAILURE() << "loaded without complaint";
    } catch (const StreamError& e) {
      // The StreamError clause is listed first, so a stream fault here is recorded as a failure.
      ADD_FAILURE() << "a missing stored form is no fault inside one: " << e.what();
    } catch (const gui::Error& e) {
      // Only a fragment of the message is checked, so the text around it can change.
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
  }
}

// Unlike fault(), what() names the stored form and the byte. Both are checked.
TEST(LoadStoredForm, NamesTheStoredFormInItsFaults) {
  ASSERT_TRUE(kRegistered);
  TBrokenStoredForm form;
  try {
    gui::LoadStoredForm(form);
    ADD_FAILURE() << "loaded without complaint";
  } catch (const StreamError& e) {
    // Index 26 is the last byte of kBrokenStoredForm.
    EXPECT_EQ(e.offset(), 26u);
    // what() adds the stored form's class name and the byte offset in front of the fault text.
    EXPECT_EQ(std::string(e.what()), "stored form 'TBrokenStoredForm', byte 26: unknown value tag 0x15");
  }
}

}  // namespace
