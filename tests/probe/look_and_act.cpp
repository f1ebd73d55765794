// Looking at the program's windows, and acting on them as another program
// would. Under Wine, WM_GETFONT and WM_GETICON go unanswered across processes
// (the answer is 0), so the controls' font and the window's icons are not
// reported.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "tests/probe/commands.h"
#include "tests/probe/json.h"
#include "tests/probe/window_probe.h"

namespace probe {
namespace {

// Far from the small HT... codes, so a span with this code in NcMap's output marks points where
// the window gave no answer at all.
constexpr long long kNoAnswer = -1000;  // WM_NCHITTEST went unanswered

std::string NotFound() { return JsonObject().Boolean("found", false).Json(); }

std::string TextJson(HWND window) {
  std::wstring text;
  // Gives null rather than an empty string when the text could not be read, so a failed read is
  // told apart from an empty caption.
  return WindowText(window, text) ? Quote(text) : "null";
}

std::string RectJson(const RECT& rect) { return Integers({rect.left, rect.top, rect.right, rect.bottom}); }

// GetWindowLongW returns a signed LONG. The cast keeps a high style bit such as WS_POPUP from
// showing as a negative number in the JSON.
unsigned Style(HWND window) { return static_cast<unsigned>(GetWindowLongW(window, GWL_STYLE)); }
unsigned ExStyle(HWND window) { return static_cast<unsigned>(GetWindowLongW(window, GWL_EXSTYLE)); }

// A filter for TopLevelWindowsOf: shown windows with no owner, which stand on their own rather
// than belonging to another window.
bool VisibleUnowned(HWND window) { return IsWindowVisible(window) && !GetWindow(window, GW_OWNER); }
// "#32768" is the system's popup menu class, so this matches a menu open in the program.
bool VisibleMenu(HWND window) { return IsWindowVisible(window) && ClassName(window) == L"#32768"; }

std::string WindowSummary(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return JsonObject()
      .Number("hwnd", HandleNumber(window))
      .Text("class", ClassName(window))
      .Raw("text", TextJson(window))
      .Number("style", Style(window))
      .Number("exstyle", ExStyle(window))
      .Boolean("visible", IsWindowVisible(window))
      .Boolean("iconic", IsIconic(window))
      .Raw("window_rect", RectJson(rect))
      .Json();
}

// A checkout may lie deeper than MAX_PATH: room for the longest path.
std::wstring ModuleFile(HANDLE process, HMODULE module) {
  // 32768 characters is the extended path limit. With no process handle, or when the call fails,
  // the length is 0 and the path comes back empty.
  std::wstring path(32768, L'\0');
  const DWORD length =
      process ? GetModuleFileNameExW(process, module, path.data(), static_cast<DWORD>(path.size())) : 0;
  path.resize(length);
  return path;
}

std::wstring BaseName(const std::wstring& path) {
  // Either separator counts. A name with no slash is returned whole.
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The registered name behind a window's class atom. A manifest that binds common
// controls 6 redirects the system control classes to versioned ones, registered
// as "<version>!<name>" (e.g. "6.0.2600.2982!Button"). GetClassName hides the
// prefix; the atom's name keeps it, and it can be read from another process.
std::wstring ClassAtomName(HWND window) {
  // GCW_ATOM reads the class atom. A 0 atom skips both lookups and gives an empty name.
  const auto atom = static_cast<ATOM>(GetClassLongW(window, GCW_ATOM));
  wchar_t name[256] = {};
  if (atom && GetClipboardFormatNameW(atom, name, 256))  // class names share the user atom table
    return name;
  // The global atom table is tried when the user-table lookup finds nothing.
  if (atom && GlobalGetAtomNameW(atom, name, 256)) return name;
  return {};
}

// "6.x.y.z!Button": the button's class comes from common controls version 6.
bool VersionSixClass(const std::wstring& atom_name, const wchar_t* class_name) {
  // rfind with position 0 is a starts-with test. The name must start with "6." and contain a "!",
  // and the part after the "!" must equal class_name, ignoring case.
  const size_t bang = atom_name.find(L'!');
  return bang != std::wstring::npos && atom_name.rfind(L"6.", 0) == 0 &&
         lstrcmpiW(atom_name.c_str() + bang + 1, class_name) == 0;
}

std::string CommonControlsJson(HWND main, DWORD process_id) {
  // The handle may be null when the process cannot be opened. Then no modules are listed and the
  // class module comes back empty, but the atom name is still read, since it needs no handle.
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process_id);
  std::vector<std::string> loaded;
  HMODULE modules[512];
  DWORD bytes = 0;
  if (process && EnumProcessModules(process, modules, sizeof modules, &bytes)) {
    // bytes / sizeof(HMODULE) is how many handles EnumProcessModules reported. The cap at 512
    // keeps the loop inside the array when the process has more modules than fit.
    for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 512; ++i) {
      const std::wstring path = ModuleFile(process, modules[i]);
      // The base name is matched without regard to case, so every comctl32.dll the process loaded
      // is listed by its full path, e.g. a side-by-side version 6 copy next to the system one.
      if (lstrcmpiW(BaseName(path).c_str(), L"comctl32.dll") == 0) loaded.push_back(Quote(path));
    }
  }
  HWND button = FindChild(main, L"Button");
  const std::wstring atom_name = button ? ClassAtomName(button) : std::wstring();
  // GCLP_HMODULE is the module that registered the button's class; it is resolved to a path inside
  // the program's process.
  const std::wstring class_module =
      button ? ModuleFile(process, reinterpret_cast<HMODULE>(GetClassLongPtrW(button, GCLP_HMODULE))) : std::wstring();
  if (process) CloseHandle(process);
  return JsonObject()
      .Boolean("v6_bound", button && VersionSixClass(atom_name, L"Button"))
      .Text("button_class_atom", atom_name)
      .Text("button_class_module", class_module)
      .Raw("loaded", Array(loaded))
      .Json();
}

std::string FocusJson(HWND main) {
  // Focus and activation are kept per thread, so the thread that owns the main window is asked,
  // which works from another process.
  const DWORD thread_id = GetWindowThreadProcessId(main, nullptr);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(thread_id, &info)) return "null";
  JsonObject focus;
  focus.Number("focus", HandleNumber(info.hwndFocus)).Number("active", HandleNumber(info.hwndActive));
  if (info.hwndFocus) {
    focus.Text("focus_class", ClassName(info.hwndFocus));
    focus.Number("focus_id", GetDlgCtrlID(info.hwndFocus));
  } else {
    focus.Null("focus_class").Null("focus_id");
  }
  focus.Number("capture", HandleNumber(info.hwndCapture));
  focus.Number("move_size", HandleNumber(info.hwndMoveSize));
  focus.Number("menu_owner", HandleNumber(info.hwndMenuOwner));
  focus.Number("flags", info.flags);  // GUI_INMOVESIZE, GUI_INMENUMODE, GUI_SYSTEMMENUMODE, ...
  focus.Boolean("main_active", info.hwndActive == main);
  focus.Boolean("main_foreground", GetForegroundWindow() == main);
  return focus.Json();
}

