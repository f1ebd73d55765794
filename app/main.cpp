/*
 * Hands the program's entry block to the GUI library's application runner.
 */
#include "app/program.h"
#include "gui/core/application.h"

int main() { return gui::RunApplication(ProgramEntry); }
