/*
 * Drives the shared application object through its start-up steps in a fixed order, ending in Run.
 */
#include "app/program.h"

#include "app/unit1/unit1.h"
#include "gui/core/application.h"

void ProgramEntry() {
  using gui::Application;
  Application->SetTitle("WIN64_TEST");
  Application->Initialize();
  Application->CreateForm(FormMain);
  Application->Run();
}
