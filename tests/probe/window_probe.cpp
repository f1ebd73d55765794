/*
 * Finds the program's main window by its caption, a direct child by case-insensitive class name,
 * and every top-level window of a process, by handing EnumWindows a search record through its
 * LPARAM. Text is read with two timed sends, WM_GETTEXTLENGTH and then WM_GETTEXT, so a hung
 * window makes the read return false instead of blocking.
 */
#include "tests/probe/window_probe.h"

namespace probe {

HWND FindMainWindow() { return FindWindowW(nullptr, kCaption); }

std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

HWND FindChild(HWND parent, const wchar_t *class_name) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (lstrcmpiW(ClassName(child).c_str(), class_name) == 0) return child;
  return nullptr;
}

DWORD ProcessOf(HWND window) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  return process_id;
}

namespace {

struct TopLevelSearch {
  DWORD process_id;
  bool (*keep)(HWND);
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM search_address) {
  auto *search = reinterpret_cast<TopLevelSearch *>(search_address);
  // A null keep accepts every window of the process.
  if (ProcessOf(window) == search->process_id && (!search->keep || search->keep(window)))
    search->found.push_back(window);
  // Returning TRUE keeps the enumeration going, so every top-level window is visited.
  return TRUE;
}

}  // namespace

std::vector<HWND> TopLevelWindowsOf(DWORD process_id, bool (*keep)(HWND)) {
  TopLevelSearch search{process_id, keep, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool Send(HWND window, UINT message, WPARAM wparam, LPARAM lparam, DWORD_PTR &result) {
  return SendMessageTimeoutW(window, message, wparam, lparam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) != 0;
}

bool WindowText(HWND window, std::wstring &out) {
  DWORD_PTR length = 0;
  if (!Send(window, WM_GETTEXTLENGTH, 0, 0, length)) return false;
  // One slot more than the length leaves room for the terminating null that WM_GETTEXT writes; a
  // length of 5 gives a 6-slot buffer.
  std::vector<wchar_t> text(length + 1);
  DWORD_PTR copied = 0;
  if (!Send(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), copied)) return false;
  // copied is the count WM_GETTEXT reports, without the null, so text that shrank since the length
  // query is cut at its real end.
  out.assign(text.data(), copied);
  return true;
}

}  // namespace probe
