/*
 * Looks up names in a class's constant tables and turns stored values into calls on published
 * properties. FindProperty, FindField and FindMethod share one search that walks from the class up
 * through Parent(), so a name in a derived class hides the same name in an ancestor. SetProperty
 * checks a stored value against its PropertyKind and fills a PropertyArgument. It resolves
 * component and handler names against the form being loaded, and only then calls the property's
 * apply. OwnProperties words each property in terms that match what SetProperty accepts.
 */
#include "gui/core/class_info.h"

#include <string>

#include "gui/core/error.h"
#include "gui/core/property_error.h"
#include "gui/core/stream/value.h"

namespace gui {
namespace {

// Searched in the class and then in its ancestors.
template <class Entry, class List>
const Entry* FindIn(const ClassInfo* info, std::string_view name, List list) {
  // The nearest class is searched first, so the first match is the most derived one; a null
  // Parent() ends the walk.
  for (; info != nullptr; info = info->Parent()) {
    for (const Entry& entry : list(*info)) {
      if (entry.name == name) return &entry;
    }
  }
  return nullptr;
}

// Joins with ", ": {"ssNone", "ssBoth"} gives "ssNone, ssBoth", and an empty list gives an empty
// string.
std::string Listed(std::span<const std::string_view> names) {
  std::string listed;
  for (std::string_view name : names) {
    if (!listed.empty()) listed += ", ";
    listed += name;
  }
  return listed;
}

void Expect(bool ok, std::string_view wanted, const stream::Value& value) {
  if (!ok) throw PropertyError(Message({"expected ", wanted, ", found ", value.KindName()}));
}

// Comparison is exact, the first of duplicate names wins, and a miss throws with every allowed
// name listed.
std::int64_t IndexOf(std::span<const std::string_view> names, const std::string& name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<std::int64_t>(i);
  }
  throw PropertyError(Message({"unknown value '", name, "' (expected one of ", Listed(names), ")"}));
}

}  // namespace

std::unique_ptr<TComponent> ClassInfo::Create() const {
  if (factory_ == nullptr) throw Error(Message({"class '", name_, "': cannot be created from a stored form"}));
  return factory_();
}

bool ClassInfo::InheritsFrom(const ClassInfo& ancestor) const {
  for (const ClassInfo* info = this; info != nullptr; info = info->Parent()) {
    if (info == &ancestor) return true;
  }
  return false;
}

const PropertyInfo* ClassInfo::FindProperty(std::string_view name) const {
  return FindIn<PropertyInfo>(this, name, [](const ClassInfo& info) { return info.properties_; });
}

const FieldInfo* ClassInfo::FindField(std::string_view name) const {
  return FindIn<FieldInfo>(this, name, [](const ClassInfo& info) { return info.fields_; });
}

const MethodInfo* ClassInfo::FindMethod(std::string_view name) const {
  return FindIn<MethodInfo>(this, name, [](const ClassInfo& info) { return info.methods_; });
}

// Own fields come first in table order, then each ancestor's; unlike FindField, a name repeated at
// two levels appears twice.
std::vector<const FieldInfo*> ClassInfo::AllFields() const {
  std::vector<const FieldInfo*> all;
  for (const ClassInfo* info = this; info != nullptr; info = info->Parent()) {
    for (const FieldInfo& field : info->fields_) all.push_back(&field);
  }
  return all;
}

