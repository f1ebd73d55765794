#include "gui/core/handler.h"

#include <cstdio>
#include <string>

#include "gui/core/application.h"
#include "gui/core/error.h"

namespace gui {
namespace {

// The first of `component` and its owners that is a T: the form it is or
// is on, the application that owns it.
template <class T>
T* Owning(TComponent& component) {
  for (TComponent* owner = &component; owner != nullptr; owner = owner->Owner()) {
    if (auto* found = ComponentAs<T>(owner)) return found;
  }
  return nullptr;
}

}  // namespace

void RunHandler(TComponent& origin, const TNotifyEvent& handler, TObject* sender) noexcept {
  if (!handler) return;
  try {
    handler(sender);
  } catch (...) {
    ReportFailure(origin);
  }
}

void RunHandler(TComponent& origin, const TCloseQueryEvent& handler, TObject* sender, bool& can_close) noexcept {
  if (!handler) return;
  try {
    handler(sender, can_close);
  } catch (...) {
    can_close = false;
    ReportFailure(origin);
  }
}

void ReportFailure(TComponent& origin) noexcept {
  const std::string message = DescribeCurrentException();
  if (auto* application = Owning<TApplication>(origin)) {
    application->HandleException(message, Owning<TForm>(origin));
  } else {
    // fputs rather than fprintf: the Windows runtime's own, no formatting code linked in.
    std::fputs(message.c_str(), stderr);
    std::fputc('\n', stderr);
  }
}

}  // namespace gui
