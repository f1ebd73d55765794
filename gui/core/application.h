#pragma once
// TApplication: starts the back end, creates the forms, runs the event loop.

#include <memory>
#include <optional>
#include <string>

#include "gui/core/backend.h"
#include "gui/core/bitmap.h"
#include "gui/core/component.h"
#include "gui/core/form.h"
#include "gui/core/form_loader.h"
#include "gui/core/resources.h"

namespace gui {

class TApplication : public TComponent, public ApplicationEvents {
  GUI_DECLARE_CLASS()

 public:
  // The defaults name the back end linked into the program where the
  // application is made, so the core itself names none.
  explicit TApplication(BackendFactory backend_factory = CreateDefaultBackend,
                        FailureDisplay show_failure = ShowFailureWithoutBackend);
  ~TApplication() override;

  // The application as a whole carries the title (its taskbar entry), apart
  // from any window's caption.
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title);

  // Starts the window-system back end; windows can be created afterwards.
  // The application's icon is the "MAINICON" resource, if one is registered.
  void Initialize();

  // Creates a form of class T from the stored form registered under T's
  // class name, fills `reference` and runs its OnCreate. The first form
  // created becomes the main form. The form is not shown yet. A failure in
  // OnCreate goes to HandleException, as in any handler, and the form stays.
  template <class T>
  void CreateForm(T*& reference) {
    auto form = std::make_unique<T>();
    LoadStoredForm(*form);
    T& created = *form;
    reference = &created;
    AddForm(std::move(form));
    created.DoCreate();
  }

  // Shows the main form and dispatches events until it is closed.
  void Run();

  TForm* MainForm() const { return main_form_; }

  // Shows a form made by CreateForm, making its window first (and the main
  // form's, which owns it); TForm::Show.
  void ShowForm(TForm& form);

  // Shows a failure to the person: through the back end once it runs, in a
  // box owned by `form`'s window where it shows (else the main form's);
  // before, on standard error and by ShowFailureWithoutBackend.
  void HandleException(const std::string& message, const TForm* form = nullptr) noexcept;

  // The session ends: the system ends the process as soon as the event
  // returns, so the normal close path runs now: the main form's OnClose (no
  // OnCloseQuery: the session's end asks none), then the application (when
  // RunApplication made it) or else its forms, their windows and the back
  // end are freed, and the process exits with status 0.
  [[noreturn]] void SessionEnded() noexcept override;

 private:
  void AddForm(std::unique_ptr<TForm> form);
  // Makes the form's window, if it has none, the main form's first.
  void MakeWindow(TForm& form);

  BackendFactory backend_factory_;
  FailureDisplay show_failure_;
  std::string title_;
  TForm* main_form_ = nullptr;
  // Outlives the forms and their peers: the destructor frees those first.
  std::unique_ptr<Backend> backend_;
};

// The resource that holds the application's icon (its taskbar entry, its
// place in the window switcher), apart from any window's icon: a whole BMP
// file image (24 bits per pixel, uncompressed), registered under any kind.
inline constexpr const char* kApplicationIconResource = "MAINICON";

// The picture of the "MAINICON" resource, or nothing when none is registered
// (the application then shows the system's default icon). Throws
// gui::Error naming the resource when its content is no such picture.
std::optional<Bitmap> ReadApplicationIcon(const TLResourceList& resources);

// The process's application object while RunApplication runs, else nullptr.
extern TApplication* Application;

// Creates the application object, runs the program's entry block, frees the
// application with its forms, and returns the exit status: 0, or 1 after a
// failure that left the entry block (shown to the person first).
int RunApplication(void (*entry_block)(), BackendFactory backend_factory = CreateDefaultBackend,
                   FailureDisplay show_failure = ShowFailureWithoutBackend);

}  // namespace gui
