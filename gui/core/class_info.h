#pragma once
// Classes known by name, with their published properties, fields and
// handlers, so that a stored form can be turned into live objects. A class
// describes itself in constant tables (class_builder.h); code that only uses
// classes needs this header alone.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/component.h"
#include "gui/core/handler.h"

namespace gui {

namespace stream {
struct Value;
}  // namespace stream

class ChildControl;
class ClassInfo;

// What a published property takes; one generic setter reads each kind.
enum class PropertyKind : std::uint8_t { Integer, Boolean, Text, Enumeration, Set, Binary, Reference, Event };

// What an event passes to its handler: the sender alone, or the sender and
// the answer of a close query.
enum class HandlerSignature : std::uint8_t { Notify, CloseQuery };

// A stored value as the generic setter hands it to a property's member:
// checked and turned into the member's terms.
struct PropertyArgument {
  const stream::Value& value;       // Text, Binary: as stored
  std::int64_t number = 0;          // Integer; Boolean (0 or 1); Enumeration (the name's index); Set (bit per index)
  TComponent* component = nullptr;  // Reference: of the form being loaded, of the property's class, or none
  TNotifyEvent handler;             // Event of HandlerSignature::Notify
  TCloseQueryEvent close_query;     // Event of HandlerSignature::CloseQuery
};

// A published property: a constant, so that the classes' tables cost no start-up.
struct PropertyInfo {
  std::string_view name;
  PropertyKind kind;
  int min = 0;  // Integer
  int max = 0;
  std::span<const std::string_view> names = {};  // Enumeration, Set: the members' names, by value
  const ClassInfo& (*type)() = nullptr;          // Reference: the class the named component must be of
  void (*apply)(TComponent& target, const PropertyArgument& argument) = nullptr;  // sets the member
  HandlerSignature signature = HandlerSignature::Notify;                          // Event: what its handler takes
};

// A published field, which the loader fills with the component of the same name.
struct FieldInfo {
  std::string_view name;
  const ClassInfo& (*type)();
  void (*bind)(TComponent& root, TComponent& component);  // component is of `type`
  bool (*is_bound)(const TComponent& root);
};

// A published handler: a method of the form that an event names, called
// through the one of these its signature has (a stand-in may have both).
struct MethodInfo {
  std::string_view name;
  void (*call)(TComponent& root, TObject* sender) = nullptr;                          // void (TObject*)
  void (*close_query)(TComponent& root, TObject* sender, bool& can_close) = nullptr;  // void (TObject*, bool&)
};

class ClassInfo {
 public:
  using Factory = std::unique_ptr<TComponent> (*)();
  // For a control that sits on a form: the same object as its ChildControl.
  using ChildOf = ChildControl* (*)(TComponent& component);

  constexpr ClassInfo(std::string_view name, const ClassInfo& (*parent)(), Factory factory, ChildOf child_of,
                      std::span<const PropertyInfo> properties, std::span<const FieldInfo> fields,
                      std::span<const MethodInfo> methods)
      : name_(name),
        parent_(parent),
        factory_(factory),
        child_of_(child_of),
        properties_(properties),
        fields_(fields),
        methods_(methods) {}

  std::string_view Name() const { return name_; }
  bool IsCreatable() const { return factory_ != nullptr; }
  std::unique_ptr<TComponent> Create() const;
  bool InheritsFrom(const ClassInfo& ancestor) const;
  const ClassInfo* Parent() const { return parent_ == nullptr ? nullptr : &parent_(); }
  // `component`, an object of this class, as the control on a form it is;
  // nullptr for a class that is none.
  ChildControl* AsChildControl(TComponent& component) const {
    return child_of_ == nullptr ? nullptr : child_of_(component);
  }

  // These look in the class and then in its ancestors.
  const PropertyInfo* FindProperty(std::string_view name) const;
  const FieldInfo* FindField(std::string_view name) const;
  const MethodInfo* FindMethod(std::string_view name) const;
  // Every published field of the class and its ancestors.
  std::vector<const FieldInfo*> AllFields() const;

  // Applies a stored value to `target`, an object of this class or a derived
  // one; `root` is the form being loaded, which owns the components and the
  // handlers that values name. Throws PropertyError for a value the property
  // cannot take.
  static void SetProperty(const PropertyInfo& property, TComponent& target, const stream::Value& value,
                          TComponent& root);

  // A published property as the form language's reference lists it (a
  // program that never asks carries none of it: the linker drops it).
  struct PropertyDescription {
    std::string_view name;
    std::string takes;  // "an integer from 0 to 32767", "one of bsNone, bsSingle", ...
    bool is_event;
  };
  // The properties the class itself publishes, not its ancestors', in order.
  std::vector<PropertyDescription> OwnProperties() const;

 private:
  // A class publishes a handful of names: lists searched in order are all it takes.
  std::string_view name_;
  const ClassInfo& (*parent_)();
  Factory factory_;
  ChildOf child_of_;
  std::span<const PropertyInfo> properties_;
  std::span<const FieldInfo> fields_;
  std::span<const MethodInfo> methods_;
};

// `component` as a T, or nullptr when its class is not T's or one derived
// from it: a cast by the registry's own class relation, with no RTTI.
template <class T>
T* ComponentAs(TComponent* component) {
  return component != nullptr && component->Class().InheritsFrom(T::StaticClass()) ? static_cast<T*>(component)
                                                                                   : nullptr;
}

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
// Nothing can be shown yet then: a second class under a taken name is kept
// as a fault that the first lookup throws (FindClass, RegisteredClasses),
// inside the program's entry block, where it is shown.
struct ClassRegistration {
  explicit ClassRegistration(const ClassInfo& info) noexcept;
};

// Declares the class's registration: StaticClass() and Class().
#define GUI_DECLARE_CLASS()                     \
 public:                                        \
  static const ::gui::ClassInfo& StaticClass(); \
  const ::gui::ClassInfo& Class() const override { return StaticClass(); }

}  // namespace gui