std::string ChildJson(HWND main, HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  // The RECT is mapped as two POINTs from screen to the main window's client coordinates. It is
  // then reported as x, y, width, height, unlike RectJson's left, top, right, bottom.
  MapWindowPoints(HWND_DESKTOP, main, reinterpret_cast<POINT*>(&rect), 2);
  return JsonObject()
      .Number("hwnd", HandleNumber(child))
      .Text("class", ClassName(child))
      .Raw("text", TextJson(child))
      .Number("style", Style(child))
      .Number("exstyle", ExStyle(child))
      .Raw("rect", Integers({rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}))
      .Number("id", GetDlgCtrlID(child))
      .Boolean("visible", IsWindowVisible(child))
      .Boolean("enabled", IsWindowEnabled(child))
      .Text("class_atom", ClassAtomName(child))
      .Json();
}

long long HitTest(HWND window, int x, int y) {
  DWORD_PTR code = 0;
  // WM_NCHITTEST takes screen coordinates packed into lParam. When Send reports no answer, the
  // result is kNoAnswer.
  return Send(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), code) ? static_cast<LRESULT>(code) : kNoAnswer;
}

// Spans of equal WM_NCHITTEST answers along a line of screen points:
// [[code, [x0, y0, x1, y1]], ...].
std::string HitSpans(HWND window, POINT from, POINT to) {
  std::vector<std::string> spans;
  auto add_span = [&spans](long long code, POINT first, POINT last) {
    spans.push_back("[" + std::to_string(code) + "," + Integers({first.x, first.y, last.x, last.y}) + "]");
  };
  // The step count is the larger of the x and y distances, and at least 1 so a zero-length line
  // still probes its one point. Each step therefore moves at most one pixel along either axis.
  const int steps = std::max<int>({std::abs(to.x - from.x), std::abs(to.y - from.y), 1});
  long long code = 0;
  POINT start{}, previous{};
  for (int i = 0; i <= steps; ++i) {
    // Integer interpolation: from (0,10) to (4,12), steps is 4, and i = 2 gives (2,11).
    const POINT point{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
    const long long answer = HitTest(window, point.x, point.y);
    // A span opens at the first point and again whenever the answer changes. The span being closed
    // ends at the previous point, not at the one that differed.
    if (i == 0 || answer != code) {
      if (i) add_span(code, start, previous);
      code = answer;
      start = point;
    }
    previous = point;
  }
  // Closes the last open span, which the loop never adds itself. There is always one, since the
  // loop runs at least twice.
  add_span(code, start, previous);
  return Array(spans);
}

// The middle of the first run of `code` down the column at x, or `fallback`.
int MiddleOfRun(HWND window, int x, int top, int bottom, long long code, int fallback) {
  int first = -1, last = -1;
  // The scan goes down the column and stops at the end of the first matching run. With the code at
  // y 100..120, first is 100, last is 120, and the result is 110.
  for (int y = top; y < bottom; ++y) {
    if (HitTest(window, x, y) == code) {
      if (first < 0) first = y;
      last = y;
    } else if (first >= 0) {
      break;
    }
  }
  return first < 0 ? fallback : (first + last) / 2;
}

template <typename Ready>
std::string WaitFor(DWORD timeout_ms, Ready ready) {
  // Tick counts are subtracted as unsigned DWORDs, so elapsed time stays right across
  // GetTickCount's wrap.
  const DWORD start = GetTickCount();
  for (;;) {
    std::string answer;
    // ready fills answer and returns true once its condition holds. It is checked before the
    // timeout, so a state that is already ready is reported even with a timeout of 0.
    if (ready(answer)) return answer;
    if (GetTickCount() - start >= timeout_ms)
      return JsonObject().Boolean("timeout", true).Number("waited_ms", GetTickCount() - start).Json();
    Sleep(20);
  }
}

std::string PostToProgram(UINT message, WPARAM wparam, bool to_owner) {
  HWND main = FindMainWindow();
  if (!main) return NotFound();
  // With to_owner, the target is the main window's owner, the application window. If there is
  // none, the answer is found but not posted.
  HWND target = to_owner ? GetWindow(main, GW_OWNER) : main;
  if (!target) return JsonObject().Boolean("found", true).Boolean("posted", false).Json();
  // PostMessageW does not wait, so "posted" only means the message was queued, not that it was
  // handled.
  return JsonObject().Boolean("found", true).Boolean("posted", PostMessageW(target, message, wparam, 0) != 0).Json();
}

}  // namespace

