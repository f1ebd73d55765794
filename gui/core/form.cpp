#include "gui/core/form.h"

#include <string>
#include <vector>

#include "gui/core/class_builder.h"
#include "gui/core/error.h"
#include "gui/core/handler.h"
#include "gui/core/property_error.h"
#include "gui/core/stream/icon_data.h"
#include "gui/core/tab_cycle.h"

namespace gui {

const ClassInfo& TForm::StaticClass() {
  using enum TBorderIcon;
  using enum TFormBorderStyle;
  using enum TPosition;
  static const ClassInfo info =
      ClassBuilder<TForm>("TForm", &TWinControl::StaticClass())
          .Integer("ClientWidth", &TForm::SetClientWidth, 0, 32767)
          .Integer("ClientHeight", &TForm::SetClientHeight, 0, 32767)
          .Integer("HorzScrollBar.Page", &TForm::SetHorzScrollBarPage, 0, 32767)
          .Integer("VertScrollBar.Page", &TForm::SetVertScrollBarPage, 0, 32767)
          .Reference<TWinControl>("ActiveControl", &TForm::SetActiveControl)
          .SetOf<TBorderIcon>("BorderIcons", &TForm::SetBorderIcons,
                              {{"biSystemMenu", biSystemMenu},
                               {"biMinimize", biMinimize},
                               {"biMaximize", biMaximize},
                               {"biHelp", biHelp}})
          .Enumeration<TFormBorderStyle>("BorderStyle", &TForm::SetBorderStyle,
                                         {{"bsNone", bsNone},
                                          {"bsSingle", bsSingle},
                                          {"bsSizeable", bsSizeable},
                                          {"bsDialog", bsDialog},
                                          {"bsToolWindow", bsToolWindow},
                                          {"bsSizeToolWin", bsSizeToolWin}})
          .Enumeration<TPosition>("Position", &TForm::SetPosition,
                                  {{"poDesigned", poDesigned}, {"poScreenCenter", poScreenCenter}})
          .Binary("Icon.Data", &TForm::SetIconData)
          .Event("OnCreate", &TForm::OnCreate)
          .Event("OnActivate", &TForm::OnActivate)
          .Build();
  return info;
}

TForm::~TForm() {
  // The controls' native windows go before the form's own.
  DestroyComponents();
  DestroyPeer();
}

void TForm::SetActiveControl(TWinControl* control) {
  if (control == this) throw PropertyError("a form cannot be its own active control ('" + Name() + "')");
  active_control_ = control;
}

void TForm::SetIconData(std::span<const std::uint8_t> data) {
  try {
    icon_ = ReadBmp(stream::UnframeIconData(data));
  } catch (const Error& e) {
    throw PropertyError(std::string("icon: ") + e.what());
  }
}

void TForm::DoCreate() noexcept { RunHandler(*this, OnCreate, this); }

void TForm::CreateWindowAndControls(Backend& backend) {
  if (Peer() != nullptr) return;
  std::unique_ptr<FormPeer> created = backend.CreateForm(*this);
  FormPeer& window = *created;
  SetPeer(std::move(created));
  if (position_ == TPosition::poScreenCenter) {
    const Point place = CentredOn(backend.ScreenSize(), window.FrameSize());
    window.SetBounds(place.left, place.top, ClientWidth(), ClientHeight());
  }
  for (std::size_t i = 0; i < ComponentCount(); ++i) {
    if (auto* child = dynamic_cast<ChildControl*>(&Component(i))) child->CreatePeer(window);
  }
  const TabCycle cycle = TabCycleOf(*this);
  std::vector<ControlPeer*> stops;
  ControlPeer* first_focus = nullptr;
  for (TWinControl* stop : cycle.stops) {
    if (stop->Peer() == nullptr) continue;
    stops.push_back(stop->Peer());
    if (stop == cycle.first_focus) first_focus = stop->Peer();
  }
  window.SetTabCycle(stops, first_focus);
}

void TForm::Activated() noexcept { RunHandler(*this, OnActivate, this); }

}  // namespace gui
