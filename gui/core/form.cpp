/*
 * Describes TForm's stored properties for the form reader, and drives its native window from
 * creation to close. CreateWindowAndControls makes the window, FitToScreen picks a layout through
 * LayOut and moves the window into the work area, and CreateControls gives each child control its
 * native side. The shared vector placed_ and index focus_ record each control by its position on
 * the window. Later pixel-density and text-size changes call LayOut again, always from the stored
 * bounds. Handler failures go to the application through RunHandler or ReportFailure, so every
 * window event returns normally.
 */
#include "gui/core/form.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "gui/core/application.h"
#include "gui/core/class_builder.h"
#include "gui/core/error.h"
#include "gui/core/handler.h"
#include "gui/core/keyboard_rules.h"
#include "gui/core/property_error.h"
#include "gui/core/screen_place.h"
#include "gui/core/stream/icon_data.h"

namespace gui {

const ClassInfo& TForm::StaticClass() {
  using namespace publish;
  // By value: each enumeration's members in order.
  static constexpr std::string_view kBorderIcons[] = {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"};
  static constexpr std::string_view kBorderStyles[] = {"bsNone",   "bsSingle",     "bsSizeable",
                                                       "bsDialog", "bsToolWindow", "bsSizeToolWin"};
  static constexpr std::string_view kPositions[] = {"poDesigned", "poScreenCenter"};
  // Each name array is indexed by enumerator value, so its length must equal the last enumerator
  // plus one; an enumerator added without a name stops the build here.
  static_assert(std::size(kBorderIcons) == static_cast<std::size_t>(TBorderIcon::biHelp) + 1);
  static_assert(std::size(kBorderStyles) == static_cast<std::size_t>(TFormBorderStyle::bsSizeToolWin) + 1);
  static_assert(std::size(kPositions) == static_cast<std::size_t>(TPosition::poScreenCenter) + 1);
  static constexpr PropertyInfo kProperties[] = {
      Integer<&TForm::SetClientWidth>("ClientWidth", 0, 32767),
      Integer<&TForm::SetClientHeight>("ClientHeight", 0, 32767),
      Integer<&TForm::SetHorzScrollBarPage>("HorzScrollBar.Page", 0, 32767),
      Integer<&TForm::SetVertScrollBarPage>("VertScrollBar.Page", 0, 32767),
      Reference<&TForm::SetActiveControl>("ActiveControl"),
      SetOf<&TForm::SetBorderIcons>("BorderIcons", kBorderIcons),
      Enumeration<&TForm::SetBorderStyle>("BorderStyle", kBorderStyles),
      Enumeration<&TForm::SetPosition>("Position", kPositions),
      Binary<&TForm::SetIconData>("Icon.Data"),
      Event<&TForm::OnCreate>("OnCreate"),
      Event<&TForm::OnActivate>("OnActivate"),
      Event<&TForm::OnClose>("OnClose"),
      Event<&TForm::OnCloseQuery>("OnCloseQuery"),
  };
  static constexpr ClassInfo info =
      DescribeClass<TForm>("TForm", &TWinControl::StaticClass, kAbstract, {.properties = kProperties});
  return info;
}

TForm::~TForm() {
  // placed_ holds pointers to components that DestroyComponents is about to delete, so it is
  // emptied first.
  placed_.clear();
  // The controls' native windows go before the form's own.
  DestroyComponents();
  // window_ points into the peer that DestroyPeer frees, so it is cleared before that.
  window_ = nullptr;
  DestroyPeer();
}

void TForm::SetActiveControl(TWinControl* control) {
  // Only the form itself is refused; the PropertyError lets the form loader report the stored
  // value's offset.
  if (control == this) throw PropertyError("a form cannot be its own active control");
  active_control_ = control;
}

void TForm::SetIconData(std::span<const std::uint8_t> data) {
  try {
    // icon_ is assigned only after ReadBmp succeeds, so a bad icon leaves the previous one in
    // place.
    icon_ = ReadBmp(stream::UnframeIconData(data));
  } catch (const Error& e) {
    // Only Error is translated, so the loader reports it as a property failure; other exceptions
    // pass through unchanged.
    throw PropertyError(std::string("icon: ") + e.what());
  }
}

void TForm::DoCreate() noexcept { RunHandler(*this, OnCreate, this); }

void TForm::HideWindow() {
  // The native call is skipped when there is no window or it is already hidden, but visible_ is
  // cleared either way.
  if (window_ != nullptr && visible_) window_->SetVisible(false);
  visible_ = false;
}

void TForm::CloseRequested() noexcept {
  bool can_close = true;
  // A handler that clears can_close ends the request here, with the window untouched.
  RunHandler(*this, OnCloseQuery, this, can_close);
  if (!can_close) return;
  try {
    // OnClose is called directly inside the try rather than through RunHandler, so a throw from it
    // skips the hiding below and the window stays.
    if (OnClose) OnClose(this);
    // A form with no application takes the main-form path below.
    if (application_ != nullptr && application_->MainForm() != this) return HideWindow();
    // The others first: none takes the activation as the main window goes.
    for (std::size_t i = 0; application_ != nullptr && i < application_->ComponentCount(); ++i) {
      if (auto* form = ComponentAs<TForm>(&application_->Component(i)); form != nullptr && form != this) {
        form->HideWindow();
      }
    }
    // visible_ is cleared before Close, so a later SessionClosing does not run OnClose a second
    // time.
    visible_ = false;
    if (window_ != nullptr) window_->Close();
  } catch (...) {
    ReportFailure(*this);
  }
}

void TForm::SessionClosing() noexcept {
  // Only a still-visible form runs OnClose, so a form already closed is skipped.
  if (visible_) RunHandler(*this, OnClose, this);
  visible_ = false;
}

void TForm::CreateWindowAndControls(Backend& backend, const FormPeer* owner) {
  // A second call does nothing, so the controls are never created twice.
  if (window_ != nullptr) return;
  const int pixels_per_inch = backend.ScreenPixelsPerInch();
  FormDescription description;
  description.caption = Caption();
  description.place = {Left(), Top()};
  // Only the client area is scaled here; the place stays in screen pixels.
  description.client = ScaledToScreen(Size{ClientWidth(), ClientHeight()}, pixels_per_inch);
  description.frame = Frame();
  description.icon = icon_ ? &*icon_ : nullptr;
  description.owner = owner;
  std::unique_ptr<FormPeer> created = backend.CreateForm(description, *this);
  // The reference is taken before the move, because created is empty once SetPeer owns the peer.
  FormPeer& window = *created;
  SetPeer(std::move(created), pixels_per_inch);
  window_ = &window;
  // The window's own pixels per inch are used, since it may sit on a screen other than the one the
  // back end reports.
  FitToScreen(window.PixelsPerInch(), {Left(), Top()}, position_ == TPosition::poScreenCenter, backend.ScreenSize());
  // Controls come after FitToScreen so that they are made at the layout it chose.
  CreateControls(window);
}

void TForm::FitToScreen(int screen_pixels_per_inch, Point place, bool centred, Size screen) {
  FormPeer& window = *window_;
  const Bounds work = window.WorkArea();
  const int before = PixelsPerInch();
  // The window's client area follows the layout.
  if (LayOut(screen_pixels_per_inch, window.FrameThickness(), Size{work.width, work.height}) != before) BoundsChanged();
  const Size frame = window.FrameSize();
  if (centred) place = CentredOn(screen, frame);
  if (!Inside(work, place, frame)) {
    if (centred) {
      // in_work is relative to the work area, so the work area's corner is added: in_work (50, 20)
      // in a work area starting at (100, 0) gives (150, 20).
      const Point in_work = CentredOn(Size{work.width, work.height}, frame);
      place = {work.left + in_work.left, work.top + in_work.top};
    }
    place = MovedInside(work, place, frame);
  }
  // The window moves only when its place actually changed.
  if (place != Point{Left(), Top()}) MoveTo(place.left, place.top);
}

int TForm::LayOut(int pixels_per_inch, Size frame_extra, Size area) {
  FormPeer& window = *window_;
  // From the stored layout, never the last scaled one: no rounding piles up.
  const TextDpi text = TextPixelsPerInch(ScreenDpi{pixels_per_inch}, window.MessageFontHeight(pixels_per_inch));
  const int layout = FittingPixelsPerInch(Size{ClientWidth(), ClientHeight()}, frame_extra, area, text.value);
  // The window gets both the layout density and the font density derived from it and the text
  // size.
  window.SetLayoutPixelsPerInch(layout, FontPixelsPerInch(LayoutDpi{layout}, ScreenDpi{pixels_per_inch}, text));
  pixels_per_inch_ = layout;
  if (placed_.empty()) return layout;
  std::vector<Bounds> bounds(placed_.size());
  for (std::size_t i = 0; i < placed_.size(); ++i) {
    // Each control's density is set before its ScreenBounds is read, so its bounds come out at the
    // new layout.
    placed_[i]->pixels_per_inch_ = layout;
    bounds[i] = placed_[i]->ScreenBounds();
  }
  // Index i of bounds matches index i of placed_, which is the control's position on the window,
  // so all move in one call.
  window.PlaceControls(bounds);
  return layout;
}

void TForm::PixelsPerInchChanged(int pixels_per_inch, const Bounds& suggested) noexcept {
  if (window_ == nullptr) return;
  try {
    // As Windows documents it: the suggestion taken as it is, in one move,
    // even where it crosses the work area's edge (the person is dragging).
    window_->SetFrameBounds(suggested);
    PlaceChanged(suggested);
    // The window's pixels per inch are already the new ones.
    LayOut(pixels_per_inch, {}, window_->ClientSize());
  } catch (...) {
    ReportFailure(*this);
  }
}

void TForm::PlaceChanged(const Bounds& frame) noexcept {
  // Recorded, not pushed back: the window is there already.
  left_ = frame.left;
  // Fields are written directly rather than through SetLeft and SetTop, so no move goes back to
  // the native window.
  top_ = frame.top;
}

void TForm::TextSizeChanged() noexcept {
  if (window_ == nullptr) return;
  try {
    FormPeer& window = *window_;
    const Bounds work = window.WorkArea();
    const Size thickness = window.FrameThickness();
    const int layout = LayOut(window.PixelsPerInch(), thickness, Size{work.width, work.height});
    const Size client = ScaledToScreen(Size{ClientWidth(), ClientHeight()}, layout);
    // The frame size is the scaled client plus the frame thickness, and it is clamped into the
    // work area.
    const Point place =
        MovedInside(work, {Left(), Top()}, {client.width + thickness.width, client.height + thickness.height});
    // Place and client size in one move, inside the work area.
    MoveTo(place.left, place.top);
  } catch (...) {
    ReportFailure(*this);
  }
}

void TForm::CreateControls(FormPeer& window) {
  const TabCycle cycle = TabCycleOf(*this);
  const int pixels_per_inch = PixelsPerInch();  // the layout's, as FitToScreen chose it
  std::vector<const TControl*> created;         // a control's position on the window is its place here
  std::vector<InputRules> input;
  for (std::size_t i = 0; i < ComponentCount(); ++i) {
    auto* control_pointer = ComponentAs<TControl>(&Component(i));
    // A component is skipped unless it is a TControl and its class supplies a ChildControl.
    ChildControl* child = control_pointer != nullptr ? Component(i).Class().AsChildControl(Component(i)) : nullptr;
    if (child == nullptr) continue;
    TControl& control = *control_pointer;
    ControlDescription description = child->Description();
    description.bounds = ScaledToScreen(control.StoredBounds(), pixels_per_inch);
    // A control is a tab stop only if the tab cycle lists it.
    description.tab_stop = std::find(cycle.stops.begin(), cycle.stops.end(), &control) != cycle.stops.end();
    description.group_start = StartsGroup(cycle, control);
    description.input = InputRulesOf(description.tab_stop, child->Pressable());
    // Every control gets the same layout density, and its index in created and placed_ becomes its
    // position on the window.
    control.SetPeer(window.CreateControl(description, *child), pixels_per_inch);
    created.push_back(&control);
    placed_.push_back(&control);
    input.push_back(description.input);
  }
  auto position = [&created](const TControl* control) -> std::optional<std::size_t> {
    const auto found = std::find(created.begin(), created.end(), control);
    if (found == created.end()) return std::nullopt;
    return static_cast<std::size_t>(found - created.begin());
  };
  ControlArrangement arrangement;
  // The window order lists controls, and those without a native side are dropped; the rest become
  // window positions.
  for (const TControl* control : WindowOrderOf(*this, cycle)) {
    if (const auto at = position(control)) arrangement.order.push_back(*at);
  }
  arrangement.enter_presses = DefaultControls(input);
  window.ArrangeControls(arrangement);
  // focus_ stays empty when the first control to focus has no native side.
  focus_ = position(cycle.first_focus);
}

Bounds TForm::ScreenBounds() const {
  const Size client = ScaledToScreen(Size{ClientWidth(), ClientHeight()}, PixelsPerInch());
  // The place stays unscaled while the client area is scaled by the layout density.
  return {Left(), Top(), client.width, client.height};
}

void TForm::RestoreFocus() noexcept {
  if (window_ == nullptr) return;
  try {
    // An empty focus_ is passed on as it is.
    window_->FocusControl(focus_);
  } catch (...) {
    ReportFailure(*this);
  }
}

void TForm::Activated() noexcept {
  RestoreFocus();
  // Restoring a minimised window and bringing it to the front may each
  // report the same activation.
  if (active_) return;
  // active_ is set before the handler runs, so an activation reported again from inside it does
  // not rerun OnActivate.
  active_ = true;
  RunHandler(*this, OnActivate, this);  // last: the handler may do anything
}

void TForm::Deactivated(std::optional<std::size_t> focused) noexcept {
  active_ = false;
  // An empty report keeps the last recorded focus.
  if (focused) focus_ = focused;
}

void TForm::FocusReturned() noexcept { RestoreFocus(); }

}  // namespace gui
