#pragma once
// The main window: its controls come from the stored form beside this file.

#include "gui/core/controls.h"
#include "gui/core/form.h"

class TFormMain : public gui::TForm {
  GUI_DECLARE_CLASS()

 public:
  // Filled from the stored form by name.
  gui::TButton* BtnTest = nullptr;
  gui::TLabel* LabelCopyright = nullptr;
  gui::TMemo* mLogger = nullptr;

  void BtnTestClick(gui::TObject* sender);
  void FormActivate(gui::TObject* sender);
  void FormCreate(gui::TObject* sender);

 private:
  // True from creation until the first activation has written the banner.
  bool FirstActivation = false;
};

// The one main window, filled by CreateForm.
extern TFormMain* FormMain;
