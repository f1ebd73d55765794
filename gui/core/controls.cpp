/*
 * Publishes the control classes' properties for the registry and keeps each control's bounds and
 * caption, pushing them to a native peer once one is attached. The bounds are scaled by the peer's
 * pixels per inch. A memo keeps its lines in a buffer and mirrors each added line into a text-log
 * peer. ChildControl reports exceptions from clicks and person-made changes instead of letting
 * them propagate.
 */
#include "gui/core/controls.h"

#include <iterator>

#include "gui/core/class_builder.h"
#include "gui/core/handler.h"

namespace gui {

// ---- TControl

const ClassInfo& TControl::StaticClass() {
  using namespace publish;
  // SetProperty checks stored bounds against these ranges before any setter runs: a Width of 40000
  // is refused.
  static constexpr PropertyInfo kProperties[] = {
      Integer<&TControl::SetLeft>("Left", -32768, 32767), Integer<&TControl::SetTop>("Top", -32768, 32767),
      Integer<&TControl::SetWidth>("Width", 0, 32767),    Integer<&TControl::SetHeight>("Height", 0, 32767),
      String<&TControl::SetCaption>("Caption"),
  };
  // A null parent, so lookups for every control class end here.
  static constexpr ClassInfo info =
      DescribeClass<TControl>("TControl", nullptr, kAbstract, {.properties = kProperties});
  return info;
}

TControl::~TControl() = default;

void TControl::SetLeft(int left) {
  left_ = left;
  BoundsChanged();
}

void TControl::SetTop(int top) {
  top_ = top;
  BoundsChanged();
}

void TControl::SetWidth(int width) {
  width_ = width;
  BoundsChanged();
}

void TControl::SetHeight(int height) {
  height_ = height;
  BoundsChanged();
}

void TControl::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  if (peer_) peer_->SetText(caption_);
}

// Computed on each call from the stored bounds and the current pixels per inch, so Rescale changes
// what the peer receives without touching stored values.
Bounds TControl::ScreenBounds() const { return ScaledToScreen(StoredBounds(), pixels_per_inch_); }

void TControl::SetPeer(std::unique_ptr<ControlPeer> peer, int pixels_per_inch) {
  peer_ = std::move(peer);
  pixels_per_inch_ = pixels_per_inch;
  // The density is set before PeerAttached runs, and a null peer detaches without calling it.
  if (peer_) PeerAttached();
}

ControlDescription TControl::DescribedAs(ControlKind kind, std::initializer_list<ControlFlag> flags) const {
  // The truth values each made in place, rather than copied from values of any type.
  ControlDescription description{.kind = kind,
                                 .name = Name(),
                                 .bounds = {},
                                 .text = caption_,
                                 .input = {},
                                 .properties = std::vector<ControlProperty>(flags.size())};
  // Entries are made for every flag, then each is given its key and truth value in the order of
  // flags.
  auto property = description.properties.begin();
  for (const ControlFlag& flag : flags) {
    property->key = flag.key;
    *std::get_if<bool>(&property->value) = flag.on;
    ++property;
  }
  return description;
}

// Both coordinates are set before one BoundsChanged, so the peer gets a single update instead of
// an intermediate position.
void TControl::MoveTo(int left, int top) {
  left_ = left;
  top_ = top;
  BoundsChanged();
}

void TControl::Rescale(int pixels_per_inch) {
  pixels_per_inch_ = pixels_per_inch;
  BoundsChanged();
}

void TControl::BoundsChanged() {
  if (peer_) peer_->SetBounds(ScreenBounds());
}

// ---- ChildControl

void ChildControl::Clicked() noexcept {
  // Clicked is noexcept: a failure in Pressed is reported for self_ rather than propagated.
  try {
    Pressed();
  } catch (...) {
    ReportFailure(self_);
  }
}

void ChildControl::PropertyChanged(PropertyKey key, const PropertyValue& value) noexcept {
  try {
    ChangedByPerson(key, value);
  } catch (...) {
    ReportFailure(self_);
  }
}

// ---- TWinControl

const ClassInfo& TWinControl::StaticClass() {
  // TabOrder is all TWinControl adds; the rest comes from TControl through the parent link.
  static constexpr PropertyInfo kProperties[] = {
      publish::Integer<&TWinControl::SetTabOrder>("TabOrder", 0, 32767),
  };
  static constexpr ClassInfo info =
      DescribeClass<TWinControl>("TWinControl", &TControl::StaticClass, kAbstract, {.properties = kProperties});
  return info;
}

