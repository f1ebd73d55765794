#include "gui/core/form.h"

#include <stdexcept>
#include <string>

#include "gui/core/application.h"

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
                              {{"biSystemMenu", biSystemMenu}, {"biMinimize", biMinimize},
                               {"biMaximize", biMaximize}, {"biHelp", biHelp}})
          .Enumeration<TFormBorderStyle>("BorderStyle", &TForm::SetBorderStyle,
                                         {{"bsNone", bsNone}, {"bsSingle", bsSingle}, {"bsSizeable", bsSizeable},
                                          {"bsDialog", bsDialog}, {"bsToolWindow", bsToolWindow},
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
  if (data.size() < 4) throw PropertyError("icon data holds no byte count");
  const std::uint32_t count = data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t{data[3]} << 24;
  if (count != data.size() - 4) {
    throw PropertyError("icon byte count " + std::to_string(count) + " does not match the " +
                        std::to_string(data.size() - 4) + " bytes that follow it");
  }
  try {
    icon_ = ReadBmp(data.subspan(4));
  } catch (const std::invalid_argument& e) {
    throw PropertyError(std::string("icon: ") + e.what());
  }
}

void TForm::DoCreate() noexcept { RunHandler(*this, OnCreate, this); }

void TForm::CreateWindowAndControls(Backend& backend) {
  if (Peer() != nullptr) return;
  SetPeer(backend.CreateForm(*this));
  for (std::size_t i = 0; i < ComponentCount(); ++i) {
    if (auto* control = dynamic_cast<TControl*>(&Component(i))) control->CreatePeer(backend, *Window());
  }
}

void TForm::CreatePeer(Backend&, FormPeer&) { throw std::logic_error("a form cannot be placed on another form"); }

void TForm::Activated() noexcept { RunHandler(*this, OnActivate, this); }

}  // namespace gui