void ClassInfo::SetProperty(const PropertyInfo& property, TComponent& target, const stream::Value& value,
                            TComponent& root) {
  // For a Nil reference or event these defaults stay: apply still runs, with a null component and
  // empty handlers.
  PropertyArgument argument{value, 0, nullptr, {}, {}};
  switch (property.kind) {
    case PropertyKind::Integer:
      Expect(value.IsInteger(), "an integer", value);
      // Both bounds are inclusive: a Width of -1 against 0 to 32767 throws "-1 is out of range (0
      // to 32767)".
      if (value.integer < property.min || value.integer > property.max) {
        throw PropertyError(Message({std::to_string(value.integer), " is out of range (", std::to_string(property.min),
                                     " to ", std::to_string(property.max), ")"}));
      }
      argument.number = value.integer;
      break;
    case PropertyKind::Boolean:
      Expect(value.IsBoolean(), "True or False", value);
      argument.number = value.tag == stream::Tag::True;
      break;
    case PropertyKind::Text: Expect(value.IsText(), "a string", value); break;
    case PropertyKind::Enumeration:
      Expect(value.tag == stream::Tag::Ident, "an identifier", value);
      // The name's index is the value: "ssVertical" among the memo's scroll styles gives 2.
      argument.number = IndexOf(property.names, value.text);
      break;
    case PropertyKind::Set:
      Expect(value.tag == stream::Tag::Set, "a set", value);
      for (const std::string& member : value.members) {
        // Each member sets the bit of its index: with names {a, b, c} the set [a, c] gives 1 + 4 =
        // 5. A repeated member sets the same bit again, and an unknown one throws before apply
        // runs.
        argument.number |= std::int64_t{1} << IndexOf(property.names, member);
      }
      break;
    case PropertyKind::Binary: Expect(value.tag == stream::Tag::Binary, "binary data", value); break;
    case PropertyKind::Reference: {
      if (value.tag == stream::Tag::Nil) break;
      Expect(value.tag == stream::Tag::Ident, "a component name", value);
      // The form itself may be named, then its owned components.
      TComponent* found = root.Name() == value.text ? &root : root.FindComponent(value.text);
      if (found == nullptr) throw PropertyError(Message({"no component named '", value.text, "'"}));
      const ClassInfo& wanted = property.type();
      if (!found->Class().InheritsFrom(wanted)) {
        throw PropertyError(Message({"'", value.text, "' is a ", found->Class().Name(), ", not a ", wanted.Name()}));
      }
      argument.component = found;
      break;
    }
    case PropertyKind::Event: {
      if (value.tag == stream::Tag::Nil) break;
      Expect(value.tag == stream::Tag::Ident, "a handler name", value);
      // Handlers come from the form's class, not the target's, since events name methods the form
      // publishes.
      const MethodInfo* method = root.Class().FindMethod(value.text);
      if (method == nullptr) {
        throw PropertyError(Message({root.Class().Name(), " has no published handler '", value.text, "'"}));
      }
      const bool close_query = property.signature == HandlerSignature::CloseQuery;
      // The signature decides which entry point must exist: close_query for a close-query event,
      // call for any other.
      if (close_query ? method->close_query == nullptr : method->call == nullptr) {
        throw PropertyError(Message({root.Class().Name(), "'s handler '", value.text,
                                     "' is not a void (TObject* sender", close_query ? ", bool& can_close)" : ")"}));
      }
      if (close_query) {
        argument.close_query = {method->close_query, &root};
      } else {
        // The handler keeps a reference to root, so it is usable only while the form lives.
        argument.handler = [call = method->call, &root](TObject* sender) { call(root, sender); };
      }
      break;
    }
  }
  // Every check throws before this, so a refused value never reaches the target.
  property.apply(target, argument);
}

namespace {

// Wording per kind, matching SetProperty's checks; the empty string after the switch is only for a
// kind outside those listed.
std::string Takes(const PropertyInfo& property) {
  switch (property.kind) {
    case PropertyKind::Integer:
      return "an integer from " + std::to_string(property.min) + " to " + std::to_string(property.max);
    case PropertyKind::Boolean: return "True or False";
    case PropertyKind::Text: return "a string";
    case PropertyKind::Enumeration: return "one of " + Listed(property.names);
    case PropertyKind::Set: return "a set of any of " + Listed(property.names);
    case PropertyKind::Binary: return "binary data";
    case PropertyKind::Reference: return Message({"the name of a ", property.type().Name(), " of the form, or nil"});
    case PropertyKind::Event:
      if (property.signature == HandlerSignature::CloseQuery) {
        return "the name of a handler `void (TObject* sender, bool& can_close)` the form publishes, or nil";
      }
      return "the name of a handler the form publishes, or nil";
  }
  return {};
}

}  // namespace

std::vector<ClassInfo::PropertyDescription> ClassInfo::OwnProperties() const {
  std::vector<PropertyDescription> own;
  for (const PropertyInfo& property : properties_) {
    own.push_back({property.name, Takes(property), property.kind == PropertyKind::Event});
  }
  return own;
}

}  // namespace gui
