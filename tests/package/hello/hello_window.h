#pragma once
// The main window, hello_window.form: a button that changes a label, and
// one that shows the second window.

#include "gui/core/controls.h"
#include "gui/core/form.h"

class THelloWindow : public gui::TForm {
  GUI_DECLARE_CLASS()

 public:
  // Filled from the stored form by name: public, as the form's fields and
  // handlers are checked against the class when the program is built.
  gui::TButton* BtnGreet = nullptr;
  gui::TLabel* LabelGreeting = nullptr;
  gui::TButton* BtnAbout = nullptr;

  void BtnGreetClick(gui::TObject* sender);
  void BtnAboutClick(gui::TObject* sender);
  // The second window's OnClose.
  void AboutClosed();

 private:
  int greetings_ = 0;
  int about_closed_ = 0;
};

extern THelloWindow* HelloWindow;
