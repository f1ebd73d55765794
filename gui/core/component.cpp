#include "gui/core/component.h"

#include <string>

#include "gui/core/error.h"

namespace gui {

TComponent::~TComponent() { DestroyComponents(); }

TComponent& TComponent::Component(std::size_t index) const {
  if (index >= components_.size()) {
    throw Error(Message({"component '", name_, "': has no component ", std::to_string(index), ", only ",
                         std::to_string(components_.size())}));
  }
  return *components_[index];
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  for (const auto& component : components_) {
    if (component->Name() == name) return component.get();
  }
  return nullptr;
}

void TComponent::DestroyComponents() noexcept {
  while (!components_.empty()) components_.pop_back();
}

void TComponent::Adopt(std::unique_ptr<TComponent> component) {
  component->owner_ = this;
  components_.push_back(std::move(component));
}

}  // namespace gui
