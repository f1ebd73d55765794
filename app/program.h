#pragma once

// The program's entry block: title, back end, main window, event loop.
void ProgramEntry();
