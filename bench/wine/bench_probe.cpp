// bench_probe: measures the program from another process in the same Wine
// prefix. Reads commands on stdin, one per line, and answers each with one
// line of JSON. The caller times start-up from its own clock: it sends
// "wait-ready" before starting the program and notes when the answer arrives.
//
//   wait-ready MS    wait until the main window is visible, the banner is in its
//                    log and the window is painted on the screen
//   press N          N synchronous BM_CLICKs on the button: time per press, and
//                    whether the log gained exactly N "TEST completed at" lines
//   memory           the program's memory counters (GetProcessMemoryInfo)
//   close            post WM_CLOSE to the main window
//   wait-gone MS     wait until the main window no longer exists
//   quit
#include "window_probe.h"

#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const wchar_t kBanner[] =
    L"Windows 64 application test / No.1\r\n"
    L"Written by the Win64 application test authors\r\n";
const wchar_t kPressLine[] = L"TEST completed at ";

using probe::findChild;
using probe::findMain;
using probe::processOf;
using probe::send;
using probe::windowText;

LARGE_INTEGER g_freq;

double nowMs() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(g_freq.QuadPart);
}

void answer(const std::string &json) {
  fputs(json.c_str(), stdout);
  fputc('\n', stdout);
  fflush(stdout);
}

std::string fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

std::string error(const char *what) { return fmt("{\"error\":\"%s\"}", what); }

std::vector<std::wstring> splitLines(const std::wstring &text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(L"\r\n", start);
    lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) return lines;
    start = end + 2;
  }
}