std::string Inspect(const Arguments&) {
  HWND main = FindMainWindow();
  if (!main) return NotFound();
  const DWORD process_id = ProcessOf(main);
  RECT window_rect{}, client_rect{};
  GetWindowRect(main, &window_rect);
  GetClientRect(main, &client_rect);
  POINT origin{0, 0};
  // The client area's top-left in screen coordinates, relating client_size to window_rect.
  ClientToScreen(main, &origin);

  HWND owner = GetWindow(main, GW_OWNER);
  std::vector<std::string> unowned;
  for (HWND window : TopLevelWindowsOf(process_id, VisibleUnowned)) unowned.push_back(WindowSummary(window));
  std::vector<std::string> children;
  // Walks only the main window's direct children, following the GW_HWNDNEXT order.
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(ChildJson(main, child));
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // MONITOR_DEFAULTTONEAREST always yields a monitor, even for an off-screen window, so work_area
  // is the nearest monitor's work area.
  GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor);

  return JsonObject()
      .Boolean("found", true)
      .Number("hwnd", HandleNumber(main))
      .Number("pid", process_id)
      .Text("class", ClassName(main))
      .Raw("text", TextJson(main))
      .Number("style", Style(main))
      .Number("exstyle", ExStyle(main))
      .Boolean("visible", IsWindowVisible(main))
      .Raw("window_rect", RectJson(window_rect))
      .Raw("client_size", Integers({client_rect.right, client_rect.bottom}))
      .Raw("client_origin", Integers({origin.x, origin.y}))
      .Raw("screen", Integers({GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}))
      .Raw("work_area", RectJson(monitor.rcWork))
      .Raw("owner", owner ? WindowSummary(owner) : "null")
      .Raw("visible_unowned_top_level", Array(unowned))
      .Raw("children", Array(children))
      .Raw("focus", FocusJson(main))
      .Raw("btnface", Integers({GetRValue(face), GetGValue(face), GetBValue(face)}))
      .Raw("comctl32", CommonControlsJson(main, process_id))
      .Json();
}

