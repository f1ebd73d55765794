// The benchmark's measures, taken from outside as the tests look: when the
// window is ready for a person, how long a press takes to become a line, and
// what the program's process holds in memory.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cwchar>
#include <stdexcept>

#include "tests/probe/commands.h"
#include "tests/probe/json.h"
#include "tests/probe/window_probe.h"

namespace probe {
namespace {

const wchar_t kBanner[] =
    L"Windows 64 application test / No.1\r\n"
    L"Written by the Win64 application test authors\r\n";
const wchar_t kPressLine[] = L"TEST completed at ";

double NowMs() {
  static const double frequency = [] {
    LARGE_INTEGER ticks;
    QueryPerformanceFrequency(&ticks);
    return static_cast<double>(ticks.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / frequency;
}

std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(L"\r\n", start);
    lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) return lines;
    start = end + 2;
  }
}

bool IsPressLine(const std::wstring& line) {
  const size_t prefix = wcslen(kPressLine);
  if (line.size() <= prefix || line.compare(0, prefix, kPressLine) != 0) return false;
  return std::all_of(line.begin() + prefix, line.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// Whether a rectangle of the screen (screen coordinates) shows a drawn control:
// mostly a light face, with some dark text or frame on it. An unpainted area
// shows whatever was there before, such as the desktop, and fails one or the other.
bool DrawnOnScreen(RECT rect) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  int dark = 0, light = 0;
  if (BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY)) {
    const auto* pixels = static_cast<const DWORD*>(bits);
    for (int i = 0; i < width * height; ++i) {
      const unsigned sum = ((pixels[i] >> 16) & 255) + ((pixels[i] >> 8) & 255) + (pixels[i] & 255);
      dark += sum < 300;
      light += sum > 600;
    }
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return dark >= 40 && light * 2 > width * height;
}

RECT ClientOnScreen(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// What a person would see: the window's face painted, text on every control,
// and the banner's first line in the log. Read from the screen, since Wine
// answers GetUpdateRect for another process's window with "nothing to paint"
// even right after InvalidateRect. Notes in `seen` when each part was first
// seen drawn (face, then the children in z-order), to tell which one is late.
bool Painted(HWND main, HWND log, double now, std::vector<double>& seen) {
  const RECT face = ClientOnScreen(main);
  HDC screen = GetDC(nullptr);
  const COLORREF corner = GetPixel(screen, face.left + 2, face.top + 2);
  ReleaseDC(nullptr, screen);
  bool all = true;
  auto note = [&](size_t part, bool drawn) {
    if (seen.size() <= part) seen.resize(part + 1, -1);
    if (drawn && seen[part] < 0) seen[part] = now;
    all = all && drawn;
  };
  note(0, corner == GetSysColor(COLOR_BTNFACE));
  size_t part = 1;
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT rect{};
    if (child == log) {
      rect = ClientOnScreen(child);
      rect.bottom = std::min<LONG>(rect.bottom, rect.top + 16);  // the banner's first line
    } else {
      GetWindowRect(child, &rect);
    }
    note(part++, DrawnOnScreen(rect));
  }
  return all;
}

std::string Milliseconds(const std::vector<double>& values) {
  std::vector<std::string> items;
  for (const double value : values) items.push_back(Decimal(value, 1));
  return Array(items);
}

}  // namespace

// Waits until the main window is visible, the banner is in its log and the
// window is painted on the screen. Polls often enough to resolve start-up to
// a few milliseconds, checking the cheap things first so that the program is
// rarely asked anything while starting. The caller times start-up from its own
// clock: it sends this before starting the program and notes when the answer
// arrives.
std::string WaitReady(const Arguments& args) {
  const double timeout_ms = static_cast<double>(NumberArgument(args, 0, 30000, "MS"));
  const double start = NowMs();
  unsigned polls = 0;
  double seen_visible = -1, seen_banner = -1;
  std::vector<double> seen_drawn;
  for (;; Sleep(2)) {
    ++polls;
    const double elapsed = NowMs() - start;
    if (elapsed > timeout_ms)
      return JsonObject()
          .Boolean("ready", false)
          .Real("waited_ms", elapsed, 1)
          .Real("visible_ms", seen_visible, 1)
          .Real("banner_ms", seen_banner, 1)
          .Json();
    HWND main = FindMainWindow();
    if (!main || !IsWindowVisible(main) || IsIconic(main)) continue;
    if (seen_visible < 0) seen_visible = elapsed;
    HWND log = FindChild(main, L"Edit");
    DWORD_PTR length = 0;
    if (!log || !Send(log, WM_GETTEXTLENGTH, 0, 0, length) || length < wcslen(kBanner)) continue;
    std::wstring text;
    if (!WindowText(log, text) || text.compare(0, wcslen(kBanner), kBanner) != 0) continue;
    // Later than `elapsed`: the program answers WM_GETTEXT only once it is back in its message loop.
    if (seen_banner < 0) seen_banner = NowMs() - start;
    if (!Painted(main, log, NowMs() - start, seen_drawn)) continue;
    return JsonObject()
        .Boolean("ready", true)
        .Number("pid", ProcessOf(main))
        .Number("polls", polls)
        .Real("visible_ms", seen_visible, 1)
        .Real("banner_ms", seen_banner, 1)
        .Real("painted_ms", NowMs() - start, 1)
        .Raw("drawn_ms", Milliseconds(seen_drawn))
        .Json();
  }
}

// N synchronous BM_CLICKs on the button: the time per press, and whether the
// log gained exactly N "TEST completed at" lines and kept its old text.
std::string Press(const Arguments& args) {
  const unsigned count = NumberArgument(args, 0, 1, "N");
  HWND main = FindMainWindow();
  HWND button = main ? FindChild(main, L"Button") : nullptr;
  HWND log = main ? FindChild(main, L"Edit") : nullptr;
  if (!button || !log) throw std::runtime_error("no main window with a button and a log");
  std::wstring before, after;
  if (!WindowText(log, before)) throw std::runtime_error("the log's text went unanswered (WM_GETTEXT)");
  std::vector<double> each(count);
  const double start = NowMs();
  for (unsigned i = 0; i < count; ++i) {
    const double pressed = NowMs();
    // Synchronous: returns once the click, the new line and its repaint are done.
    SendMessageW(button, BM_CLICK, 0, 0);
    each[i] = NowMs() - pressed;
  }
  const double total = NowMs() - start;
  if (!WindowText(log, after)) throw std::runtime_error("the log's text went unanswered (WM_GETTEXT) after pressing");

  const std::vector<std::wstring> lines_before = SplitLines(before), lines_after = SplitLines(after);
  // The old text must be kept as it was, and every new line must be a press's line.
  const bool kept = after.compare(0, before.size(), before) == 0;
  const long long gained = static_cast<long long>(lines_after.size()) - static_cast<long long>(lines_before.size());
  bool all_press_lines = gained >= 0;
  for (size_t i = lines_before.size(); all_press_lines && i < lines_after.size(); ++i)
    all_press_lines = IsPressLine(lines_after[i]);
  std::sort(each.begin(), each.end());
  return JsonObject()
      .Number("pressed", count)
      .Real("total_ms", total, 3)
      .Real("per_press_ms", count ? total / count : 0, 4)
      .Real("median_press_ms", count ? each[count / 2] : 0, 4)
      .Real("slowest_press_ms", count ? each.back() : 0, 3)
      .Number("lines_before", static_cast<long long>(lines_before.size()))
      .Number("lines_after", static_cast<long long>(lines_after.size()))
      .Number("gained", gained)
      .Boolean("ok", kept && all_press_lines && gained == static_cast<long long>(count))
      .Json();
}

// The program's memory counters (GetProcessMemoryInfo).
std::string Memory(const Arguments&) {
  HWND main = FindMainWindow();
  if (!main) throw std::runtime_error("no main window");
  const DWORD process_id = ProcessOf(main);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, process_id);
  if (!process) throw std::runtime_error("could not open the program's process (OpenProcess failed)");
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  const BOOL read =
      GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  CloseHandle(process);
  if (!read) throw std::runtime_error("GetProcessMemoryInfo failed");
  return JsonObject()
      .Number("pid", process_id)
      .Number("private_bytes", static_cast<long long>(counters.PrivateUsage))
      .Number("working_set", static_cast<long long>(counters.WorkingSetSize))
      .Number("peak_working_set", static_cast<long long>(counters.PeakWorkingSetSize))
      .Number("pagefile_usage", static_cast<long long>(counters.PagefileUsage))
      .Json();
}

}  // namespace probe
