#include "hello_window.h"

#include <string>

#include "about_window.h"
#include "gui/core/class_builder.h"

THelloWindow* HelloWindow = nullptr;

const gui::ClassInfo& THelloWindow::StaticClass() {
  static constexpr gui::FieldInfo kFields[] = {
      gui::publish::Field<&THelloWindow::BtnGreet>("BtnGreet"),
      gui::publish::Field<&THelloWindow::LabelGreeting>("LabelGreeting"),
      gui::publish::Field<&THelloWindow::BtnAbout>("BtnAbout"),
  };
  static constexpr gui::MethodInfo kMethods[] = {
      gui::publish::Method<&THelloWindow::BtnGreetClick>("BtnGreetClick"),
      gui::publish::Method<&THelloWindow::BtnAboutClick>("BtnAboutClick"),
  };
  static constexpr gui::ClassInfo info = gui::DescribeClass<THelloWindow>(
      "THelloWindow", &gui::TForm::StaticClass, gui::kCreatable, {.fields = kFields, .methods = kMethods});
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
