/*
 * Loads a form's stored bytes into an existing TForm. LoadForm reads the bytes into a tree and
 * checks that its class matches the form's. CreateChild then makes and binds each child, and every
 * published field must end up bound. Only then are the properties applied, the form's first and
 * then each child's. Failures become StreamError with a byte offset. LoadStoredForm finds the
 * bytes among the registered resources by class name and adds the form's name as context.
 */
#include "gui/core/form_loader.h"

#include <string>
#include <vector>

#include "gui/core/error.h"
#include "gui/core/name_index.h"
#include "gui/core/property_error.h"
#include "gui/core/resources.h"
#include "gui/core/stream/stream_error.h"
#include "gui/core/stream/stream_reader.h"

namespace gui {
namespace {

using stream::StoredObject;
using stream::StreamError;

std::string Quoted(std::string_view name) { return Message({"'", name, "'"}); }

// The form class's published fields, found by name as FindField finds
// them (the class's own before an ancestor's), without a scan for each of
// a form's many components.
class FieldsByName {
 public:
  explicit FieldsByName(const ClassInfo& form_class) : fields_(form_class.AllFields()) {
    for (const FieldInfo* field : fields_) names_.Add(field->name);
  }
  const std::vector<const FieldInfo*>& All() const { return fields_; }
  const FieldInfo* Find(std::string_view name) const {
    // Find gives the position at which the name was added; any position past the end means the
    // name is absent.
    const std::size_t place = names_.Find(name);
    return place < fields_.size() ? fields_[place] : nullptr;
  }

 private:
  std::vector<const FieldInfo*> fields_;
  NameIndex names_;
};

// Creates one stored child on the form and fills the published field of its name.
void CreateChild(TForm& form, const StoredObject& child, const FieldsByName& fields) {
  const ClassInfo& form_class = form.Class();
  // Nesting is rejected at the first nested child's offset.
  if (!child.children.empty()) {
    throw StreamError(child.children.front().offset,
                      Message({"controls inside ", Quoted(child.name), " are not supported"}));
  }
  const ClassInfo* type = FindClass(child.class_name);
  if (type == nullptr) throw StreamError(child.offset, Message({"unknown class ", Quoted(child.class_name)}));
  if (!type->IsCreatable() || !type->InheritsFrom(TControl::StaticClass()) ||
      type->InheritsFrom(TForm::StaticClass())) {
    throw StreamError(child.offset, Message({"a ", child.class_name, " cannot be placed on a form"}));
  }
  // A name is refused if it matches the form's own name or any component already inserted,
  // including earlier children.
  if (child.name == form.Name() || form.FindComponent(child.name) != nullptr) {
    throw StreamError(child.offset, Message({"a second component named ", Quoted(child.name)}));
  }
  const FieldInfo* field = fields.Find(child.name);
  if (field == nullptr) {
    throw StreamError(child.offset, Message({form_class.Name(), " has no published field ", Quoted(child.name)}));
  }
  if (!type->InheritsFrom(field->type())) {
    throw StreamError(child.offset, Message({"the field ", Quoted(child.name), " of ", form_class.Name(), " holds a ",
                                             field->type().Name(), ", not a ", child.class_name}));
  }
  // Every check comes before Create, so a rejected child leaves no component behind; children
  // inserted earlier stay.
  auto component = type->Create();
  component->SetName(child.name);
  field->bind(form, form.InsertComponent(std::move(component)));
}

void ApplyProperties(TComponent& target, const StoredObject& stored, TForm& form) {
  for (const stream::StoredProperty& property : stored.properties) {
    const PropertyInfo* published = target.Class().FindProperty(property.name);
    if (published == nullptr) {
      // An unknown property is reported at the property's own offset, and a setter's PropertyError
      // at its value's offset.
      throw StreamError(property.offset, Message({target.Class().Name(), " has no property ", Quoted(property.name)}));
    }
    try {
      // The form is passed so that a value can name any component on it.
      ClassInfo::SetProperty(*published, target, property.value, form);
    } catch (const PropertyError& e) {
      throw StreamError(property.value.offset,
                        Message({"property ", Quoted(property.name), " of ", Quoted(stored.name), ": ", e.what()}));
    }
  }
}

}  // namespace

void LoadForm(TForm& form, std::span<const std::uint8_t> bytes) {
  const StoredObject root = stream::ReadStream(bytes);
  const ClassInfo& form_class = form.Class();
  if (root.class_name != form_class.Name()) {
    throw StreamError(root.offset, Message({"the stored form is a ", root.class_name, ", not a ", form_class.Name()}));
  }
  // The root's name becomes the form's name before the children are checked against it.
  form.SetName(root.name);
  const FieldsByName fields(form_class);
  for (const StoredObject& child : root.children) CreateChild(form, child, fields);
  for (const FieldInfo* field : fields.All()) {
    // A published field left unbound means the stored form lacks a component the class declares.
    if (!field->is_bound(form)) {
      throw StreamError(root.offset, Message({"no stored component for the published field ", Quoted(field->name)}));
    }
  }
  // Values go on once every component exists, so that a value may name any of them.
  ApplyProperties(form, root, form);
  for (std::size_t i = 0; i < root.children.size(); ++i) {
    // FindComponent cannot fail here, because CreateChild inserted each child under this exact
    // name.
    ApplyProperties(*form.FindComponent(root.children[i].name), root.children[i], form);
  }
}

void LoadStoredForm(TForm& form) {
  const std::string_view name = form.Class().Name();
  const TLResource* resource = LazarusResources().Find(name);
  // A missing resource throws a plain Error, since there are no bytes to give an offset into.
  if (resource == nullptr) throw Error(Message({"no stored form is registered for ", name}));
  try {
    LoadForm(form, resource->content);
  } catch (const StreamError& e) {
    // The same offset and fault are kept, with the form's quoted name added as context; other
    // exceptions pass unchanged.
    throw StreamError(e.offset(), e.fault(), "stored form " + Quoted(name));
  }
}

}  // namespace gui
