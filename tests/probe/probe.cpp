// probe: looks at the running program's windows from another process of the
// same Wine prefix, the way an automation client would, acts on them as
// another program or the system would, and measures them for the benchmark.
// Answers in JSON, one object a line. The end-to-end tests and the benchmark
// drive it through scripts/winedesk/session.py.
//
//   probe COMMAND [ARGS...]   run one command
//   probe serve               read commands from stdin, one a line, answer each;
//                             "quit" or the end of the input ends it
//   probe launch SHOW PROGRAM [ARGS...]
//                             start the program with a show state, wait for it,
//                             end with its exit status (on its own only)
//   probe help                the commands
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/probe/commands.h"
#include "tests/probe/json.h"

namespace probe {
namespace {

struct Command {
  const char* name;
  const char* usage;  // its arguments
  const char* purpose;
  std::string (*run)(const Arguments& args);
};

constexpr Command kCommands[] = {
    {"inspect", "", "the main window, its owner, its children, focus, the common controls bound", Inspect},
    {"state", "", "a cheap snapshot for polling: visibility, focus, log size, an open menu", State},
    {"text", "", "the log's whole text (WM_GETTEXT), its line count and limit", Text},
    {"ncmap", "[main|owner]", "WM_NCHITTEST along lines across a window's frame, as spans", NcMap},
    {"taskbar", "", "the taskbar's window buttons (screen rectangles), Start left out", Taskbar},
    {"wait-window", "[MS]", "wait until the main window exists and is visible", WaitWindow},
    {"wait-gone", "[MS]", "wait until no main window exists", WaitGone},
    {"tick", "", "GetTickCount(): one clock for every process of the prefix", Tick},
    {"restore", "[owner|main]", "post SC_RESTORE to the application (or the main) window", Restore},
    {"close", "", "post WM_CLOSE to the main window", Close},
    {"windows", "", "every top-level window of the program, with its owner", Windows},
    {"close-window", "CAPTION", "post SC_CLOSE to the program's shown window of that caption", CloseWindow},
    {"minimize", "", "ShowWindow(main, SW_MINIMIZE) from here, as Show Desktop may minimise it", Minimize},
    {"set-clipboard", "TEXT...", "put the text on the clipboard", SetClipboard},
    {"person", "start|stop|state",
     "a window of the probe's own, with a line to type into, in the foreground: where the foreground and its "
     "focus are, what was typed",
     Person},
    {"wait-ready", "[MS]", "wait until the window is visible, its banner in the log and painted on screen", WaitReady},
    {"press", "[N]", "N synchronous BM_CLICKs on the button: time per press, and the lines gained", Press},
    {"memory", "", "the program's memory counters (GetProcessMemoryInfo)", Memory},
    {"end-session", "logoff|shutdown [cancel]",
     "WM_QUERYENDSESSION, then WM_ENDSESSION, to each top-level window of the program", EndSession},
};

constexpr char kLaunchUsage[] = "SHOW PROGRAM [ARGS...]";

void PrintUsage(FILE* out) {
  fputs("usage: probe COMMAND [ARGS...] | probe serve | probe launch SHOW PROGRAM [ARGS...]\n\ncommands:\n", out);
  for (const Command& command : kCommands)
    fprintf(out, "  %s%s%s\n      %s\n", command.name, *command.usage ? " " : "", command.usage, command.purpose);
  fprintf(out, "  launch %s\n      %s\n", kLaunchUsage,
          "start PROGRAM with STARTF_USESHOWWINDOW and SHOW (SW_...), wait for it, end with its exit status; "
          "answers when it has started and when it has ended (not in serve)");
}

std::string ErrorAnswer(const std::string& message) { return JsonObject().Text("error", message).Json(); }

std::string Run(const Arguments& line) {
  const std::string& name = line[0];
  const Arguments args(line.begin() + 1, line.end());
  if (name == "launch")
    return ErrorAnswer("launch: runs on its own only (probe launch " + std::string(kLaunchUsage) + ")");
  for (const Command& command : kCommands) {
    if (name != command.name) continue;
    try {
      return command.run(args);
    } catch (const std::invalid_argument& e) {
      return ErrorAnswer(name + ": " + e.what() + " (usage: " + name + " " + command.usage + ")");
    } catch (const std::exception& e) {
      return ErrorAnswer(name + ": " + e.what());
    }
  }
  return ErrorAnswer("unknown command: " + name + " (probe help lists them)");
}

Arguments Split(const std::string& line) {
  Arguments words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\r' || line[i] == '\n')) ++i;
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\r' && line[end] != '\n') ++end;
    if (end > i) words.push_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

int Serve() {
  std::string line;
  char chunk[4096];
  while (fgets(chunk, sizeof chunk, stdin)) {
    line += chunk;
    if (line.back() != '\n') continue;  // the rest of a long line is still to come
    const Arguments words = Split(line);
    line.clear();
    if (words.empty()) continue;
    if (words[0] == "quit") break;
    Answer(Run(words));
  }
  return 0;
}

int LaunchAlone(const Arguments& args) {
  try {
    return Launch(args);
  } catch (const std::invalid_argument& e) {
    Answer(ErrorAnswer(std::string("launch: ") + e.what() + " (usage: launch " + kLaunchUsage + ")"));
  } catch (const std::exception& e) {
    Answer(ErrorAnswer(std::string("launch: ") + e.what()));
  }
  return 2;
}

}  // namespace

void Answer(const std::string& json) {
  fputs(json.c_str(), stdout);
  fputc('\n', stdout);
  fflush(stdout);
}

unsigned long NumberArgument(const Arguments& args, size_t index, unsigned long fallback, const char* what) {
  if (args.size() <= index) return fallback;
  const std::string& text = args[index];
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0' || errno == ERANGE)
    throw std::invalid_argument(std::string(what) + " is a whole number, not '" + text + "'");
  return value;
}

}  // namespace probe

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc < 2) {
    probe::PrintUsage(stderr);
    return 2;
  }
  const probe::Arguments line(argv + 1, argv + argc);
  if (line[0] == "help") {
    probe::PrintUsage(stdout);
    return 0;
  }
  if (line[0] == "serve") return probe::Serve();
  if (line[0] == "launch") return probe::LaunchAlone(probe::Arguments(line.begin() + 1, line.end()));
  const std::string answer = probe::Run(line);
  probe::Answer(answer);
  return answer.rfind("{\"error\"", 0) == 0 ? 1 : 0;
}
