// Tests of the Win32 back end, on real windows: activation, running the main
// window, minimising, closing, owners freeing their windows, creation failures.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gui/backends/win32/win32_text.h"
#include "gui/core/application.h"
#include "gui/core/controls.h"
#include "gui/core/error.h"
#include "gui/core/form.h"
#include "gui/core/resources.h"
#include "tests/win32_backend/backend_fixture.h"

namespace {

using namespace gui;
using namespace gui::backend_test;

// The focus must come back to the control that had it when the form was left, and OnActivate must
// run once per activation, with no run when activation is lost.
TEST(Activation, RestoresTheFocusAndRunsOnActivate) {
  Fixture f;
  f.Add<TButton>("Button", 8, 8, 100, 20);
  TMemo& memo = f.Add<TMemo>("Memo", 8, 40, 100, 60);
  // The memo comes second in tab order, so finding the focus on it after switching back shows that
  // the focus was restored and did not simply go to the first tab stop.
  memo.SetTabOrder(1);
  f.Create();
  f.Window().Show();
  EXPECT_EQ(f.activations, 1) << "activations when shown";

  SetFocus(Fixture::Handle(memo));
  // An unowned top-level window, so that activating it takes activation away from the form.
  const HWND other = CreateWindowExW(0, L"STATIC", L"Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                     nullptr, nullptr, nullptr);
  SetActiveWindow(other);
  // Activation messages are handled only once the queue is pumped.
  Pump();
  EXPECT_TRUE(GetActiveWindow() != f.Main()) << "the other window took the activation";
  EXPECT_EQ(f.activations, 1) << "activations after switching away";
  SetActiveWindow(f.Main());
  Pump();
  EXPECT_EQ(GetFocus(), Fixture::Handle(memo)) << "focus after switching back";
  EXPECT_EQ(f.activations, 2) << "activations after switching back";
  // The other window is destroyed and its messages are pumped so none of them reach the next test.
  DestroyWindow(other);
  Pump();
}

TEST(Run, ShowsTheWindowsAndEndsWhenTheMainWindowCloses) {
  Fixture f;
  TButton& button = f.Add<TButton>("Button", 8, 8, 100, 20);
  f.form->SetActiveControl(&button);
  f.Create();
  const HWND main = f.Main();
  const HWND application = f.backend->ApplicationHandle();
  // The script's steps run from inside the message loop that Run starts, after the windows are
  // shown; the step posts WM_CLOSE so that Run can return.
  Script script({[&] {
    EXPECT_TRUE(IsWindowVisible(main)) << "main window shown";
    EXPECT_TRUE(IsWindowVisible(application)) << "application window shown: it carries the taskbar entry";
    EXPECT_EQ(GetActiveWindow(), main) << "active window";
    EXPECT_EQ(GetFocus(), Fixture::Handle(button)) << "focus";
    EXPECT_EQ(f.activations, 1) << "activations";
    // Posted rather than sent, so the close is handled by the loop after the step returns.
    PostMessageW(main, WM_CLOSE, 0, 0);
  }});
  script.Start(main);
  f.Run();
  // Exactly one step, so Run ended on the close and not earlier.
  EXPECT_EQ(script.StepsRun(), static_cast<std::size_t>(1)) << "steps run before the window closed";
  // Closing only hides the form's window; the window lasts until its form is freed.
  EXPECT_TRUE(IsWindow(main)) << "closing keeps the window for its owner to free";
  EXPECT_FALSE(IsWindowVisible(main)) << "closing hides the window";
}

// Minimising the main window by either route must minimise the application window instead, and
// restoring that window must bring back the main window with its focus.
TEST(Minimising, TheMainWindowMinimisesTheApplication) {
  struct Case {
    const char* name;
    void (*minimise)(HWND main);
  };
  // One route goes through the window's own command, the other calls ShowWindow from outside.
  const Case cases[] = {
      {"its minimise command", [](HWND main) { SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0); }},
      // As another program or Show Desktop may do it.
      {"ShowWindow on the main window itself", [](HWND main) { ShowWindow(main, SW_MINIMIZE); }},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.Add<TButton>("Button", 8, 8, 100, 20);
    TMemo& memo = f.Add<TMemo>("Memo", 8, 40, 100, 60);
    memo.SetTabOrder(1);
    f.Create();
    const HWND main = f.Main();
    const HWND application = f.backend->ApplicationHandle();
    const std::string name = std::string(c.name) + ": ";
    // Each step acts and the next one checks the result, once the loop has handled what the action
    // caused.
    Script script({
        [&] {
          // The focus is put on the memo first, so the restore must bring it back there.
          SetFocus(Fixture::Handle(memo));
          c.minimise(main);
        },
        [&] {
          // Minimising the owner hides the windows it owns, the main window with them.
          EXPECT_TRUE(IsIconic(application)) << name + "application window minimised: its taskbar entry restores it";
          EXPECT_FALSE(IsWindowVisible(main)) << name + "main window hidden with its owner";
          // What the taskbar entry sends.
          SendMessageW(application, WM_SYSCOMMAND, SC_RESTORE, 0);
        },
        [&] {
          EXPECT_FALSE(IsIconic(application)) << name + "application window restored";
          EXPECT_TRUE(IsWindowVisible(main)) << name + "main window back";
          EXPECT_FALSE(IsIconic(main)) << name + "main window back at its normal size";
          EXPECT_EQ(GetActiveWindow(), main) << name + "active window after restoring";
          EXPECT_EQ(GetFocus(), Fixture::Handle(memo)) << name + "focus after restoring";
          // The count shows that minimising adds no activation and restoring adds one.
          EXPECT_EQ(f.activations, 2) << name + "activations: the first show and the restore";
          PostMessageW(main, WM_CLOSE, 0, 0);
        },
    });
    script.Start(main);
    f.Run();
    // Three steps, so Run did not end before the last step's close.
    EXPECT_EQ(script.StepsRun(), static_cast<std::size_t>(3)) << name + "steps run before the window closed";
  }
}

// Closing the application window closes the main window, which ends Run, while the application
// window itself stays.
TEST(Closing, TheApplicationWindowClosesTheMainWindow) {
  Fixture f;
  f.Create();
  const HWND main = f.Main();
  const HWND application = f.backend->ApplicationHandle();
  Script script({[&] { PostMessageW(application, WM_CLOSE, 0, 0); }});
  script.Start(main);
  f.Run();
  EXPECT_TRUE(IsWindow(application)) << "the application window outlives the forms it owns";
  EXPECT_FALSE(IsWindowVisible(main)) << "main window closed";
}

// Windows are destroyed by whoever owns them: the form destroys its own window and its controls'
// windows, and the back end destroys the application window.
TEST(Owners, FreeTheirWindows) {
  Fixture f;
  TButton& button = f.Add<TButton>("Button", 8, 8, 100, 20);
  f.Create();
  const HWND main = f.Main();
  const HWND control = Fixture::Handle(button);
  const HWND application = f.backend->ApplicationHandle();
  // The form is freed before the back end, so the application window can be checked while it still
  // exists.
  f.form.reset();
  EXPECT_FALSE(IsWindow(control)) << "control window after its form is freed";
  EXPECT_FALSE(IsWindow(main)) << "form window after the form is freed";
  EXPECT_TRUE(IsWindow(application)) << "application window while the back end lives";
  f.backend.reset();
  EXPECT_FALSE(IsWindow(application)) << "application window after the back end is freed";
}

// A control that fails to be created raises an Error naming its kind and name, the call that
// failed and the system's error code.
TEST(CreationFailures, NameTheWindowAndTheSystemError) {
  Fixture f;
  f.form->SetClientWidth(100);
  f.Create();
  // A child of a window that is gone cannot be created.
  TButton orphan;  // where its clicks would go
  ControlDescription button;
  button.kind = kButtonKind;
  button.name = "Orphan";
  // These input rules are ones the button kind accepts, so the creation gets as far as
  // CreateWindowEx.
  button.input = {.click_focuses = true, .click_presses = true, .space_presses = true};
  const HWND main = f.Main();
  SetWindowLongPtrW(main, GWLP_USERDATA, 0);
  // With its parent destroyed, the child's CreateWindowEx fails with 1400, the system error for an
  // invalid window handle.
  DestroyWindow(main);
  std::string message;
  // If nothing is thrown the message stays empty and every find below fails.
  try {
    f.form->Window()->CreateControl(button, orphan);
  } catch (const Error& e) {
    message = e.what();
  }
  EXPECT_TRUE(message.find("button 'Orphan'") != std::string::npos) << "message: " + message;
  EXPECT_TRUE(message.find("CreateWindowEx") != std::string::npos) << "message: " + message;
  EXPECT_TRUE(message.find("(error 1400") != std::string::npos)
      << "message names the invalid window handle: " + message;
}

// A kind with no native control, and a native control asked for input rules it cannot follow, are
// both refused with a message naming the kind and the control.
TEST(CreationFailures, AKindWithNoNativeControlIsRefusedByName) {
  Fixture f;
  f.Create();
  TButton events;
  ControlDescription dial;
  // A kind the back end does not know.
  dial.kind = ControlKind{"dial"};
  dial.name = "Volume";
  std::string message;
  try {
    f.form->Window()->CreateControl(dial, events);
  } catch (const Error& e) {
    message = e.what();
  }
  // The whole message is compared, not just part of it.
  EXPECT_EQ(message, "dial 'Volume': this window system has no native control for it");

  // A native control follows the input rules it has, or none.
  ControlDescription pressable_label;
  pressable_label.kind = kLabelKind;
  pressable_label.name = "Notice";
  // Asking a label to be pressed by a click is the rule it cannot follow.
  pressable_label.input.click_presses = true;
  // Cleared so that the earlier message cannot make this check pass.
  message.clear();
  try {
    f.form->Window()->CreateControl(pressable_label, events);
  } catch (const Error& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "label 'Notice': the native control cannot follow the input rules asked of it");
}

}  // namespace
