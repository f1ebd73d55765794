#pragma once
// Event handlers, and running them so that a failure inside one reaches the
// person instead of the window system.

#include <functional>

namespace gui {

class TComponent;
class TObject;

using TNotifyEvent = std::function<void(TObject* sender)>;
// Asks whether a form may close: the handler sets `can_close` to false to
// keep it. Bound by the stored form to a handler of the form: the method and
// the form it is called on, as small as the event is rare.
struct TCloseQueryEvent {
  void (*call)(TComponent& form, TObject* sender, bool& can_close) = nullptr;
  TComponent* form = nullptr;
  explicit operator bool() const { return call != nullptr && form != nullptr; }
  void operator()(TObject* sender, bool& can_close) const { call(*form, sender, can_close); }
};

// Runs an event handler; a failure inside it goes to the application that
// owns `origin` (or to standard error when there is none).
void RunHandler(TComponent& origin, const TNotifyEvent& handler, TObject* sender) noexcept;
// The same for a close query; one that fails keeps the form (`can_close` false).
void RunHandler(TComponent& origin, const TCloseQueryEvent& handler, TObject* sender, bool& can_close) noexcept;

// Sends the exception being handled where RunHandler sends a handler's
// failure. Call it in a catch block.
void ReportFailure(TComponent& origin) noexcept;

}  // namespace gui
