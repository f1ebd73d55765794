// The probe's commands, each answering one JSON object (probe.cpp lists them
// and reads them in). A command given arguments it cannot use throws
// std::invalid_argument, one that cannot do its work std::runtime_error; the
// answer is then {"error": message}.
#pragma once

#include <string>
#include <vector>

namespace probe {

// What follows the command's name on its line.
using Arguments = std::vector<std::string>;

// Writes one answer line (the commands that answer more than once).
void Answer(const std::string& json);

// Argument `index` as a whole number, or `fallback` when it is not given;
// `what` names it in the message of a wrong one.
unsigned long NumberArgument(const Arguments& args, size_t index, unsigned long fallback, const char* what);

// Looking (look_and_act.cpp).
std::string Inspect(const Arguments& args);
std::string State(const Arguments& args);
std::string Text(const Arguments& args);
std::string NcMap(const Arguments& args);
std::string Taskbar(const Arguments& args);
std::string WaitWindow(const Arguments& args);
std::string WaitGone(const Arguments& args);
std::string Tick(const Arguments& args);

// Acting as another program would (look_and_act.cpp).
std::string Restore(const Arguments& args);
std::string Close(const Arguments& args);
std::string Windows(const Arguments& args);
std::string CloseWindow(const Arguments& args);
std::string Minimize(const Arguments& args);
std::string SetClipboard(const Arguments& args);

// The person's work in another program (person_window.cpp).
std::string Person(const Arguments& args);

// Measuring (measure.cpp).
std::string WaitReady(const Arguments& args);
std::string Press(const Arguments& args);
std::string Memory(const Arguments& args);

// The program's start and its end with the session (lifetime.cpp).
std::string EndSession(const Arguments& args);
// Runs the program until it ends, writing one answer when it has started and
// one when it has ended; returns its exit status.
int Launch(const Arguments& args);

}  // namespace probe
