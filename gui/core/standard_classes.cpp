// The library's own classes, known by name before any lookup. Listed here
// rather than registered beside each class: the registry calls this, so a
// class in a file of its own is linked and known whatever the link order.
#include "gui/core/class_info.h"
#include "gui/core/controls.h"

namespace gui {

void RegisterStandardClasses() {
  for (const ClassInfo* info : {&TButton::StaticClass(), &TLabel::StaticClass(), &TMemo::StaticClass()}) {
    RegisterComponentClass(*info);
  }
}

}  // namespace gui
