#pragma once
// How a class describes its published properties, fields and handlers to
// the class registry: constant tables of one line per published name, which
// the class's StaticClass returns. Only the files that define classes include
// it. A class of the library, for example:
//
//   const ClassInfo& TLabel::StaticClass() {
//     using namespace publish;
//     static constexpr PropertyInfo kProperties[] = {
//         Boolean<&TLabel::SetAutoSize>("AutoSize"),
//     };
//     static constexpr ClassInfo info =
//         DescribeClass<TLabel>("TLabel", &TControl::StaticClass, kCreatable, {.properties = kProperties});
//     return info;
//   }
//
// and a form of the program publishes its fields and handlers the same way
// (publish::Field, publish::Method).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "gui/core/class_info.h"
#include "gui/core/controls.h"
#include "gui/core/stream/value.h"

namespace gui {

namespace detail {

// The class and the argument of a setter, `void (C::*)(A)`.
template <class M>
struct SetterOf;
template <class C, class A>
struct SetterOf<void (C::*)(A)> {
  using Class = C;
  using Argument = A;
};
template <class C, class A>
struct SetterOf<void (C::*)(A) noexcept> : SetterOf<void (C::*)(A)> {};

// The class and the type of a data member, `F C::*`.
template <class M>
struct DataMemberOf;
template <class C, class F>
struct DataMemberOf<F C::*> {
  using Class = C;
  using Type = F;
};

// The handler's class and signature of `void (C::*)(TObject*)` and
// `void (C::*)(TObject*, bool&)`.
template <class M>
struct MethodOf;
template <class C>
struct MethodOf<void (C::*)(TObject*)> {
  using Class = C;
  static constexpr HandlerSignature kSignature = HandlerSignature::Notify;
};
template <class C>
struct MethodOf<void (C::*)(TObject*, bool&)> {
  using Class = C;
  static constexpr HandlerSignature kSignature = HandlerSignature::CloseQuery;
};
template <class C>
struct MethodOf<void (C::*)(TObject*) noexcept> : MethodOf<void (C::*)(TObject*)> {};
template <class C>
struct MethodOf<void (C::*)(TObject*, bool&) noexcept> : MethodOf<void (C::*)(TObject*, bool&)> {};

template <auto Set>
void ApplyNumber(TComponent& target, const PropertyArgument& argument) {
  using S = SetterOf<decltype(Set)>;
  (static_cast<typename S::Class&>(target).*Set)(static_cast<typename S::Argument>(argument.number));
}

template <auto Set>
void ApplyText(TComponent& target, const PropertyArgument& argument) {
  (static_cast<typename SetterOf<decltype(Set)>::Class&>(target).*Set)(argument.value.text);
}

template <auto Set>
void ApplyBytes(TComponent& target, const PropertyArgument& argument) {
  (static_cast<typename SetterOf<decltype(Set)>::Class&>(target).*Set)(argument.value.bytes);
}

template <auto Set>
void ApplyComponent(TComponent& target, const PropertyArgument& argument) {
  using S = SetterOf<decltype(Set)>;
  (static_cast<typename S::Class&>(target).*Set)(static_cast<typename S::Argument>(argument.component));
}

template <auto Member>
void ApplyHandler(TComponent& target, const PropertyArgument& argument) {
  using M = DataMemberOf<decltype(Member)>;
  if constexpr (std::is_same_v<typename M::Type, TCloseQueryEvent>) {
    static_cast<typename M::Class&>(target).*Member = argument.close_query;
  } else {
    static_cast<typename M::Class&>(target).*Member = argument.handler;
  }
}

template <class T>
std::unique_ptr<TComponent> Instantiate() {
  return std::make_unique<T>();
}

template <class T>
ChildControl* AsChild(TComponent& component) {
  return &static_cast<T&>(component);
}

}  // namespace detail

// One line per published name, each checked by the generic setter
// (ClassInfo::SetProperty) before the member gets it.
namespace publish {

template <auto Set>
constexpr PropertyInfo Integer(std::string_view name, int min, int max) {
  return {name, PropertyKind::Integer, min, max, {}, nullptr, &detail::ApplyNumber<Set>};
}

template <auto Set>
constexpr PropertyInfo Boolean(std::string_view name) {
  return {name, PropertyKind::Boolean, 0, 0, {}, nullptr, &detail::ApplyNumber<Set>};
}

template <auto Set>
constexpr PropertyInfo String(std::string_view name) {
  return {name, PropertyKind::Text, 0, 0, {}, nullptr, &detail::ApplyText<Set>};
}

// `names` are the enumeration's members' names, in the order of their values from 0.
template <auto Set>
constexpr PropertyInfo Enumeration(std::string_view name, std::span<const std::string_view> names) {
  return {name, PropertyKind::Enumeration, 0, 0, names, nullptr, &detail::ApplyNumber<Set>};
}

// A set of enumeration members, passed to the setter as a bit mask (bit n: the member of value n).
template <auto Set>
constexpr PropertyInfo SetOf(std::string_view name, std::span<const std::string_view> names) {
  return {name, PropertyKind::Set, 0, 0, names, nullptr, &detail::ApplyNumber<Set>};
}

template <auto Set>
constexpr PropertyInfo Binary(std::string_view name) {
  return {name, PropertyKind::Binary, 0, 0, {}, nullptr, &detail::ApplyBytes<Set>};
}

// A component of the form being loaded, named by an identifier, of the
// class the setter takes a pointer to.
template <auto Set>
constexpr PropertyInfo Reference(std::string_view name) {
  using Pointed = std::remove_pointer_t<typename detail::SetterOf<decltype(Set)>::Argument>;
  return {name, PropertyKind::Reference, 0, 0, {}, &Pointed::StaticClass, &detail::ApplyComponent<Set>};
}

// An event (a TNotifyEvent or TCloseQueryEvent member), bound to the handler
// of the form being loaded that the value names.
template <auto Member>
constexpr PropertyInfo Event(std::string_view name) {
  using Type = typename detail::DataMemberOf<decltype(Member)>::Type;
  PropertyInfo info{name, PropertyKind::Event, 0, 0, {}, nullptr, &detail::ApplyHandler<Member>};
  if (std::is_same_v<Type, TCloseQueryEvent>) info.signature = HandlerSignature::CloseQuery;
  return info;
}

// A published field (a pointer to a component) that the loader fills with
// the component of the same name.
template <auto Member>
constexpr FieldInfo Field(std::string_view name) {
  using M = detail::DataMemberOf<decltype(Member)>;
  using C = typename M::Class;
  using F = std::remove_pointer_t<typename M::Type>;
  return {name, &F::StaticClass,
          [](TComponent& root, TComponent& component) { static_cast<C&>(root).*Member = static_cast<F*>(&component); },
          [](const TComponent& root) { return static_cast<const C&>(root).*Member != nullptr; }};
}

// Whether a data member `Member` (`F* C::*`) can hold a component of class
// `Component`: F is that class or a base of it that the registry knows.
template <class Member, class Component>
concept FieldFor =
    std::is_member_object_pointer_v<Member> && std::is_pointer_v<typename detail::DataMemberOf<Member>::Type> &&
    std::is_base_of_v<std::remove_pointer_t<typename detail::DataMemberOf<Member>::Type>, Component> && requires {
  std::remove_pointer_t<typename detail::DataMemberOf<Member>::Type>::StaticClass();
};

// Whether `Member` is a handler of `Signature`: `void (C::*)(TObject* sender)`,
// or for OnCloseQuery `void (C::*)(TObject* sender, bool& can_close)`.
template <class Member, HandlerSignature Signature>
concept HandlerFor = requires {
  requires detail::MethodOf<Member>::kSignature == Signature;
};

// A published handler, `void (C::*)(TObject* sender)`, or for OnCloseQuery
// `void (C::*)(TObject* sender, bool& can_close)`.
template <auto Handler>
constexpr MethodInfo Method(std::string_view name) {
  using M = detail::MethodOf<decltype(Handler)>;
  using C = typename M::Class;
  if constexpr (M::kSignature == HandlerSignature::CloseQuery) {
    return {name, nullptr, [](TComponent& root, TObject* sender, bool& can_close) {
              (static_cast<C&>(root).*Handler)(sender, can_close);
            }};
  } else {
    return {name, [](TComponent& root, TObject* sender) { (static_cast<C&>(root).*Handler)(sender); }};
  }
}

}  // namespace publish

// Whether a stored form may create objects of the class.
enum class Creation : bool { Abstract, Creatable };
inline constexpr Creation kAbstract = Creation::Abstract;
inline constexpr Creation kCreatable = Creation::Creatable;

// What a class publishes besides what its ancestors do.
struct Published {
  std::span<const PropertyInfo> properties = {};
  std::span<const FieldInfo> fields = {};
  std::span<const MethodInfo> methods = {};
};

// The ClassInfo of T, derived from `parent` (nullptr for none). A class that
// is also a ChildControl is one on its form.
template <class T>
constexpr ClassInfo DescribeClass(std::string_view name, const ClassInfo& (*parent)(), Creation creation,
                                  Published published = {}) {
  ClassInfo::Factory factory = nullptr;
  if constexpr (!std::is_abstract_v<T>) {
    if (creation == Creation::Creatable) factory = &detail::Instantiate<T>;
  }
  ClassInfo::ChildOf child_of = nullptr;
  if constexpr (std::is_base_of_v<ChildControl, T>) child_of = &detail::AsChild<T>;
  return ClassInfo(name, parent, factory, child_of, published.properties, published.fields, published.methods);
}

}  // namespace gui
