#pragma once
// Classes known by name, with their published properties, fields and
// handlers, so that a stored form can be turned into live objects. How a
// class describes itself is class_builder.h; code that only uses classes
// needs this header alone.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/core/component.h"
#include "gui/core/handler.h"

namespace gui {

namespace stream {
struct Value;
}  // namespace stream

class ClassInfo {
 public:
  using Factory = std::unique_ptr<TComponent> (*)();
  // Applies a stored value; `root` is the form being loaded, which owns the
  // components and the handlers that values name.
  using Setter = std::function<void(TComponent& target, const stream::Value& value, TComponent& root)>;
  struct Field {
    std::string name;
    const ClassInfo* type;
    std::function<void(TComponent& root, TComponent& component)> bind;  // component is of `type`
    std::function<bool(const TComponent& root)> is_bound;
  };
  using MethodBinder = std::function<TNotifyEvent(TComponent& root)>;

  ClassInfo(std::string name, const ClassInfo* parent, Factory factory)
      : name_(std::move(name)), parent_(parent), factory_(factory) {}

  const std::string& Name() const { return name_; }
  bool IsCreatable() const { return factory_ != nullptr; }
  std::unique_ptr<TComponent> Create() const;
  bool InheritsFrom(const ClassInfo& ancestor) const;

  // These look in the class and then in its ancestors.
  const Setter* FindProperty(std::string_view name) const;
  const Field* FindField(std::string_view name) const;
  const MethodBinder* FindMethod(std::string_view name) const;
  // Every published field of the class and its ancestors.
  std::vector<const Field*> AllFields() const;

  const ClassInfo* Parent() const { return parent_; }

#ifdef GUI_DESCRIBED_PROPERTIES
  // A published property as the form language's reference lists it.
  struct PropertyDescription {
    std::string_view name;
    std::string_view takes;  // "an integer from 0 to 32767", "one of bsNone, bsSingle", ...
    bool is_event;
  };
  // The properties the class itself publishes, not its ancestors', in order.
  std::vector<PropertyDescription> OwnProperties() const;
#endif

 private:
  template <class T>
  friend class ClassBuilder;

  std::string name_;
  const ClassInfo* parent_;
  Factory factory_;
  // A class publishes a handful of names: a list searched in order is all it takes.
  struct Property {
    std::string name;
    Setter set;
#ifdef GUI_DESCRIBED_PROPERTIES
    std::string takes;
    bool is_event = false;
#endif
  };
  struct Method {
    std::string name;
    MethodBinder bind;
  };
  std::vector<Property> properties_;
  std::vector<Field> fields_;
  std::vector<Method> methods_;
};

// Looks up a class by its registered name; nullptr when unknown. The
// library's own classes are always known.
const ClassInfo* FindClass(std::string_view name);
// Every registered class, by name.
std::vector<const ClassInfo*> RegisteredClasses();
// Makes a class known by name; registering it again does nothing. Throws if
// another class is registered under the same name.
void RegisterComponentClass(const ClassInfo& info);

// Registers a class while the program's modules start: one object of this
// type beside the class's StaticClass definition, in the file that defines
// the class's other members, so that whatever links the class registers it.
struct ClassRegistration {
  explicit ClassRegistration(const ClassInfo& info) { RegisterComponentClass(info); }
};

// Declares the class's registration: StaticClass() and Class().
#define GUI_DECLARE_CLASS()                     \
 public:                                        \
  static const ::gui::ClassInfo& StaticClass(); \
  const ::gui::ClassInfo& Class() const override { return StaticClass(); }

}  // namespace gui
