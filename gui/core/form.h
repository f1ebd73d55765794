#pragma once
// TForm: a top-level window whose controls come from its stored form.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gui/core/bitmap.h"
#include "gui/core/controls.h"
#include "gui/core/form_types.h"
#include "gui/core/window_look.h"

namespace gui {

class TApplication;

class TForm : public TWinControl, public FormEvents {
  GUI_DECLARE_CLASS()

 public:
  ~TForm() override;

  // A form's width and height are those of its client area.
  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }
  void SetClientWidth(int width) { SetWidth(width); }
  void SetClientHeight(int height) { SetHeight(height); }

  TBorderIcons BorderIcons() const { return border_icons_; }
  void SetBorderIcons(TBorderIcons icons) { border_icons_ = icons; }
  TFormBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TFormBorderStyle style) { border_style_ = style; }
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  // The frame and caption buttons the window gets from BorderStyle and BorderIcons.
  FormFrame Frame() const { return FrameOf(border_style_, border_icons_); }

  // The control that has the focus when the form first shows.
  TWinControl* ActiveControl() const { return active_control_; }
  // One of the form's controls, or none; never the form itself.
  void SetActiveControl(TWinControl* control);

  // Page sizes of the stored scroll ranges; kept as stored.
  int HorzScrollBarPage() const { return horz_page_; }
  int VertScrollBarPage() const { return vert_page_; }
  void SetHorzScrollBarPage(int page) { horz_page_ = page; }
  void SetVertScrollBarPage(int page) { vert_page_ = page; }

  // The title-bar icon, if the form stores one.
  const std::optional<Bitmap>& Icon() const { return icon_; }
  // Takes the stored icon data: a 32-bit byte count, then a BMP file.
  void SetIconData(std::span<const std::uint8_t> data);

  // A form made by Application->CreateForm: shows its window, made on the
  // first Show (every form's but the main one's owned by the main form's
  // window), active; hides it. Close closes it as its close box does
  // (CloseRequested). Throw before Application->Initialize.
  void Show();
  void Hide();
  void Close();
  bool Visible() const { return visible_; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnActivate;
  TNotifyEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  // Runs OnCreate once the stored form is applied; a failure in it goes to
  // the owning application.
  void DoCreate() noexcept;
  // Creates the native window, scaled for the screen's pixels per inch and
  // placed by Position, then its controls in creation order, and gives the
  // window their order and default controls.
  void CreateWindowAndControls(Backend& backend, const FormPeer* owner = nullptr);
  FormPeer* Window() const { return window_; }

  // The focus goes back to the control that had it when the window was last
  // deactivated (where the tab cycle starts, the first time); OnActivate runs
  // once per becoming active, however often the window system reports it.
  // A failure inside OnActivate goes to the application.
  void Activated() noexcept override;
  void Deactivated(std::optional<std::size_t> focused) noexcept override;
  void FocusReturned() noexcept override;
  // The window takes the bounds the window system suggests, exactly, and its
  // controls are laid out again from the stored layout in the client area
  // that leaves: at the new pixels per inch (grown for a larger text), or
  // fewer where that client cannot hold them. A failure goes to the application.
  void PixelsPerInchChanged(int pixels_per_inch, const Bounds& suggested) noexcept override;
  // Left and Top follow the window: the window system owns its place.
  void PlaceChanged(const Bounds& frame) noexcept override;
  // Lays the window out again from the stored layout for the new text size,
  // as at start-up but where the window is; a failure goes to the application.
  void TextSizeChanged() noexcept override;
  // OnCloseQuery may keep the form; else OnClose runs and the window hides,
  // and for the main form every other form's window hides too and Run ends.
  // A failure in either goes to the application, and the window stays.
  void CloseRequested() noexcept override;
  // The session ends: the main form's OnClose runs, asking no OnCloseQuery,
  // unless the form closed already.
  void SessionClosing() noexcept;

 protected:
  // The window's place on the screen is not scaled; its client area is.
  Bounds ScreenBounds() const override;

 private:
  void CreateControls(FormPeer& window);
  // The window and every control laid out from the stored layout for the
  // screen the window is on, of `screen_pixels_per_inch`, at `place` (or
  // centred on a screen of size `screen`): at the screen's pixels per inch,
  // or fewer where the window would not fit the screen's work area; and
  // moved inside the work area (centred in it, if centred) where it would
  // stick out.
  void FitToScreen(int screen_pixels_per_inch, Point place, bool centred, Size screen);
  // The font and every control laid out from the stored layout for a screen
  // of `pixels_per_inch` with the system's text size, fitted so that the
  // client area and `frame_extra` around it fit `area`, the controls moved
  // at once; returns the pixels per inch of the layout. The window's own
  // size is the caller's.
  int LayOut(int pixels_per_inch, Size frame_extra, Size area);
  // Gives the focus to the control that had it last; a failure goes to the application.
  void RestoreFocus() noexcept;
  // Hides the form's window, if shown.
  void HideWindow();

  friend class TApplication;
  static TApplication& OwningApplication(const TForm* form, const char* action);

  TApplication* application_ = nullptr;  // set by the application that made the form
  bool visible_ = false;
  FormPeer* window_ = nullptr;  // the peer, as the window it is
  // The controls with a native side, by their position on the window.
  std::vector<TControl*> placed_;
  bool active_ = false;  // between an activation and the next deactivation
  // The control, by its position on the window, that gets the focus when
  // the window is activated.
  std::optional<std::size_t> focus_;
  TBorderIcons border_icons_ = BorderIconBit(TBorderIcon::biSystemMenu) | BorderIconBit(TBorderIcon::biMinimize) |
                               BorderIconBit(TBorderIcon::biMaximize);
  TFormBorderStyle border_style_ = TFormBorderStyle::bsSizeable;
  TPosition position_ = TPosition::poDesigned;
  TWinControl* active_control_ = nullptr;
  int horz_page_ = 0;
  int vert_page_ = 0;
  std::optional<Bitmap> icon_;
};

}  // namespace gui
