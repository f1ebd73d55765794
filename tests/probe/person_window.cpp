// The person's work in another program: a window of the probe's own, with a
// line to type into, in the foreground with the keyboard. A program started
// in the background must leave both where they are.
#include <windows.h>

#include <stdexcept>

#include "tests/probe/commands.h"
#include "tests/probe/json.h"
#include "tests/probe/window_probe.h"

namespace probe {
namespace {

constexpr wchar_t kClass[] = L"ProbePersonWindow";

// The window's thread: made by the first "person start", kept until "person stop".
HANDLE g_thread = nullptr;
DWORD g_thread_id = 0;
HWND g_window = nullptr;
HWND g_line = nullptr;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE) SetFocus(g_line);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wparam, lparam);
  }
}

DWORD WINAPI Run(void* ready) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  window_class.lpszClassName = kClass;
  RegisterClassW(&window_class);
  g_window = CreateWindowExW(0, kClass, L"The person's work", WS_OVERLAPPEDWINDOW, 20, 20, 320, 120, nullptr, nullptr,
                             window_class.hInstance, nullptr);
  if (g_window)
    g_line = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 280, 24,
                             g_window, nullptr, window_class.hInstance, nullptr);
  if (g_window) {
    ShowWindow(g_window, SW_SHOWNORMAL);
    SetForegroundWindow(g_window);
  }
  SetEvent(static_cast<HANDLE>(ready));
  if (!g_window) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

void Start() {
  if (g_thread) return;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_thread = CreateThread(nullptr, 0, Run, ready, 0, &g_thread_id);
  if (!g_thread) {
    CloseHandle(ready);
    throw std::runtime_error("could not start the window's thread");
  }
  WaitForSingleObject(ready, INFINITE);
  CloseHandle(ready);
  if (!g_window) throw std::runtime_error("could not create the window");
}

void Stop() {
  if (!g_thread) return;
  PostMessageW(g_window, WM_CLOSE, 0, 0);
  WaitForSingleObject(g_thread, 10000);
  CloseHandle(g_thread);
  g_thread = nullptr;
  g_window = g_line = nullptr;
}

// Where the foreground and this window's keyboard focus are, and what was typed.
std::string Report() {
  if (!g_window) return JsonObject().Boolean("shown", false).Json();
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(g_thread_id, &info);
  const HWND foreground = GetForegroundWindow();
  std::wstring typed;
  WindowText(g_line, typed);
  return JsonObject()
      .Boolean("shown", true)
      .Number("hwnd", HandleNumber(g_window))
      .Boolean("foreground", foreground == g_window)
      .Number("foreground_window", HandleNumber(foreground))
      .Number("foreground_pid", foreground ? ProcessOf(foreground) : 0)
      .Boolean("focus_on_line", info.hwndFocus == g_line)
      .Text("typed", typed)
      .Json();
}

}  // namespace

// person start|stop|state
std::string Person(const Arguments& args) {
  const std::string what = args.empty() ? "state" : args[0];
  if (what == "start")
    Start();
  else if (what == "stop")
    Stop();
  else if (what != "state")
    throw std::invalid_argument("start, stop or state, not '" + what + "'");
  return Report();
}

}  // namespace probe
