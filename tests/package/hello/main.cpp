// A second program on the installed library: a main window and a second
// one, each built from its form.
#include "about_window.h"
#include "gui/core/application.h"
#include "hello_window.h"

namespace {

void Entry() {
  gui::Application->SetTitle("Hello");
  gui::Application->Initialize();
  // The first form made is the main one: closing it ends Run.
  gui::Application->CreateForm(HelloWindow);
  gui::Application->CreateForm(AboutWindow);
  gui::Application->Run();
}

}  // namespace

int main() { return gui::RunApplication(Entry); }
