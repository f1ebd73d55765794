#pragma once
// The second window, about_window.form: shown by the main window's About
// button, owned by it, hidden when closed.

#include "gui/core/controls.h"
#include "gui/core/form.h"

class TAboutWindow : public gui::TForm {
  GUI_DECLARE_CLASS()

 public:
  gui::TLabel* LabelAbout = nullptr;
  gui::TButton* BtnClose = nullptr;

  void BtnCloseClick(gui::TObject* sender);
  void FormClose(gui::TObject* sender);
};

extern TAboutWindow* AboutWindow;
