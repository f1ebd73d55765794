// probe: looks at the running program's windows from another process, the way an
// automation client would, and answers in JSON (one object per line).
//
//   probe COMMAND [ARGS...]   run one command
//   probe serve               read commands from stdin, one per line, answer each
//
// Commands:
//   inspect                  the main window, its owner, its children, focus, manifest check
//   state                    a cheap snapshot for polling (visibility, focus, log size, menu)
//   text                     the log's full text (WM_GETTEXT) and line count
//   ncmap [main|owner]       WM_NCHITTEST along lines across a window's frame, as spans
//   wait-window MS           wait until the main window exists and is visible
//   wait-gone MS             wait until no main window exists
//   restore [owner|main]     post SC_RESTORE to the application (or the main) window
//   close                    post WM_CLOSE to the main window
//   minimize                 ShowWindow(main, SW_MINIMIZE) from here, as automation tools
//                            and Show Desktop may minimise a window
//   taskbar                  the taskbar's window buttons (screen rects), Start left out
//   set-clipboard TEXT       put TEXT on the clipboard
//   tick                     GetTickCount(): one clock for every process of the prefix
//
// Under Wine, WM_GETFONT and WM_GETICON go unanswered across processes (the
// answer is 0), so the controls' font and the window's icons are not reported.
#include "window_probe.h"

#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using probe::className;
using probe::findChild;
using probe::findMain;
using probe::processOf;
using probe::send;
using probe::windowText;

// Sentinel that hitTest returns when the WM_NCHITTEST send fails, so a lost answer shows up in the
// spans as its own code and is not mistaken for a real hit-test value.
constexpr long long kNoAnswer = -1000;  // WM_NCHITTEST went unanswered

// ---- JSON output ---------------------------------------------------------