bool isPressLine(const std::wstring &line) {
  const size_t n = wcslen(kPressLine);
  if (line.size() <= n || line.compare(0, n, kPressLine) != 0) return false;
  return std::all_of(line.begin() + n, line.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// Whether a rectangle of the screen (screen coordinates) shows a drawn control:
// mostly a light face, with some dark text or frame on it. An unpainted area
// shows whatever was there before, such as the desktop, and fails one or the other.
bool drawnOnScreen(RECT r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  void *bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  int dark = 0, light = 0;
  if (BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY)) {
    const auto *px = static_cast<const DWORD *>(bits);
    for (int i = 0; i < w * h; ++i) {
      const unsigned sum = ((px[i] >> 16) & 255) + ((px[i] >> 8) & 255) + (px[i] & 255);
      dark += sum < 300;
      light += sum > 600;
    }
  }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return dark >= 40 && light * 2 > w * h;
}

RECT clientOnScreen(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  MapWindowPoints(h, HWND_DESKTOP, reinterpret_cast<POINT *>(&r), 2);
  return r;
}

// What a person would see: the window's face painted, text on every control,
// and the banner's first line in the log. Read from the screen, since Wine
// answers GetUpdateRect for another process's window with "nothing to paint"
// even right after InvalidateRect. Notes in `seen` when each part was first
// seen drawn (face, then the children in z-order), to tell which one is late.
bool painted(HWND main, HWND log, double now, std::vector<double> &seen) {
  RECT face = clientOnScreen(main);
  HDC screen = GetDC(nullptr);
  COLORREF corner = GetPixel(screen, face.left + 2, face.top + 2);
  ReleaseDC(nullptr, screen);
  bool all = true;
  auto note = [&](size_t i, bool drawn) {
    if (seen.size() <= i) seen.resize(i + 1, -1);
    if (drawn && seen[i] < 0) seen[i] = now;
    all = all && drawn;
  };
  note(0, corner == GetSysColor(COLOR_BTNFACE));
  size_t i = 1;
  for (HWND c = GetWindow(main, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    RECT r{};
    if (c == log) {
      r = clientOnScreen(c);
      r.bottom = std::min<LONG>(r.bottom, r.top + 16);  // the banner's first line
    } else {
      GetWindowRect(c, &r);
    }
    note(i++, drawnOnScreen(r));
  }
  return all;
}

// Polls often enough to resolve start-up to a few milliseconds, checking the
// cheap things first so that the program is rarely asked anything while starting.
std::string cmdWaitReady(DWORD timeoutMs) {
  const double start = nowMs();
  unsigned polls = 0;
  double seenVisible = -1, seenBanner = -1;
  std::vector<double> seenDrawn;
  for (;; Sleep(2)) {
    ++polls;
    const double t = nowMs() - start;
    if (t > timeoutMs)
      return fmt("{\"ready\":false,\"waited_ms\":%.1f,\"visible_ms\":%.1f,\"banner_ms\":%.1f}", t, seenVisible,
                 seenBanner);
    HWND main = findMain();
    if (!main || !IsWindowVisible(main) || IsIconic(main)) continue;
    if (seenVisible < 0) seenVisible = t;
    HWND log = findChild(main, L"Edit");
    DWORD_PTR len = 0;
    if (!log || !send(log, WM_GETTEXTLENGTH, 0, 0, len) || len < wcslen(kBanner)) continue;
    std::wstring text;
    if (!windowText(log, text) || text.compare(0, wcslen(kBanner), kBanner) != 0) continue;
    // Later than t: the program answers WM_GETTEXT only once it is back in its message loop.
    if (seenBanner < 0) seenBanner = nowMs() - start;
    if (!painted(main, log, nowMs() - start, seenDrawn)) continue;
    std::string drawn = "[";
    for (size_t i = 0; i < seenDrawn.size(); ++i) drawn += fmt("%s%.1f", i ? "," : "", seenDrawn[i]);
    drawn += "]";
    return fmt(
        "{\"ready\":true,\"pid\":%lu,\"polls\":%u,\"visible_ms\":%.1f,\"banner_ms\":%.1f,"
        "\"painted_ms\":%.1f,\"drawn_ms\":%s}",
        processOf(main), polls, seenVisible, seenBanner, nowMs() - start, drawn.c_str());
  }
}

std::string cmdPress(unsigned count) {
  HWND main = findMain();
  HWND button = main ? findChild(main, L"Button") : nullptr;
  HWND log = main ? findChild(main, L"Edit") : nullptr;
  if (!button || !log) return error("no main window with a button and a log");
  std::wstring before, after;
  if (!windowText(log, before)) return error("could not read the log");
  std::vector<double> each(count);
  const double start = nowMs();
  for (unsigned i = 0; i < count; ++i) {
    const double t = nowMs();
    // Synchronous: returns once the click, the new line and its repaint are done.
    SendMessageW(button, BM_CLICK, 0, 0);
    each[i] = nowMs() - t;
  }
  const double total = nowMs() - start;
  if (!windowText(log, after)) return error("could not read the log after pressing");

  const std::vector<std::wstring> a = splitLines(before), b = splitLines(after);
  // The old text must be kept as it was, and every new line must be a press's line.
  bool kept = after.compare(0, before.size(), before) == 0;
  long long gained = static_cast<long long>(b.size()) - static_cast<long long>(a.size());
  bool allPressLines = gained >= 0;
  for (size_t i = a.size(); allPressLines && i < b.size(); ++i) allPressLines = isPressLine(b[i]);
  std::sort(each.begin(), each.end());
  const double median = count ? each[count / 2] : 0;
  const double slowest = count ? each.back() : 0;
  return fmt(
      "{\"pressed\":%u,\"total_ms\":%.3f,\"per_press_ms\":%.4f,\"median_press_ms\":%.4f,"
      "\"slowest_press_ms\":%.3f,\"lines_before\":%llu,\"lines_after\":%llu,\"gained\":%lld,"
      "\"ok\":%s}",
      count, total, count ? total / count : 0, median, slowest, static_cast<unsigned long long>(a.size()),
      static_cast<unsigned long long>(b.size()), gained,
      kept && allPressLines && gained == static_cast<long long>(count) ? "true" : "false");
}

std::string cmdMemory() {
  HWND main = findMain();
  if (!main) return error("no main window");
  const DWORD pid = processOf(main);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return error("OpenProcess failed");
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  pmc.cb = sizeof pmc;
  BOOL ok = GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&pmc), sizeof pmc);
  CloseHandle(process);
  if (!ok) return error("GetProcessMemoryInfo failed");
  return fmt(
      "{\"pid\":%lu,\"private_bytes\":%llu,\"working_set\":%llu,\"peak_working_set\":%llu,"
      "\"pagefile_usage\":%llu}",
      pid, static_cast<unsigned long long>(pmc.PrivateUsage), static_cast<unsigned long long>(pmc.WorkingSetSize),
      static_cast<unsigned long long>(pmc.PeakWorkingSetSize), static_cast<unsigned long long>(pmc.PagefileUsage));
}

std::string cmdClose() {
  HWND main = findMain();
  if (!main) return error("no main window");
  return fmt("{\"posted\":%s}", PostMessageW(main, WM_CLOSE, 0, 0) ? "true" : "false");
}

std::string cmdWaitGone(DWORD timeoutMs) {
  const double start = nowMs();
  while (findMain()) {
    if (nowMs() - start > timeoutMs) return "{\"gone\":false}";
    Sleep(10);
  }
  return "{\"gone\":true}";
}

}  // namespace

int main() {
  _setmode(_fileno(stdout), _O_BINARY);
  QueryPerformanceFrequency(&g_freq);
  char buf[256];
  while (fgets(buf, sizeof buf, stdin)) {
    char cmd[64] = {};
    unsigned long arg = 0;
    int n = sscanf(buf, "%63s %lu", cmd, &arg);
    if (n < 1) continue;
    const std::string c = cmd;
    if (c == "quit") break;
    if (c == "wait-ready")
      answer(cmdWaitReady(n > 1 ? arg : 30000));
    else if (c == "press")
      answer(cmdPress(n > 1 ? static_cast<unsigned>(arg) : 1));
    else if (c == "memory")
      answer(cmdMemory());
    else if (c == "close")
      answer(cmdClose());
    else if (c == "wait-gone")
      answer(cmdWaitGone(n > 1 ? arg : 30000));
    else
      answer(error("unknown command"));
  }
  return 0;
}
