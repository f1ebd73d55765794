/*
 * Keeps each component's owned children and name, and frees the children last created first. It
 * finds a child by name through an index that is extended lazily and cleared whenever a name may
 * be stale.
 */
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

void TComponent::SetName(std::string name) {
  name_ = std::move(name);
  // The owner's index still holds the old name, so it is cleared and rebuilt on the next lookup.
  if (owner_ != nullptr) owner_->by_name_.Clear();
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  while (by_name_.Count() < components_.size()) by_name_.Add(components_[by_name_.Count()]->Name());
  const std::size_t place = by_name_.Find(name);
  return place < components_.size() ? components_[place].get() : nullptr;
}

void TComponent::DestroyComponents() noexcept {
  while (!components_.empty()) {
    // Taken out of the vector before it is destroyed, so its destructor sees the owner without it.
    const std::unique_ptr<TComponent> last = std::move(components_.back());
    components_.pop_back();
    by_name_.Clear();
  }
}

void TComponent::Adopt(std::unique_ptr<TComponent> component) {
  component->owner_ = this;
  components_.push_back(std::move(component));
}

}  // namespace gui
