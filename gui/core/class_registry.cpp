// The one place where classes become known by name.
#include <map>
#include <string>

#include "gui/core/class_info.h"
#include "gui/core/controls.h"
#include "gui/core/form.h"

namespace gui {
namespace {

std::map<std::string, const ClassInfo*, std::less<>>& Registry() {
  static std::map<std::string, const ClassInfo*, std::less<>> registry = [] {
    std::map<std::string, const ClassInfo*, std::less<>> standard;
    for (const ClassInfo* info : {&TButton::StaticClass(), &TLabel::StaticClass(), &TMemo::StaticClass()}) {
      standard.emplace(info->Name(), info);
    }
    return standard;
  }();
  return registry;
}

}  // namespace

const ClassInfo* FindClass(std::string_view name) {
  const auto& registry = Registry();
  auto found = registry.find(name);
  return found == registry.end() ? nullptr : found->second;
}

void RegisterClass(const ClassInfo& info) {
  auto [at, added] = Registry().emplace(info.Name(), &info);
  if (!added && at->second != &info) throw std::logic_error("two classes are registered as " + info.Name());
}

}  // namespace gui