// ---- TButton

const ClassInfo& TButton::StaticClass() {
  static constexpr PropertyInfo kProperties[] = {
      publish::Event<&TButton::OnClick>("OnClick"),
  };
  static constexpr ClassInfo info =
      DescribeClass<TButton>("TButton", &TWinControl::StaticClass, kCreatable, {.properties = kProperties});
  return info;
}

void TButton::Click() noexcept { RunHandler(*this, OnClick, this); }

ControlDescription TButton::Description() const { return DescribedAs(kButtonKind); }

// ---- TLabel

const ClassInfo& TLabel::StaticClass() {
  using namespace publish;
  // TLabel derives from TControl directly, so it has no TabOrder.
  static constexpr PropertyInfo kProperties[] = {
      Boolean<&TLabel::SetAutoSize>("AutoSize"),
      Boolean<&TLabel::SetParentColor>("ParentColor"),
  };
  static constexpr ClassInfo info =
      DescribeClass<TLabel>("TLabel", &TControl::StaticClass, kCreatable, {.properties = kProperties});
  return info;
}

ControlDescription TLabel::Description() const { return DescribedAs(kLabelKind); }

// ---- TMemo

// The memo's lines: kept in the core, mirrored into the native control.
class TMemo::MemoLines : public TStrings {
 public:
  explicit MemoLines(TMemo& memo) : memo_(memo) {}

  std::size_t Add(std::string_view line) override {
    // Reserve first and commit last, so that a failure anywhere leaves the
    // lines and the control as they were.
    buffer_.Reserve(line);
    // text_log_ stays null until PeerAttached, so lines added before then are only buffered.
    if (TextLogPeer* peer = memo_.text_log_) {
      // Only later lines carry a leading kLineBreak: adding "a" then "b" sends "a", then
      // kLineBreak followed by "b", so the peer's text stays the lines joined by breaks.
      if (buffer_.Count() == 0) {
        peer->AppendText(line);
      } else {
        std::string text(kLineBreak);
        text += line;
        peer->AppendText(text);
      }
    }
    buffer_.Commit(line);
    return buffer_.Count() - 1;
  }
  std::size_t Count() const override { return buffer_.Count(); }
  std::string_view operator[](std::size_t index) const override { return buffer_.Line(index, memo_.Name()); }

 private:
  TMemo& memo_;
  LineBuffer buffer_;
};

const ClassInfo& TMemo::StaticClass() {
  using namespace publish;
  // By value: TScrollStyle's members in order.
  static constexpr std::string_view kScrollStyles[] = {"ssNone",           "ssHorizontal",   "ssVertical", "ssBoth",
                                                       "ssAutoHorizontal", "ssAutoVertical", "ssAutoBoth"};
  // Keeps the name table as long as the enumeration, so each index SetProperty derives maps onto a
  // TScrollStyle member.
  static_assert(std::size(kScrollStyles) == static_cast<std::size_t>(TScrollStyle::ssAutoBoth) + 1);
  static constexpr PropertyInfo kProperties[] = {
      Boolean<&TMemo::SetReadOnly>("ReadOnly"),
      Boolean<&TMemo::SetWordWrap>("WordWrap"),
      Enumeration<&TMemo::SetScrollBars>("ScrollBars", kScrollStyles),
  };
  static constexpr ClassInfo info =
      DescribeClass<TMemo>("TMemo", &TWinControl::StaticClass, kCreatable, {.properties = kProperties});
  return info;
}

TMemo::TMemo() : ChildControl(this), lines_(std::make_unique<MemoLines>(*this)) {}

TMemo::~TMemo() = default;

// Sets the pointer that MemoLines::Add mirrors through.
void TMemo::PeerAttached() { text_log_ = &RequirePeer(Peer()->AsTextLog(), *this, "takes no appended text"); }

TStrings& TMemo::Lines() { return *lines_; }

const TStrings& TMemo::Lines() const { return *lines_; }

ControlDescription TMemo::Description() const {
  const MemoScrollBars bars = ShownScrollBars();
  ControlDescription description = DescribedAs(kMemoKind, {{kReadOnly, read_only_},
                                                           {kWordWrap, word_wrap_},
                                                           {kHorizontalScrollBar, bars.horizontal},
                                                           {kVerticalScrollBar, bars.vertical}});
  // The joined lines replace the caption that DescribedAs put in the text.
  description.text = JoinLines(*lines_);
  return description;
}

}  // namespace gui
