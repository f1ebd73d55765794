/*
 * Finds the main window by its caption and a direct child by case-insensitive class name. It reads
 * a control's text with two sends that give up on a hung window: WM_GETTEXTLENGTH, then WM_GETTEXT
 * into a buffer one slot wider for the null.
 */
#include "window_probe.h"

#include <vector>

namespace probe {

HWND findMain() { return FindWindowW(nullptr, kCaption); }

std::wstring className(HWND h) {
  wchar_t buf[256] = {};
  GetClassNameW(h, buf, 256);
  return buf;
}

HWND findChild(HWND main, const wchar_t *cls) {
  for (HWND c = GetWindow(main, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (lstrcmpiW(className(c).c_str(), cls) == 0) return c;
  return nullptr;
}

DWORD processOf(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  return pid;
}

bool send(HWND h, UINT msg, WPARAM w, LPARAM l, DWORD_PTR &result) {
  return SendMessageTimeoutW(h, msg, w, l, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) != 0;
}

bool windowText(HWND h, std::wstring &out) {
  DWORD_PTR len = 0;
  if (!send(h, WM_GETTEXTLENGTH, 0, 0, len)) return false;
  std::vector<wchar_t> buf(len + 1);
  DWORD_PTR got = 0;
  if (!send(h, WM_GETTEXT, len + 1, reinterpret_cast<LPARAM>(buf.data()), got)) return false;
  // got excludes the null, so only the characters actually copied are kept.
  out.assign(buf.data(), got);
  return true;
}

}  // namespace probe
