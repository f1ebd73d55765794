#include "gui/core/component.h"

namespace gui {

TComponent::~TComponent() { DestroyComponents(); }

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
