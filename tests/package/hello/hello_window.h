#pragma once
// The window of hello_window.form: a button that changes a label.

#include "gui/core/controls.h"
#include "gui/core/form.h"

class THelloWindow : public gui::TForm {
  GUI_DECLARE_CLASS()

 public:
  // Filled from the stored form by name.
  gui::TButton* BtnGreet = nullptr;
  gui::TLabel* LabelGreeting = nullptr;

  void BtnGreetClick(gui::TObject* sender);

 private:
  int greetings_ = 0;
};

extern THelloWindow* HelloWindow;
