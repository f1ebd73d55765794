#include "hello_window.h"

#include <string>

#include "gui/core/class_builder.h"

THelloWindow* HelloWindow = nullptr;

const gui::ClassInfo& THelloWindow::StaticClass() {
  static const gui::ClassInfo info = gui::ClassBuilder<THelloWindow>("THelloWindow", &gui::TForm::StaticClass())
                                         .Creatable()
                                         .Field("BtnGreet", &THelloWindow::BtnGreet)
                                         .Field("LabelGreeting", &THelloWindow::LabelGreeting)
                                         .Method("BtnGreetClick", &THelloWindow::BtnGreetClick)
                                         .Build();
  return info;
}

const gui::ClassRegistration kTHelloWindowRegistration(THelloWindow::StaticClass());

void THelloWindow::BtnGreetClick(gui::TObject*) {
  ++greetings_;
  LabelGreeting->SetCaption("Hello, world (" + std::to_string(greetings_) + ")");
}
