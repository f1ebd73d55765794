// The program's start and end as the system brings them about: started with
// a show state in its start-up information, as a shortcut or another program
// starts it, and the end of the session (log-off, shut-down) as the system
// announces it to each top-level window.
#include <windows.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/probe/commands.h"
#include "tests/probe/json.h"
#include "tests/probe/window_probe.h"

namespace probe {
namespace {

struct ShowState {
  const char* name;
  WORD value;
};

constexpr ShowState kShowStates[] = {
    {"SW_HIDE", SW_HIDE},
    {"SW_SHOWNORMAL", SW_SHOWNORMAL},
    {"SW_SHOWMINIMIZED", SW_SHOWMINIMIZED},
    {"SW_SHOWMAXIMIZED", SW_SHOWMAXIMIZED},
    {"SW_SHOWNOACTIVATE", SW_SHOWNOACTIVATE},
    {"SW_SHOW", SW_SHOW},
    {"SW_MINIMIZE", SW_MINIMIZE},
    {"SW_SHOWMINNOACTIVE", SW_SHOWMINNOACTIVE},
    {"SW_SHOWNA", SW_SHOWNA},
    {"SW_RESTORE", SW_RESTORE},
    {"SW_SHOWDEFAULT", SW_SHOWDEFAULT},
    {"SW_FORCEMINIMIZE", SW_FORCEMINIMIZE},
};

WORD ShowStateNamed(const std::string& name) {
  for (const ShowState& state : kShowStates)
    if (name == state.name) return state.value;
  std::string known;
  for (const ShowState& state : kShowStates) known += std::string(known.empty() ? "" : ", ") + state.name;
  throw std::invalid_argument("unknown show state '" + name + "', not one of " + known);
}

std::wstring Wide(const std::string& text) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(units > 0 ? units - 1 : 0, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), units);
  return out;
}

// One argument of a command line, quoted as the C runtime reads it back.
std::wstring QuotedArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = text ? Utf8(text) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}

// How long the program has, once a WM_ENDSESSION went unanswered, to be seen
// ended: the sender learns of the receiver's end a moment before its process
// is signalled.
constexpr DWORD kEndSeenMs = 5000;
// How long the probe watches for an end after each answered WM_ENDSESSION,
// before it sends the next: a program that ends only after answering (a
// close it posted to itself) is seen there, however quick. On Windows the
// system may end it once its windows have answered, its close path cut short.
constexpr DWORD kAfterAnswerMs = 500;
// The same after the last answer, when the session ends: a slower end.
constexpr DWORD kLateEndMs = 5000;

// One message sent to one window, and what came back.
struct Sent {
  bool answered = false;
  DWORD_PTR result = 0;
  DWORD error = 0;
};

Sent SendToWindow(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Sent sent;
  SetLastError(0);
  sent.answered =
      SendMessageTimeoutW(window, message, wparam, lparam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &sent.result) != 0;
  if (!sent.answered) sent.error = GetLastError();
  return sent;
}

std::string SentJson(const Sent& sent) {
  JsonObject json;
  json.Boolean("answered", sent.answered);
  if (sent.answered)
    json.Number("result", static_cast<long long>(sent.result));
  else
    json.Number("error", sent.error).Text("error_text", SystemMessage(sent.error));
  return json.Json();
}

bool Ended(HANDLE process, DWORD wait_ms) { return WaitForSingleObject(process, wait_ms) == WAIT_OBJECT_0; }

}  // namespace

// launch SHOW PROGRAM [ARGS...]: CreateProcess with STARTF_USESHOWWINDOW and
// the show state SHOW (a name, SW_...) in wShowWindow; waits for the program.
int Launch(const Arguments& args) {
  if (args.size() < 2) throw std::invalid_argument("a show state and a program are needed");
  const WORD show = ShowStateNamed(args[0]);
  std::wstring command_line;
  for (size_t i = 1; i < args.size(); ++i) command_line += (i > 1 ? L" " : L"") + QuotedArgument(Wide(args[i]));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
    throw std::runtime_error("could not start " + args[1] + ": " + SystemMessage(GetLastError()));
  CloseHandle(started.hThread);
  Answer(JsonObject()
             .Boolean("started", true)
             .Number("pid", started.dwProcessId)
             .Text("show", args[0])
             .Number("show_value", show)
             .Json());
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(started.hProcess, &status);
  CloseHandle(started.hProcess);
  Answer(JsonObject().Number("exit_status", status).Json());
  return static_cast<int>(status);
}

