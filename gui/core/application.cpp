#include "gui/core/application.h"

#include "gui/core/class_builder.h"
#include "gui/core/error.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace gui {

TApplication* Application = nullptr;

namespace {

// The application RunApplication made, while it runs: the end of the session
// frees it from inside the event loop, which never returns to RunApplication.
std::unique_ptr<TApplication>* running_application = nullptr;

// fputs rather than fprintf: the Windows runtime's own, no formatting code linked in.
void PrintError(const std::string& message) noexcept {
  std::fputs(message.c_str(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace

const ClassInfo& TApplication::StaticClass() {
  static constexpr ClassInfo info = DescribeClass<TApplication>("TApplication", nullptr, kAbstract);
  return info;
}

TApplication::TApplication(BackendFactory backend_factory, FailureDisplay show_failure)
    : backend_factory_(std::move(backend_factory)), show_failure_(show_failure) {}

TApplication::~TApplication() {
  // Forms, and with them their native windows, go while the back end is still there.
  DestroyComponents();
}

void TApplication::SetTitle(std::string title) {
  title_ = std::move(title);
  if (backend_) backend_->SetApplicationTitle(title_);
}

void TApplication::Initialize() {
  if (backend_) return;
  // Read first: a broken icon resource stops the start before any window.
  const std::optional<Bitmap> icon = ReadApplicationIcon(LazarusResources());
  backend_ = backend_factory_();
  if (!backend_) throw Error("application: the window system could not be started");
  backend_->SetApplicationTitle(title_);
  backend_->SetApplicationIcon(icon ? &*icon : nullptr);
}

void TApplication::Run() {
  if (!backend_) throw Error("application: Run was called before Initialize");
  if (main_form_ == nullptr) throw Error("application: Run was called before any form was created");
  main_form_->CreateWindowAndControls(*backend_);  // unless a Show made it
  main_form_->visible_ = true;
  backend_->Run(*main_form_->Window(), *this);
}

void TApplication::SessionEnded() noexcept {
  if (main_form_ != nullptr) main_form_->SessionClosing();
  if (running_application != nullptr && running_application->get() == this) {
    Application = nullptr;
    running_application->reset();  // frees this object
  } else {
    DestroyComponents();
    backend_.reset();
  }
  std::fflush(nullptr);
  std::exit(0);
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
  TForm& added = InsertComponent(std::move(form));
  added.application_ = this;
  if (main_form_ == nullptr) main_form_ = &added;
}

void TApplication::HandleException(const std::string& message, const TForm* form) noexcept {
  if (backend_) {
    backend_->ShowError(message, form != nullptr ? form->Window() : nullptr);
  } else {
    PrintError(message);
    show_failure_(title_, message);
  }
}

std::optional<Bitmap> ReadApplicationIcon(const TLResourceList& resources) {
  const TLResource* resource = resources.Find(kApplicationIconResource);
  if (resource == nullptr) return std::nullopt;
  try {
    return ReadBmp(resource->content);
  } catch (const Error& e) {
    throw Error(Message({"application icon '", kApplicationIconResource, "': not a usable picture: ", e.what()}));
  }
}

int RunApplication(void (*entry_block)(), BackendFactory backend_factory, FailureDisplay show_failure) {
  int status = 0;
  try {
    auto application = std::make_unique<TApplication>(std::move(backend_factory), show_failure);
    Application = application.get();
    running_application = &application;
    try {
      entry_block();
    } catch (...) {
      application->HandleException(DescribeCurrentException());
      status = 1;
    }
    running_application = nullptr;
    Application = nullptr;
  } catch (...) {
    running_application = nullptr;
    Application = nullptr;
    const std::string message = DescribeCurrentException();
    PrintError(message);
    show_failure("", message);
    status = 1;
  }
  return status;
}

}  // namespace gui
