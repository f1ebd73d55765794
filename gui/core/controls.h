#pragma once
// The standard controls: TControl, TWinControl, TButton, TLabel and TMemo.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "gui/core/backend.h"
#include "gui/core/class_info.h"
#include "gui/core/component.h"
#include "gui/core/error.h"
#include "gui/core/form_types.h"
#include "gui/core/screen_place.h"
#include "gui/core/strings.h"
#include "gui/core/window_look.h"

namespace gui {

class TForm;

// A truth value of a control's state, as its description gives it.
struct ControlFlag {
  PropertyKey key;
  bool on = false;
};

// The standard controls' kinds, and the keys of their state, as their
// native controls know them.
inline constexpr ControlKind kButtonKind{"button"};
inline constexpr ControlKind kLabelKind{"label"};
inline constexpr ControlKind kMemoKind{"memo"};
inline constexpr PropertyKey kReadOnly{"read only"};
inline constexpr PropertyKey kWordWrap{"word wrap"};  // else long lines scroll sideways
inline constexpr PropertyKey kHorizontalScrollBar{"horizontal scroll bar"};
inline constexpr PropertyKey kVerticalScrollBar{"vertical scroll bar"};

class TControl : public TComponent {
  GUI_DECLARE_CLASS()

 public:
  ~TControl() override;

  // Stored pixels, made at 96 pixels per inch; the form scales them for the screen.
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

  // The native side, once the form's window exists.
  ControlPeer* Peer() const { return peer_.get(); }

 protected:
  // Left, Top, Width and Height as stored.
  Bounds StoredBounds() const { return {left_, top_, width_, height_}; }
  // Where the native side goes: for a control, on its form's client area.
  virtual Bounds ScreenBounds() const;
  int PixelsPerInch() const { return pixels_per_inch_; }
  void SetPeer(std::unique_ptr<ControlPeer> peer, int pixels_per_inch);
  // The peer was just made: a control that needs more of it than its text
  // and place takes it here (RequirePeer).
  virtual void PeerAttached() {}
  // Left and top at once: the native side moves once.
  void MoveTo(int left, int top);
  // A description of this control as a `kind`, with its name, caption and
  // the truth values of its state (a description's other properties are Set).
  ControlDescription DescribedAs(ControlKind kind, std::initializer_list<ControlFlag> flags = {}) const;
  void DestroyPeer() noexcept { peer_.reset(); }

 private:
  friend class TForm;  // makes its controls' native sides

  void BoundsChanged();
  // Laid out for `pixels_per_inch` from now on; the native side follows.
  void Rescale(int pixels_per_inch);

  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::string caption_;
  std::unique_ptr<ControlPeer> peer_;
  int pixels_per_inch_ = kDesignPixelsPerInch;
};

// What a control needs of its peer besides its text, place and properties
// (TextLogPeer); throws naming the control when the back end's peer lacks
// it. `capable` is what the peer's accessor gave (AsTextLog).
template <class Capability>
Capability& RequirePeer(Capability* capable, const TControl& control, const char* lacking) {
  if (capable != nullptr) return *capable;
  throw Error(Message({"control '", control.Name(), "': the back end's native control ", lacking}));
}

// A control that sits on a form, as opposed to the form itself: it says what
// it is, and takes what the person does to it. Both of the person's events
// run the control's own code through the one runner of handlers: a failure
// in it, or in a handler it runs, reaches the person and the program goes on.
class ChildControl : public ControlEvents {
 public:
  virtual ~ChildControl() = default;
  ChildControl(const ChildControl&) = delete;
  ChildControl& operator=(const ChildControl&) = delete;
  // Its kind, name, text and properties; the form adds the rest.
  virtual ControlDescription Description() const = 0;
  // A click, Space or Enter can press it.
  virtual bool Pressable() const { return false; }
  void Clicked() noexcept final;
  void PropertyChanged(PropertyKey key, const PropertyValue& value) noexcept final;

 protected:
  // `self` is the control itself, where failures are reported from.
  explicit ChildControl(TControl* self) : self_(*self) {}
  // The person pressed it, as its input rules say.
  virtual void Pressed() {}
  // The person changed the native control's property `key` to `value`.
  virtual void ChangedByPerson(PropertyKey key, const PropertyValue& value) {
    (void)key;
    (void)value;
  }

 private:
  TControl& self_;
};

// A control that can take the keyboard focus.
class TWinControl : public TControl {
  GUI_DECLARE_CLASS()

 public:
  int TabOrder() const { return tab_order_; }
  void SetTabOrder(int tab_order) { tab_order_ = tab_order; }

 private:
  int tab_order_ = 0;
};

class TButton : public TWinControl, public ChildControl {
  GUI_DECLARE_CLASS()

 public:
  TButton() : ChildControl(this) {}

  TNotifyEvent OnClick;

  // Runs OnClick, as a press by the person does.
  void Click() noexcept;

  ControlDescription Description() const override;
  bool Pressable() const override { return true; }

 protected:
  void Pressed() override { Click(); }
};

class TLabel : public TControl, public ChildControl {
  GUI_DECLARE_CLASS()

 public:
  TLabel() : ChildControl(this) {}

  // Kept as stored. No back end sizes a label to its text: a label always
  // keeps its stored size, which is what AutoSize = False asks for.
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool auto_size) { auto_size_ = auto_size; }
  // Kept as stored. A label has no colour of its own here: either way it
  // paints on its form's face colour, as a static control does.
  bool ParentColor() const { return parent_color_; }
  void SetParentColor(bool parent_color) { parent_color_ = parent_color; }

  ControlDescription Description() const override;

 private:
  bool auto_size_ = true;
  bool parent_color_ = true;
};

class TMemo : public TWinControl, public ChildControl {
  GUI_DECLARE_CLASS()

 public:
  TMemo();
  ~TMemo() override;

  TStrings& Lines();
  const TStrings& Lines() const;

  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  TScrollStyle ScrollBars() const { return scroll_bars_; }
  void SetScrollBars(TScrollStyle scroll_bars) { scroll_bars_ = scroll_bars; }
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool word_wrap) { word_wrap_ = word_wrap; }
  // The scroll bars the memo shows, from ScrollBars and WordWrap.
  MemoScrollBars ShownScrollBars() const { return ScrollBarsOf(scroll_bars_, word_wrap_); }

  // The native memo shows the lines the memo already holds.
  ControlDescription Description() const override;

 protected:
  void PeerAttached() override;

 private:
  class MemoLines;
  std::unique_ptr<MemoLines> lines_;
  TextLogPeer* text_log_ = nullptr;  // the peer's, while there is one
  bool read_only_ = false;
  TScrollStyle scroll_bars_ = TScrollStyle::ssNone;
  bool word_wrap_ = true;
};

}  // namespace gui
