// The real-window fixture of the Win32 back end's tests: a back end and a
// form on it, reading windows back, pumping messages, and scripted steps
// played inside Run's message loop.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/backends/win32/win32_backend.h"
#include "gui/backends/win32/win32_controls.h"
#include "gui/backends/win32/win32_form.h"
#include "gui/core/controls.h"
#include "gui/core/form.h"

namespace gui::backend_test {

using win32::ChildWindow;
using win32::FormWindow;
using win32::Win32Backend;

// The application's side of Run, for runs that end by closing the main window.
struct NoSessionEnd final : ApplicationEvents {
  [[noreturn]] void SessionEnded() noexcept override {
    ADD_FAILURE() << "the session ended";
    std::abort();
  }
};

// Runs `form`'s window on `backend` until it is closed.
inline void RunForm(Win32Backend& backend, TForm& form) {
  NoSessionEnd application;
  backend.Run(*form.Window(), application);
}

// A back end and a form on it; failures the back end shows are collected.
struct Fixture {
  std::vector<std::string> errors;
  std::unique_ptr<Win32Backend> backend =
      std::make_unique<Win32Backend>([this](const std::string& message) { errors.push_back(message); });
  std::unique_ptr<TForm> form = std::make_unique<TForm>();
  int activations = 0;

  Fixture() {
    backend->SetApplicationTitle("Fixture title");
    form->SetCaption("Fixture form");
    form->SetClientWidth(320);
    form->SetClientHeight(240);
    form->SetBorderStyle(TFormBorderStyle::bsSingle);
    form->OnActivate = [this](TObject*) { ++activations; };
  }

  ~Fixture() {
    for (const std::string& error : errors) ADD_FAILURE() << "the back end showed a failure: " + error;
  }

  template <class T>
  T& Add(const char* name, int left, int top, int width, int height) {
    T& control = form->InsertComponent(std::make_unique<T>());
    control.SetName(name);
    control.SetLeft(left);
    control.SetTop(top);
    control.SetWidth(width);
    control.SetHeight(height);
    return control;
  }

  void Create() { form->CreateWindowAndControls(*backend); }
  void Run() { RunForm(*backend, *form); }
  FormWindow& Window() const { return static_cast<FormWindow&>(*form->Window()); }
  HWND Main() const { return Window().Handle(); }
  static HWND Handle(const TControl& control) { return static_cast<ChildWindow&>(*control.Peer()).Handle(); }
};

inline std::wstring TextOf(HWND window) {
  const auto length = static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const auto got =
      static_cast<int>(SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  text.resize(static_cast<std::size_t>(got));
  return text;
}

// The system's own text for an error code, in the language it speaks now,
// without its line end and full stop; empty when it has none.
inline std::wstring SystemErrorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring result(text != nullptr ? text : L"", text != nullptr ? length : 0);
  if (text != nullptr) LocalFree(text);
  while (!result.empty() && std::wstring_view(L"\r\n .").find(result.back()) != std::wstring_view::npos) {
    result.pop_back();
  }
  return result;
}

inline DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)); }

// Handles the messages waiting, as the message loop would.
inline void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Plays steps inside Run's message loop, each behind whatever the step before
// it posted (or typed: see Pace). The steps end the run themselves; should
// they not, a guard closes the main window so that Run ends, and the test fails.
class Script {
 public:
  enum class Pace {
    kPosted,  // each step as soon as what the step before it posted was handled
    // Each step once everything waiting was handled, input included: a
    // timer's message comes only when no posted message or input waits. For
    // steps that type through the system's input.
    kBehindInput,
  };

  explicit Script(std::vector<std::function<void()>> steps, Pace pace = Pace::kPosted)
      : steps_(std::move(steps)), pace_(pace) {
    window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowSubclass(window_, Procedure, 1, 0);
  }
  ~Script() {
    RemoveWindowSubclass(window_, Procedure, 1);
    DestroyWindow(window_);
  }

  // Starts once Run runs. With no main window given (not made yet), the guard
  // ends the message loop itself.
  void Start(HWND main) {
    main_ = main;
    ScheduleStep();
    SetTimer(window_, kGuardTimer, 20000, nullptr);
  }
  std::size_t StepsRun() const { return next_; }

 private:
  static constexpr UINT kNextStep = WM_APP + 7;
  static constexpr UINT_PTR kGuardTimer = 1;
  static constexpr UINT_PTR kStepTimer = 2;

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
    auto* self = reinterpret_cast<Script*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kNextStep) {
      self->Step();
      return 0;
    }
    if (message == WM_TIMER && wparam == kStepTimer) {
      KillTimer(window, kStepTimer);
      self->Step();
      return 0;
    }
    if (message == WM_TIMER && wparam == kGuardTimer) {
      KillTimer(window, kGuardTimer);
      ADD_FAILURE() << "the run did not end after its " + std::to_string(self->next_) + " steps";
      if (self->main_ != nullptr) {
        PostMessageW(self->main_, WM_CLOSE, 0, 0);
      } else {
        PostQuitMessage(0);
      }
      return 0;
    }
    return DefSubclassProc(window, message, wparam, lparam);
  }

  void Step() {
    if (next_ == steps_.size()) return;
    try {
      steps_[next_++]();
    } catch (const std::exception& e) {
      ADD_FAILURE() << std::string("step threw: ") + e.what();
    }
    ScheduleStep();
  }

  void ScheduleStep() {
    if (pace_ == Pace::kPosted) {
      PostMessageW(window_, kNextStep, 0, 0);
    } else {
      SetTimer(window_, kStepTimer, USER_TIMER_MINIMUM, nullptr);
    }
  }

  std::vector<std::function<void()>> steps_;
  Pace pace_;
  HWND window_ = nullptr;
  HWND main_ = nullptr;
  std::size_t next_ = 0;
};

}  // namespace gui::backend_test
