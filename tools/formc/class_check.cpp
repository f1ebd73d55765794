/*
 * Checks a parsed form description against the library's classes without the program's own form
 * class. CheckLibraryClasses collects every identifier value into a StandInForm that publishes
 * them as handlers, creates one component per top-level child, and then applies each object's
 * properties through the class registry. Each failure becomes a ParseError at its source position.
 * `places` must have the same shape as `root`, since properties and children are paired with their
 * places by index. Controls nested inside children are refused.
 */
#include "tools/formc/class_check.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/core/class_builder.h"
#include "gui/core/controls.h"
#include "gui/core/form.h"
#include "gui/core/property_error.h"

namespace formc {
namespace {

using gui::stream::StoredObject;

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// The program's form class as far as formc can know it: a form that
// publishes every handler name the description uses, of every signature.
class StandInForm : public gui::TForm {
 public:
  // Each handler name gets one method entry with do-nothing functions for both the plain and the
  // query signature, so an event property naming it finds a method whatever kind it expects.
  StandInForm(const std::string& class_name, std::vector<std::string> handlers)
      : class_name_(class_name), handler_names_(std::move(handlers)) {
    // The names the table points into stay put from here on.
    for (const std::string& name : handler_names_) methods_.push_back({name, &Ignore, &IgnoreQuery});
    // The class info sits in an optional so that it is built only after `methods_` is filled. It
    // describes an abstract TForm descendant under the description's class name.
    info_.emplace(
        gui::DescribeClass<gui::TForm>(class_name_, &gui::TForm::StaticClass, gui::kAbstract, {.methods = methods_}));
  }
  const gui::ClassInfo& Class() const override { return *info_; }

 private:
  static void Ignore(gui::TComponent&, gui::TObject*) {}
  static void IgnoreQuery(gui::TComponent&, gui::TObject*, bool&) {}

  std::string class_name_;
  std::vector<std::string> handler_names_;
  std::vector<gui::MethodInfo> methods_;
  std::optional<gui::ClassInfo> info_;
};

void NoteIdentifiers(const StoredObject& object, std::vector<std::string>& names) {
  for (const auto& property : object.properties) {
    if (property.value.tag == gui::stream::Tag::Ident) names.push_back(property.value.text);
  }
  for (const StoredObject& child : object.children) NoteIdentifiers(child, names);
}

// The creatable controls a form may hold, for the message on an unknown class.
std::string PlaceableClasses() {
  // Uses the same filter as the placement check in CheckLibraryClasses and joins the names with
  // commas in registry order; the result is empty when no class qualifies.
  std::string list;
  for (const gui::ClassInfo* type : gui::RegisteredClasses()) {
    if (type->IsCreatable() && type->InheritsFrom(gui::TControl::StaticClass()) &&
        !type->InheritsFrom(gui::TForm::StaticClass())) {
      if (!list.empty()) list += ", ";
      list += type->Name();
    }
  }
  return list;
}

// An unknown property is reported at its name, and a value the setter rejects is reported at the
// value's position, with the object's name in the message.
void Apply(gui::TComponent& target, const StoredObject& stored, const ObjectPlaces& places, gui::TForm& form,
           const std::string& file) {
  for (std::size_t i = 0; i < stored.properties.size(); ++i) {
    const auto& property = stored.properties[i];
    const SourcePosition& at = places.properties[i].name;
    const gui::PropertyInfo* info = target.Class().FindProperty(property.name);
    if (info == nullptr) {
      throw ParseError(file, at.line, at.column,
                       std::string(target.Class().Name()) + " has no property " + Quoted(property.name));
    }
    try {
      gui::ClassInfo::SetProperty(*info, target, property.value, form);
    } catch (const gui::PropertyError& e) {
      const SourcePosition& value_at = places.properties[i].value;
      throw ParseError(file, value_at.line, value_at.column,
                       "property " + Quoted(property.name) + " of " + Quoted(stored.name) + ": " + e.what());
    }
  }
}

}  // namespace

void CheckLibraryClasses(const StoredObject& root, const ObjectPlaces& places, const std::string& file) {
  const gui::ClassInfo* known = gui::FindClass(root.class_name);
  if (known != nullptr && !known->InheritsFrom(gui::TForm::StaticClass())) {
    throw ParseError(file, places.name.line, places.name.column,
                     "a form's class is the program's own form class, not the library's " + root.class_name);
  }
  std::vector<std::string> handlers;
  NoteIdentifiers(root, handlers);
  StandInForm form(root.class_name, std::move(handlers));
  form.SetName(root.name);

  for (std::size_t i = 0; i < root.children.size(); ++i) {
    const StoredObject& child = root.children[i];
    const SourcePosition& at = places.children[i].name;
    // Only one level of controls is allowed; the error points at the first control inside the
    // child.
    if (!child.children.empty()) {
      const SourcePosition& inner = places.children[i].children.front().name;
      throw ParseError(file, inner.line, inner.column, "controls inside " + Quoted(child.name) + " are not supported");
    }
    const gui::ClassInfo* type = gui::FindClass(child.class_name);
    if (type == nullptr) {
      throw ParseError(file, at.line, at.column,
                       "unknown class " + Quoted(child.class_name) + " (the library has " + PlaceableClasses() + ")");
    }
    if (!type->IsCreatable() || !type->InheritsFrom(gui::TControl::StaticClass()) ||
        type->InheritsFrom(gui::TForm::StaticClass())) {
      throw ParseError(file, at.line, at.column, "a " + child.class_name + " cannot be placed on a form");
    }
    // A child is refused if it reuses the form's own name or the name of any earlier sibling
    // already inserted.
    if (child.name == root.name || form.FindComponent(child.name) != nullptr) {
      throw ParseError(file, at.line, at.column, "a second component named " + Quoted(child.name));
    }
    auto component = type->Create();
    component->SetName(child.name);
    form.InsertComponent(std::move(component));
  }
  // As the program loads it: values once every component exists.
  Apply(form, root, places, form, file);
  for (std::size_t i = 0; i < root.children.size(); ++i) {
    // FindComponent finds each child here because every child was inserted under its name above,
    // and duplicate names were refused there.
    Apply(*form.FindComponent(root.children[i].name), root.children[i], places.children[i], form, file);
  }
}

}  // namespace formc
