// Looking at the program's windows from another process of the same Wine
// prefix, as an automation client would: finding the main window, its
// controls and the process's other top-level windows, and reading a
// control's text.
#pragma once
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

// The main window's caption: how the program is found.
inline constexpr wchar_t kCaption[] = L"Win64 application test";

// How long a message sent to the program may take before it counts as hung.
inline constexpr UINT kSendTimeoutMs = 10000;

// The main window, hidden ones too: a minimised program's main window is hidden.
HWND FindMainWindow();

// The first child of `parent` whose class is `class_name` (case-insensitive), or null.
HWND FindChild(HWND parent, const wchar_t *class_name);

std::wstring ClassName(HWND window);

// The process that owns a window.
DWORD ProcessOf(HWND window);

// The top-level windows of a process, in z-order, hidden ones too; only those
// `keep` accepts when it is given.
std::vector<HWND> TopLevelWindowsOf(DWORD process_id, bool (*keep)(HWND) = nullptr);

// A control's text through WM_GETTEXT, marshalled to the control's thread.
// GetWindowText from another process would only see the title the server
// keeps, which an edit control does not update. False if it went unanswered.
bool WindowText(HWND window, std::wstring &out);

// SendMessageTimeout that gives up on a hung window; false if unanswered.
bool Send(HWND window, UINT message, WPARAM wparam, LPARAM lparam, DWORD_PTR &result);

// A window handle as a number for the answers.
inline long long HandleNumber(HWND window) { return static_cast<long long>(reinterpret_cast<uintptr_t>(window)); }

}  // namespace probe
