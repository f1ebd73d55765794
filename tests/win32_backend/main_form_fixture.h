// The program's own main window, TFormMain from its stored form, on the real
// back end: the layout and texts a person gets, not a stand-in.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/unit1/unit1.h"
#include "gui/core/form_loader.h"
#include "tests/win32_backend/backend_fixture.h"

namespace gui::backend_test {

struct MainFormFixture {
  std::vector<std::string> errors;
  std::unique_ptr<Win32Backend> backend =
      std::make_unique<Win32Backend>([this](const std::string& message) { errors.push_back(message); });
  std::unique_ptr<TFormMain> form = std::make_unique<TFormMain>();

  MainFormFixture() {
    backend->SetApplicationTitle("WIN64_TEST");
    LoadStoredForm(*form);
    form->DoCreate();  // as the application's CreateForm does: the first activation writes the banner
  }

  ~MainFormFixture() {
    for (const std::string& error : errors) ADD_FAILURE() << "the back end showed a failure: " + error;
  }

  void Create() { form->CreateWindowAndControls(*backend); }

  // Shows the window as the program does, runs `look` inside the message
  // loop while it shows, then closes it.
  void ShowAndLook(std::function<void()> look) {
    Script script({std::move(look), [this] { PostMessageW(Main(), WM_CLOSE, 0, 0); }});
    script.Start(Main());
    RunForm(*backend, *form);
  }

  HWND Main() const { return static_cast<FormWindow&>(*form->Window()).Handle(); }
  static HWND Handle(const TControl& control) { return static_cast<ChildWindow&>(*control.Peer()).Handle(); }
};

// The size of a window's icon (ICON_BIG or ICON_SMALL) as it was made; 0 x 0 for none.
inline SIZE IconSize(HWND window, WPARAM which) {
  const auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0));
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return {0, 0};
  BITMAP picture{};
  GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof picture, &picture);
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return {picture.bmWidth, picture.bmHeight};
}

}  // namespace gui::backend_test
