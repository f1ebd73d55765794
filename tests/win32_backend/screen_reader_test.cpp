// Tests of the Win32 back end: what a screen reader reads out for the
// program's main window, through the system's accessibility objects (oleacc)
// inside the process.
#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <optional>
#include <string>

#include "tests/win32_backend/main_form_fixture.h"

namespace {

using namespace gui;
using namespace gui::backend_test;

struct Release {
  void operator()(IUnknown* object) const { object->Release(); }
};
struct FreeString {
  void operator()(wchar_t* text) const { SysFreeString(text); }
};

// What a screen reader gets from the accessible object of a window's client
// area; `failure` describes a call that failed.
struct Accessible {
  std::string failure;
  std::optional<std::wstring> name;  // none when it has no name
  std::optional<std::wstring> value;
  long role = 0;
  long state = 0;
};

std::optional<std::wstring> TakeString(HRESULT status, BSTR text) {
  const std::unique_ptr<wchar_t, FreeString> owned(text);
  if (status != S_OK || text == nullptr) return std::nullopt;
  return std::wstring(text, SysStringLen(text));
}

Accessible Read(HWND window) {
  Accessible read;
  IAccessible* raw = nullptr;
  // Not IID_IAccessible: oleacc's import library names that too, as a
  // function, and the linker may take it from there.
  const HRESULT found =
      AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&raw));
  if (FAILED(found) || raw == nullptr) {
    read.failure = "AccessibleObjectFromWindow failed with " + std::to_string(found);
    return read;
  }
  const std::unique_ptr<IAccessible, Release> object(raw);
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR text = nullptr;
  HRESULT status = object->get_accName(self, &text);
  read.name = TakeString(status, text);
  if (FAILED(status)) read.failure += "get_accName failed with " + std::to_string(status) + "; ";
  text = nullptr;
  status = object->get_accValue(self, &text);
  read.value = TakeString(status, text);
  VARIANT number;
  VariantInit(&number);
  if (SUCCEEDED(object->get_accRole(self, &number)) && number.vt == VT_I4) read.role = number.lVal;
  VariantClear(&number);
  if (SUCCEEDED(object->get_accState(self, &number)) && number.vt == VT_I4) read.state = number.lVal;
  VariantClear(&number);
  return read;
}

// The static text control a control without text of its own is named after,
// by the search Windows documents for its accessibility ("Providing the Name
// Property"): back through the z-order to the nearest static text control,
// halting at a control that both starts a group and is a tab stop. Wine 8's
// oleacc does not halt there (it takes the nearest static text before the
// control, whatever lies between), so the search is made here, on the real
// windows.
HWND LabelWindowsNamesAfter(HWND control) {
  for (HWND before = GetWindow(control, GW_HWNDPREV); before != nullptr; before = GetWindow(before, GW_HWNDPREV)) {
    wchar_t class_name[16] = {};
    RealGetWindowClassW(before, class_name, 16);
    if (_wcsicmp(class_name, L"Static") == 0) return before;
    if ((StyleOf(before) & (WS_GROUP | WS_TABSTOP)) == (WS_GROUP | WS_TABSTOP)) return nullptr;
  }
  return nullptr;
}

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (const wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

std::string Shown(const std::optional<std::wstring>& text) {
  return text ? "\"" + Narrow(*text) + "\"" : std::string("nothing");
}

// COM on this thread, as a screen reader's client code has it.
struct ComApartment {
  HRESULT status = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ~ComApartment() {
    if (SUCCEEDED(status)) CoUninitialize();
  }
};

TEST(ScreenReader, ReadsTheMainWindowsControlsByTheirOwnTexts) {
  ComApartment com;
  ASSERT_TRUE(SUCCEEDED(com.status)) << "CoInitializeEx failed with " << com.status;
  MainFormFixture f;
  f.Create();
  Accessible button, notice, log;
  std::wstring log_label;
  bool log_labelled = false;
  // Read while the window shows, the banner in the log, as the person has it.
  f.ShowAndLook([&] {
    button = Read(MainFormFixture::Handle(*f.form->BtnTest));
    notice = Read(MainFormFixture::Handle(*f.form->LabelCopyright));
    const HWND log_window = MainFormFixture::Handle(*f.form->mLogger);
    log = Read(log_window);
    if (const HWND label = LabelWindowsNamesAfter(log_window)) {
      log_labelled = true;
      log_label = TextOf(label);
    }
  });

  EXPECT_EQ(button.failure, "") << "button";
  EXPECT_EQ(notice.failure, "") << "notice";
  EXPECT_EQ(log.failure, "") << "log";
  EXPECT_EQ(button.name, std::optional<std::wstring>(L"TEST THIS")) << "the button is read as " << Shown(button.name);
  // The notice is an object of its own, read by its text.
  const std::wstring notice_text = L"Copyright (c) 2026, Win64 application test authors.";
  EXPECT_EQ(notice.name, std::optional<std::wstring>(notice_text)) << "the notice is read as " << Shown(notice.name);
  // The log reads as read-only text, its lines as its value.
  EXPECT_EQ(log.role, ROLE_SYSTEM_TEXT) << "the log's role";
  EXPECT_NE(log.state & STATE_SYSTEM_READONLY, 0) << "the log is not read as read-only";
  EXPECT_TRUE(log.value && log.value->starts_with(L"Windows 64 application test / No.1"))
      << "the log's value is " << Shown(log.value);
  // The log is not named after the notice, made first: the notice comes last
  // in z-order, so no static text comes before the log. Read from oleacc
  // itself, and by the search Windows documents, which would also stop at
  // the button, the first tab stop, as it starts the group.
  EXPECT_NE(log.name, std::optional<std::wstring>(notice_text)) << "the log is read as the notice";
  EXPECT_FALSE(log_labelled) << "Windows names the log after \"" << Narrow(log_label) << "\"";
}

}  // namespace