std::string State(const Arguments&) {
  HWND main = FindMainWindow();
  if (!main) return NotFound();
  JsonObject state;
  RECT window_rect{};
  GetWindowRect(main, &window_rect);
  state.Boolean("found", true)
      .Number("pid", ProcessOf(main))
      .Boolean("visible", IsWindowVisible(main))
      .Boolean("iconic", IsIconic(main))
      .Raw("window_rect", RectJson(window_rect));
  HWND owner = GetWindow(main, GW_OWNER);
  if (owner) state.Boolean("owner_iconic", IsIconic(owner)).Boolean("owner_visible", IsWindowVisible(owner));
  state.Raw("focus", FocusJson(main));
  // The first Edit child is the log. lines and length are null when there is no Edit child or
  // either message goes unanswered.
  HWND log = FindChild(main, L"Edit");
  DWORD_PTR lines = 0, length = 0;
  if (log && Send(log, EM_GETLINECOUNT, 0, 0, lines) && Send(log, WM_GETTEXTLENGTH, 0, 0, length))
    state.Number("lines", static_cast<long long>(lines)).Number("length", static_cast<long long>(length));
  else
    state.Null("lines").Null("length");
  // Only the first visible menu window found is reported.
  const std::vector<HWND> menus = TopLevelWindowsOf(ProcessOf(main), VisibleMenu);
  if (!menus.empty()) {
    RECT menu_rect{};
    GetWindowRect(menus.front(), &menu_rect);
    state.Raw("menu", RectJson(menu_rect));
  } else {
    state.Null("menu");
  }
  return state.Json();
}

std::string Text(const Arguments&) {
  HWND main = FindMainWindow();
  if (!main) return NotFound();
  HWND log = FindChild(main, L"Edit");
  std::wstring text;
  DWORD_PTR lines = 0, limit = 0;
  // Any failed read gives text null while found stays true, so a missing or unreadable log is told
  // apart from a missing main window.
  if (!log || !WindowText(log, text) || !Send(log, EM_GETLINECOUNT, 0, 0, lines) ||
      !Send(log, EM_GETLIMITTEXT, 0, 0, limit))
    return JsonObject().Boolean("found", true).Null("text").Json();
  return JsonObject()
      .Boolean("found", true)
      .Text("text", text)
      .Number("length", static_cast<long long>(text.size()))
      .Number("line_count", static_cast<long long>(lines))
      .Number("limit", static_cast<long long>(limit))
      .Json();
}