// end-session logoff|shutdown [cancel]: what the system sends at log-off (lParam
// ENDSESSION_LOGOFF) or shut-down (lParam 0) to every top-level window of the
// program's process, hidden ones too: WM_QUERYENDSESSION to each, then
// WM_ENDSESSION to each, TRUE when every window agreed, FALSE when one did not
// or with "cancel" (another program refused: the session goes on). Stops
// sending once the process has ended, and tells when it ended.
std::string EndSession(const Arguments& args) {
  if (args.empty() || (args[0] != "logoff" && args[0] != "shutdown"))
    throw std::invalid_argument("the reason is logoff or shutdown");
  if (args.size() > 2 || (args.size() == 2 && args[1] != "cancel"))
    throw std::invalid_argument("only \"cancel\" may follow the reason");
  const LPARAM reason = args[0] == "logoff" ? ENDSESSION_LOGOFF : 0;
  const bool cancel = args.size() > 1;
  HWND main = FindMainWindow();
  if (!main) return JsonObject().Boolean("found", false).Json();
  const DWORD process_id = ProcessOf(main);
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (!process) throw std::runtime_error("could not open the program's process: " + SystemMessage(GetLastError()));
  const std::vector<HWND> windows = TopLevelWindowsOf(process_id);
  // Named now: once the program has ended, its windows have no class or text.
  std::vector<JsonObject> reports;
  for (HWND window : windows) {
    wchar_t text[256] = {};
    InternalGetWindowText(window, text, 256);
    reports.push_back(JsonObject()
                          .Number("hwnd", HandleNumber(window))
                          .Text("class", ClassName(window))
                          .Text("text", std::wstring(text)));
  }

  std::vector<Sent> queries;
  bool agreed = true;
  for (HWND window : windows) {
    queries.push_back(SendToWindow(window, WM_QUERYENDSESSION, 0, reason));
    agreed = agreed && queries.back().answered && queries.back().result != 0;
  }
  const bool ending = agreed && !cancel;

  // When the program ended, as the messages saw it.
  const char* ended_when = nullptr;
  HWND ended_window = nullptr;
  DWORD ended_after_ms = 0;
  std::vector<Sent> ends;
  if (Ended(process, 0)) ended_when = "during WM_QUERYENDSESSION";
  for (size_t i = 0; i < windows.size() && !ended_when; ++i) {
    ends.push_back(SendToWindow(windows[i], WM_ENDSESSION, ending, reason));
    if (!ends.back().answered) {
      if (Ended(process, kEndSeenMs)) {
        ended_when = "in WM_ENDSESSION";
        ended_window = windows[i];
      }
      continue;
    }
    const DWORD answered_at = GetTickCount();
    if (Ended(process, ending && i + 1 == windows.size() ? kLateEndMs : kAfterAnswerMs)) {
      ended_when = "after answering WM_ENDSESSION";
      ended_window = windows[i];
      ended_after_ms = GetTickCount() - answered_at;
    }
  }
  DWORD status = 0;
  if (ended_when) GetExitCodeProcess(process, &status);
  CloseHandle(process);

  std::vector<std::string> windows_json;
  for (size_t i = 0; i < windows.size(); ++i) {
    reports[i].Raw("query", SentJson(queries[i])).Raw("end", i < ends.size() ? SentJson(ends[i]) : "null");
    windows_json.push_back(reports[i].Json());
  }
  JsonObject answer;
  answer.Boolean("found", true)
      .Number("pid", process_id)
      .Number("lparam", reason)
      .Boolean("agreed", agreed)
      .Boolean("ending", ending)
      .Raw("windows", Array(windows_json))
      .Boolean("ended", ended_when != nullptr);
  if (ended_when)
    answer.Text("ended_when", std::string(ended_when))
        .Number("ended_window", HandleNumber(ended_window))
        .Number("ended_after_ms", ended_after_ms)
        .Number("exit_status", status);
  else
    answer.Null("ended_when").Null("ended_window").Null("ended_after_ms").Null("exit_status");
  return answer.Json();
}

}  // namespace probe
