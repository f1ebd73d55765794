// What both Win32 probe programs (the end-to-end tests' probe and the
// benchmark's) need to look at the program's windows from another process
// of the same Wine prefix: finding the main window and its controls, and
// reading a control's text.
#pragma once
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include <string>

namespace probe {

// The main window's caption: how the program is found.
inline constexpr wchar_t kCaption[] = L"Win64 application test";

// How long a message sent to the program may take before it counts as hung.
inline constexpr UINT kSendTimeoutMs = 10000;

// The main window, hidden ones too: a minimised program's main window is hidden.
HWND findMain();

// The first child of `main` whose class is `cls` (case-insensitive), or null.
HWND findChild(HWND main, const wchar_t *cls);

std::wstring className(HWND h);

// The process that owns a window.
DWORD processOf(HWND h);

// A control's text through WM_GETTEXT, marshalled to the control's thread.
// GetWindowText from another process would only see the title the server
// keeps, which an edit control does not update. False if it went unanswered.
bool windowText(HWND h, std::wstring &out);

// SendMessageTimeout that gives up on a hung window; false if unanswered.
bool send(HWND h, UINT msg, WPARAM w, LPARAM l, DWORD_PTR &result);

}  // namespace probe
