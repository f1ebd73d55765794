// The floor: the same window and behaviour as the application, written straight
// against the Windows API. Benchmarks compare the application with this program.
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>
#include <cwchar>

namespace {

// Child-window IDs: WM_COMMAND and DM_GETDEFID pick out the button by kButtonId, while the log and
// label IDs are only assigned.
constexpr int kButtonId = 101;
constexpr int kLogId = 102;
constexpr int kLabelId = 103;

HWND g_app;  // application window: owns the main window, carries the taskbar entry
HWND g_main;
HWND g_button;
HWND g_log;
HWND g_lastFocus;    // control to give the focus back to on activation
WNDPROC g_editProc;  // the log's own window procedure
// Set on the first activation, before the banner is written, so the banner appears once.
bool g_bannerWritten;
// Lines appended so far; when it is nonzero, the next line is preceded by CRLF.
unsigned g_logLines;

// Puts a zero-length selection at the end of the text and replaces it, which appends without
// rewriting the log. The separator goes before each line, not after it: the banner's third line,
// "", becomes "\r\n" alone and leaves one blank line.
void appendLine(const wchar_t *line) {
  wchar_t buf[128];
  swprintf(buf, 128, L"%ls%ls", g_logLines ? L"\r\n" : L"", line);
  int end = GetWindowTextLengthW(g_log);
  SendMessageW(g_log, EM_SETSEL, end, end);
  SendMessageW(g_log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(buf));
  ++g_logLines;
}

// A 128x128 24-bit picture of a grey robot, drawn with GDI.
HICON makeIcon() {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = 128;
  bi.bmiHeader.biHeight = 128;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  HDC screen = GetDC(nullptr);
  // A DIB section is a bitmap that GDI can draw into through the memory DC below.
  HBITMAP color = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, color);

  RECT all{0, 0, 128, 128};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HPEN outline = CreatePen(PS_SOLID, 4, RGB(40, 40, 40));
  HBRUSH grey = CreateSolidBrush(RGB(150, 150, 150));
  HBRUSH blue = CreateSolidBrush(RGB(30, 110, 230));
  HGDIOBJ oldPen = SelectObject(dc, outline);
  HGDIOBJ oldBrush = SelectObject(dc, grey);
  // arms raised
  HPEN arm = CreatePen(PS_SOLID, 10, RGB(40, 40, 40));
  // The arms use a 10-pixel pen; the outline pen is selected again for the antenna and the shapes.
  SelectObject(dc, arm);
  MoveToEx(dc, 42, 78, nullptr);
  LineTo(dc, 16, 36);
  MoveToEx(dc, 86, 78, nullptr);
  LineTo(dc, 112, 36);
  SelectObject(dc, outline);
  MoveToEx(dc, 64, 24, nullptr);
  LineTo(dc, 64, 10);
  Ellipse(dc, 58, 4, 70, 16);
  RoundRect(dc, 34, 22, 94, 66, 16, 16);   // head
  RoundRect(dc, 40, 70, 88, 112, 12, 12);  // body
  Rectangle(dc, 46, 110, 58, 124);         // legs
  Rectangle(dc, 70, 110, 82, 124);
  SelectObject(dc, blue);
  Ellipse(dc, 52, 32, 76, 56);  // the one eye
  // The original objects go back into the DC first, because GDI objects still selected into a DC
  // cannot be deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBitmap);
  DeleteObject(arm);
  DeleteObject(outline);
  DeleteObject(grey);
  DeleteObject(blue);
  DeleteDC(dc);

  // A 1-bit row of 128 pixels takes 16 bytes, so the mask holds 128 rows of 16 bytes.
  static const BYTE opaque[128 * 16] = {};  // AND mask: all zero, every pixel shown
  HBITMAP mask = CreateBitmap(128, 128, 1, 1, opaque);
  ICONINFO ii{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  // CreateIconIndirect copies both bitmaps, so they can be freed once the icon exists.
  DeleteObject(mask);
  DeleteObject(color);
  return icon;
}

// The log is multi-line, so it asks for every key; leave Tab to the dialog manager.
LRESULT CALLBACK logProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = CallWindowProcW(g_editProc, hwnd, msg, wParam, lParam);
  // The edit control answers first. Only for Tab are the want-tab and want-all-keys bits cleared,
  // so IsDialogMessage moves the focus while other keys still reach the log.
  if (msg == WM_GETDLGCODE && wParam == VK_TAB) r &= ~(DLGC_WANTTAB | DLGC_WANTALLKEYS);
  return r;
}

