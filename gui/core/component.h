#pragma once
// Objects with owners: an owner frees what it owns, last created first.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/name_index.h"

namespace gui {

class ClassInfo;

class TObject {
 public:
  virtual ~TObject() = default;
};

class TComponent : public TObject {
 public:
  TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  ~TComponent() override;

  // The registered class this object is an instance of.
  virtual const ClassInfo& Class() const = 0;

  const std::string& Name() const { return name_; }
  void SetName(std::string name);

  TComponent* Owner() const { return owner_; }
  std::size_t ComponentCount() const { return components_.size(); }
  // Throws Error past the end.
  TComponent& Component(std::size_t index) const;
  // The first owned component of that name, compared exactly; nullptr for
  // none. Constant time however many there are, once their names are
  // indexed: the first lookup after one leaves or is renamed reads them all.
  TComponent* FindComponent(std::string_view name) const;

  // Takes ownership of `component` and returns it.
  template <class T>
  T& InsertComponent(std::unique_ptr<T> component) {
    T& inserted = *component;
    Adopt(std::move(component));
    return inserted;
  }

 protected:
  // Frees the owned components now, last created first; derived classes call
  // it when their own teardown must come after their children's.
  void DestroyComponents() noexcept;

 private:
  void Adopt(std::unique_ptr<TComponent> component);

  std::string name_;
  TComponent* owner_ = nullptr;
  std::vector<std::unique_ptr<TComponent>> components_;
  // The names of components_, in their order: added as FindComponent needs
  // them, cleared when a component leaves or is renamed.
  mutable NameIndex by_name_;
};

}  // namespace gui
