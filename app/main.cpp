#include "gui/core/application.h"
#include "program.h"

int main() { return gui::RunApplication(ProgramEntry); }