// Lines across a window's frame (the main window's, or with "owner" the
// application window's): through the caption bar, through the client area,
// and down the middle.
std::string NcMap(const Arguments& args) {
  HWND main = FindMainWindow();
  if (!main) return NotFound();
  // "owner" picks the application window. If the main window has none, the answer carries window
  // null.
  HWND window = !args.empty() && args[0] == "owner" ? GetWindow(main, GW_OWNER) : main;
  if (!window) return JsonObject().Boolean("found", true).Null("window").Json();
  RECT rect{};
  GetWindowRect(window, &rect);
  const int middle_x = (rect.left + rect.right) / 2, middle_y = (rect.top + rect.bottom) / 2;
  // Each row's height is taken from a scan down the middle column: the middle of its first
  // HTCAPTION run, and likewise for HTCLIENT. When no point answers that code, the window's
  // vertical middle is used.
  const int caption_y = MiddleOfRun(window, middle_x, rect.top, rect.bottom, HTCAPTION, middle_y);
  const int client_y = MiddleOfRun(window, middle_x, rect.top, rect.bottom, HTCLIENT, middle_y);
  return JsonObject()
      .Boolean("found", true)
      .Number("window", HandleNumber(window))
      .Raw("window_rect", RectJson(rect))
      .Raw("caption_row", HitSpans(window, {rect.left - 3, caption_y}, {rect.right + 2, caption_y}))
      .Raw("middle_row", HitSpans(window, {rect.left - 3, client_y}, {rect.right + 2, client_y}))
      .Raw("middle_column", HitSpans(window, {middle_x, rect.top - 3}, {middle_x, rect.bottom + 2}))
      .Json();
}

// The desktop's taskbar: a Start button at the left, then one button per
// window that the taskbar shows. Wine draws their titles itself (the buttons
// hold no text), so they are told apart by place only.
std::string Taskbar(const Arguments&) {
  HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
  if (!tray) return JsonObject().Boolean("taskbar", false).Json();
  std::vector<RECT> buttons;
  EnumChildWindows(
      tray,
      [](HWND child, LPARAM found) -> BOOL {
        RECT rect;
        // Only visible Button descendants with a non-zero width count. Returning TRUE continues
        // the enumeration through every descendant.
        if (IsWindowVisible(child) && ClassName(child) == L"Button" && GetWindowRect(child, &rect) &&
            rect.right > rect.left)
          reinterpret_cast<std::vector<RECT>*>(found)->push_back(rect);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&buttons));
  // Buttons are sorted left to right. The leftmost is taken as Start and skipped by starting at
  // index 1, so an empty tray gives an empty array.
  std::sort(buttons.begin(), buttons.end(), [](const RECT& a, const RECT& b) { return a.left < b.left; });
  std::vector<std::string> windows;
  for (size_t i = 1; i < buttons.size(); ++i) windows.push_back(RectJson(buttons[i]));
  return JsonObject().Boolean("taskbar", true).Raw("buttons", Array(windows)).Json();
}

std::string WaitWindow(const Arguments& args) {
  // MS is the timeout, 10000 by default. The main window must both exist and be visible.
  return WaitFor(NumberArgument(args, 0, 10000, "MS"), [](std::string& out) {
    HWND main = FindMainWindow();
    if (!main || !IsWindowVisible(main)) return false;
    out =
        JsonObject().Boolean("timeout", false).Number("hwnd", HandleNumber(main)).Number("pid", ProcessOf(main)).Json();
    return true;
  });
}

std::string WaitGone(const Arguments& args) {
  return WaitFor(NumberArgument(args, 0, 10000, "MS"), [](std::string& out) {
    // Done once no main window is found.
    if (FindMainWindow()) return false;
    out = JsonObject().Boolean("timeout", false).Json();
    return true;
  });
}

std::string Tick(const Arguments&) { return JsonObject().Number("tick", GetTickCount()).Json(); }

