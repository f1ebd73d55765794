// The classes known by name: the library's own (standard_classes.cpp), and
// each of a program's, registered where it is defined (a ClassRegistration
// beside its StaticClass).
#include <algorithm>
#include <string>
#include <vector>

#include "gui/core/class_info.h"
#include "gui/core/error.h"

namespace gui {
namespace {

// Sorted by name. A program registers a handful of classes: a sorted vector
// is all it takes.
using Classes = std::vector<const ClassInfo*>;

// Safe to use from any module's start-up, whatever the order of start-up.
Classes& Registry() {
  static Classes registry;
  return registry;
}

Classes::iterator Place(Classes& classes, std::string_view name) {
  return std::lower_bound(classes.begin(), classes.end(), name,
                          [](const ClassInfo* info, std::string_view wanted) { return info->Name() < wanted; });
}

}  // namespace

void RegisterStandardClasses();

namespace {

// A class that a registration at start-up found under a taken name, said
// by the first lookup.
const ClassInfo*& StartUpConflict() {
  static const ClassInfo* conflict = nullptr;
  return conflict;
}

// Adds `info`; returns nullptr, or `info` itself when another class holds its name.
const ClassInfo* Insert(const ClassInfo& info) {
  Classes& registry = Registry();
  const auto at = Place(registry, info.Name());
  if (at != registry.end() && (*at)->Name() == info.Name()) return *at == &info ? nullptr : &info;
  registry.insert(at, &info);
  return nullptr;
}

std::string TwiceMessage(const ClassInfo& info) {
  return Message({"class '", info.Name(), "': registered twice, by two classes"});
}

// The registry for lookups: the library's own classes in it first.
Classes& Known() {
  if (StartUpConflict() != nullptr) {
    throw Error(TwiceMessage(*StartUpConflict()) + ": give each class a name of its own");
  }
  static const bool standard_classes_registered = (RegisterStandardClasses(), true);
  (void)standard_classes_registered;
  return Registry();
}

}  // namespace

const ClassInfo* FindClass(std::string_view name) {
  Classes& registry = Known();
  const auto found = Place(registry, name);
  return found != registry.end() && (*found)->Name() == name ? *found : nullptr;
}

std::vector<const ClassInfo*> RegisteredClasses() { return Known(); }

void RegisterComponentClass(const ClassInfo& info) {
  if (Insert(info) != nullptr) throw Error(TwiceMessage(info));
}

ClassRegistration::ClassRegistration(const ClassInfo& info) noexcept {
  if (const ClassInfo* refused = Insert(info); refused != nullptr && StartUpConflict() == nullptr) {
    StartUpConflict() = refused;
  }
}

}  // namespace gui
