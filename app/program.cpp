#include "program.h"

#include "gui/core/application.h"
#include "unit1/unit1.h"

void ProgramEntry() {
  using gui::Application;
  Application->SetTitle("WIN64_TEST");
  Application->Initialize();
  Application->CreateForm(FormMain);
  Application->Run();
}