// SC_RESTORE to the application window (as its taskbar entry sends), or with
// "main" to the main window.
std::string Restore(const Arguments& args) {
  // With no argument, or any argument other than "main", SC_RESTORE goes to the owner.
  return PostToProgram(WM_SYSCOMMAND, SC_RESTORE, args.empty() || args[0] != "main");
}

std::string Close(const Arguments&) { return PostToProgram(WM_CLOSE, 0, false); }

// Every top-level window of the program, hidden ones too, each with its owner:
// the main window's other forms among them.
std::string Windows(const Arguments&) {
  HWND main = FindMainWindow();
  if (!main) return NotFound();
  std::vector<std::string> windows;
  for (HWND window : TopLevelWindowsOf(ProcessOf(main))) {
    std::string summary = WindowSummary(window);
    // Drops WindowSummary's closing brace so the owner can be added inside the same object, which
    // is then closed again.
    summary.pop_back();  // the object goes on
    windows.push_back(summary + ",\"owner\":" + std::to_string(HandleNumber(GetWindow(window, GW_OWNER))) + "}");
  }
  return JsonObject().Boolean("found", true).Number("main", HandleNumber(main)).Raw("windows", Array(windows)).Json();
}

// SC_CLOSE, as the close box sends it, to the program's shown window of a caption.
std::string CloseWindow(const Arguments& args) {
  if (args.empty()) throw std::invalid_argument("close-window takes a window's caption");
  std::string caption;
  // The command line split the caption into words. Rejoined with single spaces, it must equal the
  // window's text exactly.
  for (const std::string& word : args) caption += (caption.empty() ? "" : " ") + word;
  HWND main = FindMainWindow();
  if (!main) return NotFound();
  for (HWND window : TopLevelWindowsOf(ProcessOf(main))) {
    std::wstring text;
    // Only visible windows are compared, and only the first whose UTF-8 text equals the caption
    // gets SC_CLOSE.
    if (IsWindowVisible(window) && WindowText(window, text) && Utf8(text) == caption) {
      return JsonObject()
          .Boolean("found", true)
          .Boolean("posted", PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0) != 0)
          .Json();
    }
  }
  return JsonObject().Boolean("found", true).Boolean("posted", false).Json();
}

// The main window minimised directly, not through its minimise command, as
// automation tools and Show Desktop may do it.
std::string Minimize(const Arguments&) {
  HWND main = FindMainWindow();
  if (!main) return NotFound();
  // Calls ShowWindow directly instead of posting SC_MINIMIZE, so whatever the program does in its
  // minimise command is bypassed. iconic reports the outcome.
  ShowWindow(main, SW_MINIMIZE);
  return JsonObject().Boolean("found", true).Boolean("iconic", IsIconic(main)).Json();
}

// The arguments, joined by spaces, as the clipboard's text.
std::string SetClipboard(const Arguments& args) {
  std::string text;
  for (size_t i = 0; i < args.size(); ++i) text += (i ? " " : "") + args[i];
  // The -1 length counts the terminator, so the buffer holds the null-terminated text that
  // CF_UNICODETEXT needs.
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, units * sizeof(wchar_t));
  if (!memory) throw std::runtime_error("no memory for the text (GlobalAlloc failed)");
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, static_cast<wchar_t*>(GlobalLock(memory)), units);
  GlobalUnlock(memory);
  bool done = false;
  // Another program may hold the clipboard open. The loop makes up to 50 tries, sleeping 20 ms
  // after each failed open, about one second in all.
  for (int attempt = 0; attempt < 50 && !done; ++attempt) {
    if (OpenClipboard(nullptr)) {
      // Emptying the clipboard drops the formats it held before, so only this text remains.
      EmptyClipboard();
      done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
      CloseClipboard();
    } else {
      Sleep(20);
    }
  }
  // The memory is freed only when it was never handed over. After a successful SetClipboardData,
  // the clipboard owns it.
  if (!done) GlobalFree(memory);
  return JsonObject().Boolean("ok", done).Json();
}

}  // namespace probe
