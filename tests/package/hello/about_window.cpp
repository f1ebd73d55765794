#include "about_window.h"

#include "gui/core/class_builder.h"
#include "hello_window.h"

TAboutWindow* AboutWindow = nullptr;

const gui::ClassInfo& TAboutWindow::StaticClass() {
  static constexpr gui::FieldInfo kFields[] = {
      gui::publish::Field<&TAboutWindow::LabelAbout>("LabelAbout"),
      gui::publish::Field<&TAboutWindow::BtnClose>("BtnClose"),
  };
  static constexpr gui::MethodInfo kMethods[] = {
      gui::publish::Method<&TAboutWindow::BtnCloseClick>("BtnCloseClick"),
      gui::publish::Method<&TAboutWindow::FormClose>("FormClose"),
  };
  static constexpr gui::ClassInfo info = gui::DescribeClass<TAboutWindow>(
      "TAboutWindow", &gui::TForm::StaticClass, gui::kCreatable, {.fields = kFields, .methods = kMethods});
  return info;
}

const gui::ClassRegistration kTAboutWindowRegistration(TAboutWindow::StaticClass());

// As the close box does: OnClose runs, then the window hides.
void TAboutWindow::BtnCloseClick(gui::TObject*) { Close(); }

void TAboutWindow::FormClose(gui::TObject*) { HelloWindow->AboutClosed(); }