LRESULT CALLBACK appProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The low four bits of a system command are reserved by the system, so they are masked off
  // before comparing. After the default restore, the main window is brought forward, but only if
  // it is shown.
  if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_RESTORE) {
    LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
    if (g_main && IsWindowVisible(g_main)) SetForegroundWindow(g_main);
    return r;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK mainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ACTIVATE:
      // On deactivation it remembers the focused control, but only one inside this window, so that
      // reactivation can return the focus there.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) g_lastFocus = focus;
      } else {
        if (!g_bannerWritten) {
          g_bannerWritten = true;
          appendLine(L"Windows 64 application test / No.1");
          appendLine(L"Written by the Win64 application test authors");
          appendLine(L"");
        }
        // On the first activation this is the button, set before the window is shown.
        SetFocus(g_lastFocus);
      }
      return 0;
    case WM_SYSCOMMAND:
      // The application window stands for the program on the taskbar: minimise that.
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        // Minimising the owner also hides its owned main window.
        SendMessageW(g_app, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
      // The read-only log is painted as a normal window, as the program paints it.
      if (reinterpret_cast<HWND>(lParam) == g_log) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    case DM_GETDEFID:
      // Enter presses the focused button.
      if (GetFocus() == g_button) return MAKELRESULT(kButtonId, DC_HASDEFID);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) {
        wchar_t line[64];
        // GetTickCount is a 32-bit count of milliseconds, printed unsigned; it wraps to zero after
        // about 49.7 days.
        swprintf(line, 64, L"TEST completed at %lu", static_cast<unsigned long>(GetTickCount()));
        appendLine(line);
        return 0;
      }
      break;
    // Ends the message loop with exit code 0.
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Aware of each screen's DPI, as the program declares itself: per-monitor v2,
// else v1, else the system's DPI; whichever this Windows has and accepts.
void declareDpiAwareness() {
  // Each function is looked up at run time, so the program still starts where one is missing. The
  // shcore call is tried only where SetProcessDpiAwarenessContext is absent. If that function
  // exists but refuses both contexts, the code goes straight to SetProcessDPIAware.
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto setContext = reinterpret_cast<BOOL(WINAPI *)(DPI_AWARENESS_CONTEXT)>(
      reinterpret_cast<void *>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  if (setContext &&
      (setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) || setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)))
    return;
  if (!setContext) {
    HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    auto setAwareness = reinterpret_cast<HRESULT(WINAPI *)(int)>(
        reinterpret_cast<void *>(shcore ? GetProcAddress(shcore, "SetProcessDpiAwareness") : nullptr));
    if (setAwareness && SUCCEEDED(setAwareness(2)))  // PROCESS_PER_MONITOR_DPI_AWARE
      return;
  }
  auto setAware =
      reinterpret_cast<BOOL(WINAPI *)()>(reinterpret_cast<void *>(GetProcAddress(user32, "SetProcessDPIAware")));
  if (setAware) setAware();
}

}  // namespace

int main() {
  // DPI awareness is declared before any window is created.
  declareDpiAwareness();
  HINSTANCE inst = GetModuleHandleW(nullptr);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = appProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"FloorApplication";
  RegisterClassExW(&wc);
  // The second class reuses the struct, keeping its cursor and instance. Only this class gets a
  // background, the button-face colour, passed as COLOR_BTNFACE + 1 in the system-colour brush
  // convention.
  wc.lpfnWndProc = mainProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"FloorMainWindow";
  RegisterClassExW(&wc);

  HICON icon = makeIcon();
  // A zero-size window at the origin: it is never seen, but it owns the main window and carries
  // the taskbar entry and the icon.
  g_app = CreateWindowExW(0, L"FloorApplication", L"WIN64_TEST",
                          WS_POPUP | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr,
                          nullptr, inst, nullptr);
  SendMessageW(g_app, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(g_app, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  ShowWindow(g_app, SW_SHOWNOACTIVATE);

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  RECT r{0, 0, 450, 300};
  // Turns a 450x300 client area into the outer size for this style, then centres that size on the
  // primary screen.
  AdjustWindowRectEx(&r, style, FALSE, 0);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Because g_app owns it, the main window gets no taskbar button of its own.
  g_main =
      CreateWindowExW(0, L"FloorMainWindow", L"Win64 application test", style, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                      (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, g_app, nullptr, inst, nullptr);
  SendMessageW(g_main, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(g_main, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));

  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof(ncm);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0);
  // The system's message font; it is deleted only after the loop, once the controls that use it
  // are gone.
  HFONT font = CreateFontIndirectW(&ncm.lfMessageFont);

  // The label sits at y 284, below the log, which ends at 32 + 247 = 279.
  HWND label = CreateWindowExW(0, L"STATIC", L"Copyright (c) 2026, Win64 application test authors.",
                               WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 8, 284, 436, 16, g_main,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLabelId)), inst, nullptr);
  g_button =
      CreateWindowExW(0, L"BUTTON", L"TEST THIS", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 8, 8,
                      432, 20, g_main, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), inst, nullptr);
  g_log =
      CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                          ES_AUTOHSCROLL | ES_AUTOVSCROLL,
                      8, 32, 432, 247, g_main, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLogId)), inst, nullptr);
  // The notice last in z-order: a screen reader names no control after it.
  SetWindowPos(label, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const HWND controls[] = {label, g_button, g_log};
  for (HWND c : controls) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // A limit of 0 lifts the edit control's default text cap, so the log can keep growing.
  SendMessageW(g_log, EM_SETLIMITTEXT, 0, 0);
  // Subclasses the log; logProc forwards every message to the procedure saved here.
  g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(g_log, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(logProc)));
  // The starting focus, which the first activation hands to the button.
  g_lastFocus = g_button;

  ShowWindow(g_main, SW_SHOW);

  MSG msg;
  // GetMessageW returns 0 for WM_QUIT and -1 on error, and both end the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Gives Tab, Shift+Tab and Enter their dialog handling across the main window's controls.
    if (IsDialogMessageW(g_main, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The main window is already destroyed at this point. The owner goes next, then the font and
  // icon that the windows used.
  DestroyWindow(g_app);
  DeleteObject(font);
  DestroyIcon(icon);
  // The WM_QUIT code, which is the 0 from PostQuitMessage.
  return static_cast<int>(msg.wParam);
}
