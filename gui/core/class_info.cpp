#include "gui/core/class_info.h"

#include "gui/core/error.h"

namespace gui {

std::unique_ptr<TComponent> ClassInfo::Create() const {
  if (factory_ == nullptr) throw Error("class '" + name_ + "': cannot be created from a stored form");
  return factory_();
}

bool ClassInfo::InheritsFrom(const ClassInfo& ancestor) const {
  for (const ClassInfo* info = this; info != nullptr; info = info->parent_) {
    if (info == &ancestor) return true;
  }
  return false;
}

const ClassInfo::Setter* ClassInfo::FindProperty(std::string_view name) const {
  for (const ClassInfo* info = this; info != nullptr; info = info->parent_) {
    for (const Property& property : info->properties_) {
      if (property.name == name) return &property.set;
    }
  }
  return nullptr;
}

const ClassInfo::Field* ClassInfo::FindField(std::string_view name) const {
  for (const ClassInfo* info = this; info != nullptr; info = info->parent_) {
    for (const Field& field : info->fields_) {
      if (field.name == name) return &field;
    }
  }
  return nullptr;
}

const ClassInfo::MethodBinder* ClassInfo::FindMethod(std::string_view name) const {
  for (const ClassInfo* info = this; info != nullptr; info = info->parent_) {
    for (const Method& method : info->methods_) {
      if (method.name == name) return &method.bind;
    }
  }
  return nullptr;
}

std::vector<const ClassInfo::Field*> ClassInfo::AllFields() const {
  std::vector<const Field*> all;
  for (const ClassInfo* info = this; info != nullptr; info = info->parent_) {
    for (const Field& field : info->fields_) all.push_back(&field);
  }
  return all;
}

#ifdef GUI_DESCRIBED_PROPERTIES
std::vector<ClassInfo::PropertyDescription> ClassInfo::OwnProperties() const {
  std::vector<PropertyDescription> own;
  for (const Property& property : properties_) own.push_back({property.name, property.takes, property.is_event});
  return own;
}
#endif

}  // namespace gui
