// The classes known by name: the library's own (standard_classes.cpp), and
// each of a program's, registered where it is defined (a ClassRegistration
// beside its StaticClass).
#include <map>
#include <string>
#include <vector>

#include "gui/core/class_info.h"
#include "gui/core/error.h"

namespace gui {
namespace {

// Safe to use from any module's start-up, whatever the order of start-up.
std::map<std::string, const ClassInfo*, std::less<>>& Registry() {
  static std::map<std::string, const ClassInfo*, std::less<>> registry;
  return registry;
}

}  // namespace

void RegisterStandardClasses();

namespace {

// The registry for lookups: the library's own classes in it first.
const std::map<std::string, const ClassInfo*, std::less<>>& Known() {
  static const bool standard_classes_registered = (RegisterStandardClasses(), true);
  (void)standard_classes_registered;
  return Registry();
}

}  // namespace

const ClassInfo* FindClass(std::string_view name) {
  const auto& registry = Known();
  auto found = registry.find(name);
  return found == registry.end() ? nullptr : found->second;
}

std::vector<const ClassInfo*> RegisteredClasses() {
  std::vector<const ClassInfo*> classes;
  for (const auto& entry : Known()) classes.push_back(entry.second);
  return classes;
}

void RegisterComponentClass(const ClassInfo& info) {
  auto [at, added] = Registry().emplace(info.Name(), &info);
  if (!added && at->second != &info)
    throw Error(Message({"class '", info.Name(), "': registered twice, by two classes"}));
}

}  // namespace gui
