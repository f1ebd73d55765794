#include "about_window.h"

#include "hello_window.h"

TAboutWindow* AboutWindow = nullptr;

// As the close box does: OnClose runs, then the window hides.
void TAboutWindow::BtnCloseClick(gui::TObject*) { Close(); }

void TAboutWindow::FormClose(gui::TObject*) { HelloWindow->AboutClosed(); }
