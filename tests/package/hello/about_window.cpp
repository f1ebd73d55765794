#include "about_window.h"

#include "gui/core/class_builder.h"
#include "hello_window.h"

TAboutWindow* AboutWindow = nullptr;

const gui::ClassInfo& TAboutWindow::StaticClass() {
  static const gui::ClassInfo info = gui::ClassBuilder<TAboutWindow>("TAboutWindow", &gui::TForm::StaticClass())
                                         .Creatable()
                                         .Field("LabelAbout", &TAboutWindow::LabelAbout)
                                         .Field("BtnClose", &TAboutWindow::BtnClose)
                                         .Method("BtnCloseClick", &TAboutWindow::BtnCloseClick)
                                         .Method("FormClose", &TAboutWindow::FormClose)
                                         .Build();
  return info;
}

const gui::ClassRegistration kTAboutWindowRegistration(TAboutWindow::StaticClass());

// As the close box does: OnClose runs, then the window hides.
void TAboutWindow::BtnCloseClick(gui::TObject*) { Close(); }

void TAboutWindow::FormClose(gui::TObject*) { HelloWindow->AboutClosed(); }