std::string utf8(const std::wstring &w) {
  // An empty string returns at once because WideCharToMultiByte is not asked to convert zero
  // characters.
  if (w.empty()) return {};
  // The first call only measures: with no output buffer it returns the number of UTF-8 bytes
  // needed, and the second call fills a string of exactly that size.
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// Escapes bytes one at a time, which is enough for UTF-8 input: every byte of a multi-byte
// sequence is 0x80 or above and passes through unchanged.
std::string quote(const std::string &s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string quote(const std::wstring &w) { return quote(utf8(w)); }

// A JSON object built member by member.
class Obj {
 public:
  // Puts a comma only between members. The value is inserted as given, so callers pass text that
  // is already JSON: a quoted string, a number, an array or a nested object.
  Obj &raw(const char *key, const std::string &json) {
    if (!body_.empty()) body_ += ',';
    body_ += quote(std::string(key));
    body_ += ':';
    body_ += json;
    return *this;
  }
  Obj &str(const char *key, const std::wstring &v) { return raw(key, quote(v)); }
  Obj &str(const char *key, const std::string &v) { return raw(key, quote(v)); }
  // Numbers are signed 64-bit, so unsigned 32-bit styles and handle values both fit without going
  // negative.
  Obj &num(const char *key, long long v) { return raw(key, std::to_string(v)); }
  Obj &boolean(const char *key, bool v) { return raw(key, v ? "true" : "false"); }
  Obj &null(const char *key) { return raw(key, "null"); }
  // An object with no members gives "{}".
  std::string json() const { return "{" + body_ + "}"; }

 private:
  std::string body_;
};

// Joins items that are already JSON, for example {"1","2"} gives [1,2], and an empty vector gives
// [].
std::string array(const std::vector<std::string> &items) {
  std::string s = "[";
  for (size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + items[i];
  return s + "]";
}

// Builds a JSON array of integers, used for rectangles and sizes such as [left,top,right,bottom].
std::string ints(std::initializer_list<long long> v) {
  std::vector<std::string> items;
  for (long long x : v) items.push_back(std::to_string(x));
  return array(items);
}

// Reports a window handle as its integer value, so answers can be compared with each other and
// with handles given by other commands.
long long handle(HWND h) { return static_cast<long long>(reinterpret_cast<uintptr_t>(h)); }

// ---- window helpers --------------------------------------------------------

std::string textJson(HWND h) {
  std::wstring t;
  // Gives JSON null, not an empty string, when the text could not be read, so a failed read and an
  // empty caption stay distinct.
  return windowText(h, t) ? quote(t) : "null";
}

std::string rectJson(const RECT &r) { return ints({r.left, r.top, r.right, r.bottom}); }

// State for one EnumWindows pass: the process to match, the filter, and the windows gathered so
// far.
struct TopLevel {
  DWORD pid;
  std::vector<HWND> found;
  bool (*keep)(HWND);
};

// Keeps a window only when it belongs to the process and passes the filter. It always returns TRUE
// so the enumeration visits every top-level window.
BOOL CALLBACK collectTopLevel(HWND h, LPARAM p) {
  auto *t = reinterpret_cast<TopLevel *>(p);
  if (processOf(h) == t->pid && t->keep(h)) t->found.push_back(h);
  return TRUE;
}

// The TopLevel lives on this stack frame and is passed through LPARAM. EnumWindows finishes before
// the function returns, so the pointer never outlives it.
std::vector<HWND> topLevelOf(DWORD pid, bool (*keep)(HWND)) {
  TopLevel t{pid, {}, keep};
  EnumWindows(collectTopLevel, reinterpret_cast<LPARAM>(&t));
  return t.found;
}

// Visible top-level windows that have no owner, the kind the taskbar usually lists.
bool visibleUnowned(HWND h) { return IsWindowVisible(h) && !GetWindow(h, GW_OWNER); }
// "#32768" is the system class of popup menu windows, so this finds menus the process has open.
bool visibleMenu(HWND h) { return IsWindowVisible(h) && className(h) == L"#32768"; }

std::string windowSummary(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  // Styles are cast to unsigned before widening, so a style with the top bit set, such as
  // WS_POPUP, is printed as a large positive number and not a negative one.
  return Obj()
      .num("hwnd", handle(h))
      .str("class", className(h))
      .raw("text", textJson(h))
      .num("style", static_cast<unsigned>(GetWindowLongW(h, GWL_STYLE)))
      .num("exstyle", static_cast<unsigned>(GetWindowLongW(h, GWL_EXSTYLE)))
      .boolean("visible", IsWindowVisible(h))
      .boolean("iconic", IsIconic(h))
      .raw("window_rect", rectJson(r))
      .json();
}

// Returns an empty path when the process could not be opened or the module's name cannot be read.
std::wstring moduleFile(HANDLE process, HMODULE mod) {
  wchar_t path[MAX_PATH] = {};
  if (!process || !GetModuleFileNameExW(process, mod, path, MAX_PATH)) return {};
  return path;
}

// Splits on either kind of slash, for example C:\dir\comctl32.dll gives comctl32.dll. A path with
// no slash is returned whole.
std::wstring baseName(const std::wstring &path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The registered name behind a window's class atom. A manifest that binds common
// controls 6 redirects the system control classes to versioned ones, registered
// as "<version>!<name>" (e.g. "6.0.2600.2982!Button"). GetClassName hides the
// prefix; the atom's name keeps it, and it can be read from another process.
std::wstring classAtomName(HWND h) {
  // GCW_ATOM gives the atom under which the class was registered. It is 0 when it cannot be read,
  // and then both lookups are skipped.
  auto atom = static_cast<ATOM>(GetClassLongW(h, GCW_ATOM));
  wchar_t buf[256] = {};
  if (atom && GetClipboardFormatNameW(atom, buf, 256))  // class names share the user atom table
    return buf;
  // Falls back to the global atom table when the clipboard-format lookup finds no name.
  if (atom && GlobalGetAtomNameW(atom, buf, 256)) return buf;
  return {};
}

// "6.x.y.z!Button": the button's class comes from common controls version 6.
bool versionSixClass(const std::wstring &atomName, const wchar_t *cls) {
  // Needs a '!', a leading "6." and the given class after the '!', compared without case. For
  // example "6.0.1!button" matches Button, while "5.82!Button" and a plain "Button" do not.
  size_t bang = atomName.find(L'!');
  return bang != std::wstring::npos && atomName.rfind(L"6.", 0) == 0 &&
         lstrcmpiW(atomName.c_str() + bang + 1, cls) == 0;
}

// Reports whether the main window's first Button child uses a version 6 class, which module
// registered that class, and the full path of every comctl32.dll loaded in the target process.
std::string comctlJson(HWND main, DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  std::vector<std::string> loaded;
  HMODULE mods[512];
  DWORD bytes = 0;
  // EnumProcessModules reports in bytes how much room all the modules need, which can be more than
  // the array holds, so the loop is also capped at the 512 entries actually filled.
  if (process && EnumProcessModules(process, mods, sizeof mods, &bytes)) {
    for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 512; ++i) {
      std::wstring path = moduleFile(process, mods[i]);
      if (lstrcmpiW(baseName(path).c_str(), L"comctl32.dll") == 0) loaded.push_back(quote(path));
    }
  }
  // Without a Button child the atom name and the module are left empty and v6_bound is false.
  HWND button = findChild(main, L"Button");
  std::wstring atomName = button ? classAtomName(button) : std::wstring();
  // The class's module handle is only meaningful inside the target process, so its path is read
  // through that process's handle.
  std::wstring classModule =
      button ? moduleFile(process, reinterpret_cast<HMODULE>(GetClassLongPtrW(button, GCLP_HMODULE))) : std::wstring();
  // The handle is closed only after moduleFile has used it for the class module; closing it
  // earlier would leave button_class_module empty.
  if (process) CloseHandle(process);
  return Obj()
      .boolean("v6_bound", button && versionSixClass(atomName, L"Button"))
      .str("button_class_atom", atomName)
      .str("button_class_module", classModule)
      .raw("loaded", array(loaded))
      .json();
}

// Reads the GUI state of the thread that owns the main window, so it can see focus and capture
// inside another process.
std::string focusJson(HWND main) {
  DWORD tid = GetWindowThreadProcessId(main, nullptr);
  GUITHREADINFO gti{};
  gti.cbSize = sizeof gti;
  // If the thread's state cannot be read, the whole focus member becomes null.
  if (!GetGUIThreadInfo(tid, &gti)) return "null";
  Obj o;
  // A handle value of 0 means no such window, for example no capture.
  o.num("focus", handle(gti.hwndFocus)).num("active", handle(gti.hwndActive));
  if (gti.hwndFocus) {
    o.str("focus_class", className(gti.hwndFocus));
    o.num("focus_id", GetDlgCtrlID(gti.hwndFocus));
  } else {
    o.null("focus_class").null("focus_id");
  }
  o.num("capture", handle(gti.hwndCapture));
  o.num("move_size", handle(gti.hwndMoveSize));
  o.num("menu_owner", handle(gti.hwndMenuOwner));
  o.num("flags", gti.flags);  // GUI_INMOVESIZE, GUI_INMENUMODE, GUI_SYSTEMMENUMODE, ...
  o.boolean("main_active", gti.hwndActive == main);
  o.boolean("main_foreground", GetForegroundWindow() == main);
  return o.json();
}

// ---- commands ----------------------------------------------------------------

std::string notFound() { return Obj().boolean("found", false).json(); }

// Finds the main window, or answers found:false, and gathers its geometry, owner, top-level
// siblings, children, focus and common-controls binding into one object.
std::string cmdInspect() {
  HWND main = findMain();
  if (!main) return notFound();
  DWORD pid = processOf(main);
  RECT wr{}, cr{};
  GetWindowRect(main, &wr);
  // The client rectangle always starts at 0,0, so right and bottom are the client size reported
  // below.
  GetClientRect(main, &cr);
  POINT origin{0, 0};
  // Converting the client point 0,0 gives where the client area starts on the screen, which shows
  // how thick the frame and caption are.
  ClientToScreen(main, &origin);

  HWND owner = GetWindow(main, GW_OWNER);
  std::vector<std::string> unowned;
  // Lists every visible top-level window of the same process that has no owner, including the main
  // window itself if it has none.
  for (HWND h : topLevelOf(pid, visibleUnowned)) unowned.push_back(windowSummary(h));

  std::vector<std::string> children;
  // Walks only the direct children, in z-order. Grandchildren are not listed.
  for (HWND c = GetWindow(main, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(c, &r);
    // Converts the child's screen rectangle into the main window's client coordinates. The JSON
    // then gives it as x, y, width, height; for example a screen rect 110,220,210,245 with the
    // client origin at 100,200 becomes [10,20,100,25].
    MapWindowPoints(HWND_DESKTOP, main, reinterpret_cast<POINT *>(&r), 2);
    // The class atom name is included so a test can tell whether each control uses a versioned
    // common-controls class.
    children.push_back(Obj()
                           .num("hwnd", handle(c))
                           .str("class", className(c))
                           .raw("text", textJson(c))
                           .num("style", static_cast<unsigned>(GetWindowLongW(c, GWL_STYLE)))
                           .num("exstyle", static_cast<unsigned>(GetWindowLongW(c, GWL_EXSTYLE)))
                           .raw("rect", ints({r.left, r.top, r.right - r.left, r.bottom - r.top}))
                           .num("id", GetDlgCtrlID(c))
                           .boolean("visible", IsWindowVisible(c))
                           .boolean("enabled", IsWindowEnabled(c))
                           .str("class_atom", classAtomName(c))
                           .json());
  }

  // The owner is reported in full when one exists and as null otherwise, and btnface gives the
  // system button colour as red, green and blue.
  return Obj()
      .boolean("found", true)
      .num("hwnd", handle(main))
      .num("pid", pid)
      .str("class", className(main))
      .raw("text", textJson(main))
      .num("style", static_cast<unsigned>(GetWindowLongW(main, GWL_STYLE)))
      .num("exstyle", static_cast<unsigned>(GetWindowLongW(main, GWL_EXSTYLE)))
      .boolean("visible", IsWindowVisible(main))
      .raw("window_rect", rectJson(wr))
      .raw("client_size", ints({cr.right, cr.bottom}))
      .raw("client_origin", ints({origin.x, origin.y}))
      .raw("screen", ints({GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}))
      .raw("owner", owner ? windowSummary(owner) : "null")
      .raw("visible_unowned_top_level", array(unowned))
      .raw("children", array(children))
      .raw("focus", focusJson(main))
      .raw("btnface", ints({GetRValue(GetSysColor(COLOR_BTNFACE)), GetGValue(GetSysColor(COLOR_BTNFACE)),
                            GetBValue(GetSysColor(COLOR_BTNFACE))}))
      .raw("comctl32", comctlJson(main, pid))
      .json();
}

// A lighter snapshot than inspect, meant for repeated polling: it skips the children and the
// module scan.
std::string cmdState() {
  HWND main = findMain();
  if (!main) return notFound();
  Obj o;
  RECT wr{};
  GetWindowRect(main, &wr);
  o.boolean("found", true)
      .num("pid", processOf(main))
      .boolean("visible", IsWindowVisible(main))
      .boolean("iconic", IsIconic(main))
      .raw("window_rect", rectJson(wr));
  HWND owner = GetWindow(main, GW_OWNER);
  // The owner keys are left out completely when the main window has no owner; they are not set to
  // null.
  if (owner) o.boolean("owner_iconic", IsIconic(owner)).boolean("owner_visible", IsWindowVisible(owner));
  o.raw("focus", focusJson(main));
  // The first Edit child is taken as the log.
  HWND log = findChild(main, L"Edit");
  DWORD_PTR lines = 0, length = 0;
  // Both the line count and the length must be answered; if either send fails, both are reported
  // as null.
  if (log && send(log, EM_GETLINECOUNT, 0, 0, lines) && send(log, WM_GETTEXTLENGTH, 0, 0, length))
    o.num("lines", static_cast<long long>(lines)).num("length", static_cast<long long>(length));
  else
    o.null("lines").null("length");
  // Only the first visible popup menu of the process is reported, as its screen rectangle.
  std::vector<HWND> menus = topLevelOf(processOf(main), visibleMenu);
  if (!menus.empty()) {
    RECT mr{};
    GetWindowRect(menus.front(), &mr);
    o.raw("menu", rectJson(mr));
  } else {
    o.null("menu");
  }
  return o.json();
}

// The log's whole text is read through WM_GETTEXT, and the answer says found:true with text null
// when the Edit child is missing or any of its three queries fails.
std::string cmdText() {
  HWND main = findMain();
  if (!main) return notFound();
  HWND log = findChild(main, L"Edit");
  if (!log) return Obj().boolean("found", true).null("text").json();
  std::wstring text;
  DWORD_PTR lines = 0, limit = 0;
  bool ok = windowText(log, text) && send(log, EM_GETLINECOUNT, 0, 0, lines) && send(log, EM_GETLIMITTEXT, 0, 0, limit);
  if (!ok) return Obj().boolean("found", true).null("text").json();
  // length is the number of UTF-16 units read, not the number of UTF-8 bytes in the JSON string,
  // and limit is the Edit control's text limit.
  return Obj()
      .boolean("found", true)
      .str("text", text)
      .num("length", static_cast<long long>(text.size()))
      .num("line_count", static_cast<long long>(lines))
      .num("limit", static_cast<long long>(limit))
      .json();
}

// Asks the window which frame part lies under a screen point.
long long hitTest(HWND h, int x, int y) {
  DWORD_PTR r = 0;
  // MAKELPARAM keeps only the low 16 bits of each coordinate, which WM_NCHITTEST reads back as
  // signed, so points left of or above the screen origin still arrive correctly.
  return send(h, WM_NCHITTEST, 0, MAKELPARAM(x, y), r) ? static_cast<LRESULT>(r) : kNoAnswer;
}

// Spans of equal WM_NCHITTEST answers along a line of screen points:
// [[code, [x0, y0, x1, y1]], ...].
std::string hitSpans(HWND h, POINT from, POINT to) {
  std::vector<std::string> spans;
  auto addSpan = [&spans](long long code, POINT a, POINT b) {
    std::string span = "[";
    span += std::to_string(code);
    span += ',';
    span += ints({a.x, a.y, b.x, b.y});
    span += ']';
    spans.push_back(span);
  };
  // One step per pixel along the longer axis, and at least one step so that a line from a point to
  // itself does not divide by zero.
  const int steps = std::max<int>({std::abs(to.x - from.x), std::abs(to.y - from.y), 1});
  long long code = 0;
  POINT start{}, prev{};
  for (int i = 0; i <= steps; ++i) {
    // Integer interpolation from the start point to the end point. For example from 100,50 to
    // 104,50 there are 4 steps and the points are x = 100, 101, 102, 103, 104.
    POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
    long long c = hitTest(h, p.x, p.y);
    // A span is closed only when the answer changes, and then it ends at the previous point. If
    // the answers at x = 100 to 104 are A A B B B, the spans are [A,[100,50,101,50]] and
    // [B,[102,50,104,50]].
    if (i == 0 || c != code) {
      if (i) addSpan(code, start, prev);
      code = c;
      start = p;
    }
    prev = p;
  }
  // Closes the last run, which the loop never closes because no later answer differs from it.
  addSpan(code, start, prev);
  return array(spans);
}

// The middle of the first run of `code` down the column at x, or `fallback`.
int middleOfRun(HWND h, int x, int top, int bottom, long long code, int fallback) {
  // first stays at -1 until the first point that matches. The scan stops at the first point that
  // does not match after that, so only the first run counts.
  int first = -1, last = -1;
  for (int y = top; y < bottom; ++y) {
    if (hitTest(h, x, y) == code) {
      if (first < 0) first = y;
      last = y;
    } else if (first >= 0) {
      break;
    }
  }
  // Integer midpoint, for example a run from y=10 to y=30 gives 20.
  return first < 0 ? fallback : (first + last) / 2;
}

// Lines across a window's frame: through the caption bar, through the client
// area, and down the middle.
std::string cmdNcMap(const std::string &which) {
  HWND main = findMain();
  if (!main) return notFound();
  // Any argument other than "owner" maps the main window.
  HWND h = which == "owner" ? GetWindow(main, GW_OWNER) : main;
  if (!h) return Obj().boolean("found", true).null("window").json();
  RECT wr{};
  GetWindowRect(h, &wr);
  // The middle of the window rectangle is the column that is scanned, and also the row used when a
  // code is never found.
  const int midX = (wr.left + wr.right) / 2, midY = (wr.top + wr.bottom) / 2;
  // Searches down the middle column for the caption and the client area, so the two rows cross the
  // actual frame parts and do not rely on fixed metrics.
  const int captionY = middleOfRun(h, midX, wr.top, wr.bottom, HTCAPTION, midY);
  const int clientY = middleOfRun(h, midX, wr.top, wr.bottom, HTCLIENT, midY);
  // Each line starts 3 pixels before the window rectangle and ends 2 past its exclusive edge, so
  // the answers just outside the frame are mapped too.
  return Obj()
      .boolean("found", true)
      .num("window", handle(h))
      .raw("window_rect", rectJson(wr))
      .raw("caption_row", hitSpans(h, {wr.left - 3, captionY}, {wr.right + 2, captionY}))
      .raw("middle_row", hitSpans(h, {wr.left - 3, clientY}, {wr.right + 2, clientY}))
      .raw("middle_column", hitSpans(h, {midX, wr.top - 3}, {midX, wr.bottom + 2}))
      .json();
}

// Calls ready until it fills in an answer or the timeout passes, polling every 20 ms. ready is
// always checked at least once, even with a timeout of 0.
template <typename Ready>
std::string waitFor(DWORD timeoutMs, Ready ready) {
  const DWORD start = GetTickCount();
  for (;;) {
    std::string answer;
    if (ready(answer)) return answer;
    // Unsigned subtraction keeps the elapsed time right even if GetTickCount wraps around between
    // the two readings.
    if (GetTickCount() - start >= timeoutMs)
      return Obj().boolean("timeout", true).num("waited_ms", GetTickCount() - start).json();
    Sleep(20);
  }
}

// A window that exists but is hidden does not count yet; the wait goes on until the main window is
// visible.
std::string cmdWaitWindow(DWORD ms) {
  return waitFor(ms, [](std::string &out) {
    HWND main = findMain();
    if (!main || !IsWindowVisible(main)) return false;
    out = Obj().boolean("timeout", false).num("hwnd", handle(main)).num("pid", processOf(main)).json();
    return true;
  });
}

// Done as soon as no main window is found, whether it is hidden or destroyed.
std::string cmdWaitGone(DWORD ms) {
  return waitFor(ms, [](std::string &out) {
    if (findMain()) return false;
    out = Obj().boolean("timeout", false).json();
    return true;
  });
}

// Posts the message and returns without waiting, so posted:true says only that the message was
// queued, not that it was handled.
std::string cmdPost(UINT msg, WPARAM w, bool toOwner) {
  HWND main = findMain();
  if (!main) return notFound();
  // If toOwner is set but the main window has no owner, the answer is found:true with
  // posted:false.
  HWND target = toOwner ? GetWindow(main, GW_OWNER) : main;
  if (!target) return Obj().boolean("found", true).boolean("posted", false).json();
  return Obj().boolean("found", true).boolean("posted", PostMessageW(target, msg, w, 0) != 0).json();
}

// The desktop's taskbar: a Start button at the left, then one button per
// window that the taskbar shows. Wine draws their titles itself (the buttons
// hold no text), so they are told apart by place only.
std::string cmdTaskbar() {
  // Without a taskbar window the answer is taskbar:false and holds no buttons.
  HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
  if (!tray) return Obj().boolean("taskbar", false).json();
  std::vector<RECT> buttons;
  EnumChildWindows(
      tray,
      [](HWND h, LPARAM p) -> BOOL {
        RECT r;
        if (IsWindowVisible(h) && className(h) == L"Button" && GetWindowRect(h, &r) && r.right > r.left)
          reinterpret_cast<std::vector<RECT> *>(p)->push_back(r);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&buttons));
  // Sorting by left edge puts the Start button first, on a horizontal taskbar.
  std::sort(buttons.begin(), buttons.end(), [](const RECT &a, const RECT &b) { return a.left < b.left; });
  std::vector<std::string> windows;
  // Starts at index 1 to skip the leftmost button, the Start button. With one button or none the
  // list is empty.
  for (size_t i = 1; i < buttons.size(); ++i) windows.push_back(rectJson(buttons[i]));
  return Obj().boolean("taskbar", true).raw("buttons", array(windows)).json();
}

// Converts the UTF-8 text to UTF-16 and places it on the clipboard as CF_UNICODETEXT, retrying
// while another process holds the clipboard.
std::string cmdSetClipboard(const std::string &text) {
  // A length of -1 makes the count include the terminating null, so the clipboard text ends with
  // one.
  int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, n * sizeof(wchar_t));
  if (!mem) return Obj().boolean("ok", false).json();
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, static_cast<wchar_t *>(GlobalLock(mem)), n);
  GlobalUnlock(mem);
  bool ok = false;
  // Up to 50 tries with 20 ms between failed opens, about one second. The loop stops at the first
  // success.
  for (int attempt = 0; attempt < 50 && !ok; ++attempt) {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
      CloseClipboard();
    } else {
      Sleep(20);
    }
  }
  // Once SetClipboardData succeeds, the clipboard owns the memory, so it is freed here only when
  // every try failed.
  if (!ok) GlobalFree(mem);
  return Obj().boolean("ok", ok).json();
}

// The main window minimised directly, not through its minimise command.
std::string cmdMinimize() {
  // Minimises the window from this process, without going through the window's own commands, and
  // reports whether it became iconic.
  HWND main = findMain();
  if (!main) return notFound();
  ShowWindow(main, SW_MINIMIZE);
  return Obj().boolean("found", true).boolean("iconic", IsIconic(main)).json();
}

// args is never empty: main passes at least one argument and the serve loop skips empty lines.
// Errors are returned as {"error":...}, which main turns into exit status 1.
std::string run(const std::vector<std::string> &args) {
  const std::string &cmd = args[0];
  // Reads a timeout in milliseconds from args[i], or 10000 when it is missing. A value that is not
  // a number makes stoul throw, and runSafely turns that into an error answer.
  auto ms = [&](size_t i) { return args.size() > i ? static_cast<DWORD>(std::stoul(args[i])) : 10000u; };
  if (cmd == "inspect") return cmdInspect();
  if (cmd == "state") return cmdState();
  if (cmd == "text") return cmdText();
  if (cmd == "ncmap") return cmdNcMap(args.size() > 1 ? args[1] : "main");
  if (cmd == "wait-window") return cmdWaitWindow(ms(1));
  if (cmd == "wait-gone") return cmdWaitGone(ms(1));
  // restore goes to the owner unless the argument is exactly "main"; no argument or any other word
  // picks the owner.
  if (cmd == "restore") return cmdPost(WM_SYSCOMMAND, SC_RESTORE, args.size() < 2 || args[1] != "main");
  if (cmd == "close") return cmdPost(WM_CLOSE, 0, false);
  if (cmd == "minimize") return cmdMinimize();
  if (cmd == "taskbar") return cmdTaskbar();
  if (cmd == "set-clipboard") {
    std::string text;
    // Joins the arguments with single spaces, so "a  b" becomes "a b": split and the command line
    // both drop runs of spaces.
    for (size_t i = 1; i < args.size(); ++i) text += (i > 1 ? " " : "") + args[i];
    return cmdSetClipboard(text);
  }
  if (cmd == "tick") return Obj().num("tick", GetTickCount()).json();
  return Obj().str("error", "unknown command: " + cmd).json();
}

// Splits on spaces, carriage returns and line feeds only; tabs stay inside words, and there is no
// quoting.
std::vector<std::string> split(const std::string &line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\r' || line[i] == '\n')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\r' && line[j] != '\n') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// Turns any std::exception from a command into an error answer, so one bad line does not end a
// serve session.
std::string runSafely(const std::vector<std::string> &args) {
  try {
    return run(args);
  } catch (const std::exception &e) {  // a malformed number
    return Obj().str("error", std::string(e.what())).json();
  }
}

void answer(const std::string &json) {
  fputs(json.c_str(), stdout);
  fputc('\n', stdout);
  // Each answer is one line, flushed at once so a reader on a pipe gets it without waiting for the
  // buffer to fill.
  fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
  // Binary mode stops the C runtime from writing "\r\n" for each '\n', so every answer ends with
  // exactly one line feed.
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc < 2) {
    fputs("usage: probe COMMAND [ARGS...] | probe serve\n", stderr);
    return 2;
  }
  if (std::strcmp(argv[1], "serve") != 0) {
    std::string json = runSafely(std::vector<std::string>(argv + 1, argv + argc));
    answer(json);
    // Only an error answer exits with 1. A not-found or timeout answer still exits with 0.
    return json.rfind("{\"error\"", 0) == 0 ? 1 : 0;
  }
  std::string line;
  char buf[4096];
  // fgets reads at most 4095 characters at a time, so a longer line comes in several pieces that
  // are joined in line.
  while (fgets(buf, sizeof buf, stdin)) {
    line += buf;
    // A final line with no line feed before end of input is never run.
    if (line.back() != '\n')  // the rest of a long line is still to come
      continue;
    std::vector<std::string> args = split(line);
    line.clear();
    // Blank lines get no answer, and "quit" ends the session without one.
    if (args.empty()) continue;
    if (args[0] == "quit") break;
    answer(runSafely(args));
  }
  return 0;
}
