// The classes known by name. Each class registers itself where it is defined
// (a ClassRegistration beside its StaticClass).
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

const ClassInfo* FindClass(std::string_view name) {
  const auto& registry = Registry();
  auto found = registry.find(name);
  return found == registry.end() ? nullptr : found->second;
}

std::vector<const ClassInfo*> RegisteredClasses() {
  std::vector<const ClassInfo*> classes;
  for (const auto& entry : Registry()) classes.push_back(entry.second);
  return classes;
}

void RegisterComponentClass(const ClassInfo& info) {
  auto [at, added] = Registry().emplace(info.Name(), &info);
  if (!added && at->second != &info) throw Error("two classes are registered as " + info.Name());
}

}  // namespace gui
