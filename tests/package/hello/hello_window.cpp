#include "hello_window.h"

#include <string>

#include "about_window.h"
#include "gui/core/class_builder.h"

THelloWindow* HelloWindow = nullptr;

const gui::ClassInfo& THelloWindow::StaticClass() {
  static const gui::ClassInfo info = gui::ClassBuilder<THelloWindow>("THelloWindow", &gui::TForm::StaticClass())
                                         .Creatable()
                                         .Field("BtnGreet", &THelloWindow::BtnGreet)
                                         .Field("LabelGreeting", &THelloWindow::LabelGreeting)
                                         .Field("BtnAbout", &THelloWindow::BtnAbout)
                                         .Method("BtnGreetClick", &THelloWindow::BtnGreetClick)
                                         .Method("BtnAboutClick", &THelloWindow::BtnAboutClick)
                                         .Build();
  return info;
}

const gui::ClassRegistration kTHelloWindowRegistration(THelloWindow::StaticClass());

void THelloWindow::BtnGreetClick(gui::TObject*) {
  ++greetings_;
  LabelGreeting->SetCaption("Hello, world (" + std::to_string(greetings_) + ")");
}

void THelloWindow::BtnAboutClick(gui::TObject*) { AboutWindow->Show(); }

void THelloWindow::AboutClosed() {
  ++about_closed_;
  LabelGreeting->SetCaption("About closed (" + std::to_string(about_closed_) + ")");
}
