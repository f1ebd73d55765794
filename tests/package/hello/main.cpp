// A second program on the installed library: one window, built from its form.
#include "gui/core/application.h"
#include "hello_window.h"

namespace {

void Entry() {
  gui::Application->SetTitle("Hello");
  gui::Application->Initialize();
  gui::Application->CreateForm(HelloWindow);
  gui::Application->Run();
}

}  // namespace

int main() { return gui::RunApplication(Entry); }
