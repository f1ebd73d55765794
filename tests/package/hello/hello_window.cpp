/*
 * Main-window handlers: Greet and the second window's close each bump their own counter and show
 * it in the one label, and About shows AboutWindow.
 */
#include "hello_window.h"

#include <string>

#include "about_window.h"

THelloWindow* HelloWindow = nullptr;

void THelloWindow::BtnGreetClick(gui::TObject*) {
  ++greetings_;
  LabelGreeting->SetCaption("Hello, world (" + std::to_string(greetings_) + ")");
}

void THelloWindow::BtnAboutClick(gui::TObject*) { AboutWindow->Show(); }

void THelloWindow::AboutClosed() {
  ++about_closed_;
  LabelGreeting->SetCaption("About closed (" + std::to_string(about_closed_) + ")");
}
