#pragma once
// How a class describes its published properties, fields and handlers to
// the class registry: a ClassBuilder, one published name at a time. Only the
// files that define classes include it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "gui/core/class_info.h"
#include "gui/core/property_error.h"
#include "gui/core/stream/value.h"

namespace gui {

// Builds the ClassInfo of T, one published name at a time.
template <class T>
class ClassBuilder {
 public:
  ClassBuilder(std::string name, const ClassInfo* parent) : info_(std::move(name), parent, nullptr) {}

  ClassBuilder& Creatable() {
    info_.factory_ = []() -> std::unique_ptr<TComponent> { return std::make_unique<T>(); };
    return *this;
  }

  ClassBuilder& Integer(std::string name, void (T::*set)(int), int min, int max) {
    const auto takes = [min, max] { return "an integer from " + std::to_string(min) + " to " + std::to_string(max); };
    return Property(std::move(name), takes, [set, min, max](T& target, const stream::Value& value, TComponent&) {
      Expect(value.IsInteger(), "an integer", value);
      if (value.integer < min || value.integer > max) {
        throw PropertyError(std::to_string(value.integer) + " is out of range (" + std::to_string(min) + " to " +
                            std::to_string(max) + ")");
      }
      (target.*set)(static_cast<int>(value.integer));
    });
  }

  ClassBuilder& Boolean(std::string name, void (T::*set)(bool)) {
    return Property(
        std::move(name), [] { return std::string("True or False"); },
        [set](T& target, const stream::Value& value, TComponent&) {
          Expect(value.IsBoolean(), "True or False", value);
          (target.*set)(value.tag == stream::Tag::True);
        });
  }

  ClassBuilder& Text(std::string name, void (T::*set)(std::string)) {
    return Property(
        std::move(name), [] { return std::string("a string"); },
        [set](T& target, const stream::Value& value, TComponent&) {
          Expect(value.IsText(), "a string", value);
          (target.*set)(value.text);
        });
  }

  template <class E>
  ClassBuilder& Enumeration(std::string name, void (T::*set)(E), std::vector<std::pair<std::string, E>> names) {
    const auto takes = [&names] { return "one of " + Listed(names); };
    return Property(std::move(name), takes, [set, names](T& target, const stream::Value& value, TComponent&) {
      Expect(value.tag == stream::Tag::Ident, "an identifier", value);
      (target.*set)(Lookup(names, value.text));
    });
  }

  // A set of enumeration members, passed to the setter as a bit mask.
  template <class E>
  ClassBuilder& SetOf(std::string name, void (T::*set)(std::uint32_t), std::vector<std::pair<std::string, E>> names) {
    const auto takes = [&names] { return "a set of any of " + Listed(names); };
    return Property(std::move(name), takes, [set, names](T& target, const stream::Value& value, TComponent&) {
      Expect(value.tag == stream::Tag::Set, "a set", value);
      std::uint32_t bits = 0;
      for (const std::string& member : value.members) bits |= 1u << static_cast<unsigned>(Lookup(names, member));
      (target.*set)(bits);
    });
  }

  ClassBuilder& Binary(std::string name, void (T::*set)(std::span<const std::uint8_t>)) {
    return Property(
        std::move(name), [] { return std::string("binary data"); },
        [set](T& target, const stream::Value& value, TComponent&) {
          Expect(value.tag == stream::Tag::Binary, "binary data", value);
          (target.*set)(value.bytes);
        });
  }

  // A component of the form being loaded, named by an identifier.
  template <class C>
  ClassBuilder& Reference(std::string name, void (T::*set)(C*)) {
    const auto takes = [] { return "the name of a " + C::StaticClass().Name() + " of the form, or nil"; };
    return Property(std::move(name), takes, [set](T& target, const stream::Value& value, TComponent& root) {
      if (value.tag == stream::Tag::Nil) return (target.*set)(nullptr);
      Expect(value.tag == stream::Tag::Ident, "a component name", value);
      TComponent* found = root.Name() == value.text ? &root : root.FindComponent(value.text);
      if (found == nullptr) throw PropertyError("no component named '" + value.text + "'");
      auto* typed = dynamic_cast<C*>(found);
      if (typed == nullptr) {
        throw PropertyError("'" + value.text + "' is a " + found->Class().Name() + ", not a " +
                            C::StaticClass().Name());
      }
      (target.*set)(typed);
    });
  }

  // An event, bound to the handler of the form being loaded that the value names.
  ClassBuilder& Event(std::string name, TNotifyEvent T::*event) {
    const auto apply = [event](T& target, const stream::Value& value, TComponent& root) {
      if (value.tag == stream::Tag::Nil) return void(target.*event = nullptr);
      Expect(value.tag == stream::Tag::Ident, "a handler name", value);
      const ClassInfo::MethodBinder* method = root.Class().FindMethod(value.text);
      if (method == nullptr) {
        throw PropertyError(root.Class().Name() + " has no published handler '" + value.text + "'");
      }
      target.*event = (*method)(root);
    };
    const auto takes = [] { return std::string("the name of a handler the form publishes, or nil"); };
    return Property(std::move(name), takes, apply, /*is_event=*/true);
  }

  // A published field that the loader fills with the component of the same name.
  template <class F>
  ClassBuilder& Field(std::string name, F* T::*field) {
    info_.fields_.push_back(
        ClassInfo::Field{std::move(name), &F::StaticClass(),
                         [field](TComponent& root, TComponent& component) {
                           static_cast<T&>(root).*field = &dynamic_cast<F&>(component);
                         },
                         [field](const TComponent& root) { return static_cast<const T&>(root).*field != nullptr; }});
    return *this;
  }

  ClassBuilder& Method(std::string name, void (T::*method)(TObject* sender)) {
    info_.methods_.push_back({std::move(name), [method](TComponent& root) -> TNotifyEvent {
                                T* self = &static_cast<T&>(root);
                                return [self, method](TObject* sender) { (self->*method)(sender); };
                              }});
    return *this;
  }

  ClassInfo Build() { return std::move(info_); }

 private:
  // `takes` says what the property takes, for the form language's
  // reference: called only where the library describes its properties (the
  // host build), so that the program carries neither the texts nor the code.
  template <class D, class F>
  ClassBuilder& Property(std::string name, const D& takes, F apply, bool is_event = false) {
    const auto set = [apply](TComponent& target, const stream::Value& value, TComponent& root) {
      apply(static_cast<T&>(target), value, root);
    };
#ifdef GUI_DESCRIBED_PROPERTIES
    info_.properties_.push_back({std::move(name), set, takes(), is_event});
#else
    (void)takes;
    (void)is_event;
    info_.properties_.push_back({std::move(name), set});
#endif
    return *this;
  }

  static void Expect(bool ok, const char* wanted, const stream::Value& value) {
    if (!ok) throw PropertyError(std::string("expected ") + wanted + ", found " + std::string(value.KindName()));
  }

  template <class E>
  static E Lookup(const std::vector<std::pair<std::string, E>>& names, const std::string& name) {
    for (const auto& [known, value] : names) {
      if (known == name) return value;
    }
    throw PropertyError("unknown value '" + name + "' (expected one of " + Listed(names) + ")");
  }

  template <class E>
  static std::string Listed(const std::vector<std::pair<std::string, E>>& names) {
    std::string listed;
    for (const auto& entry : names) listed += (listed.empty() ? "" : ", ") + entry.first;
    return listed;
  }

  ClassInfo info_;
};

}  // namespace gui
