#include "gui/core/application.h"

#include "gui/core/class_builder.h"
#include "gui/core/error.h"

#include <cstdio>
#include <exception>

namespace gui {

TApplication* Application = nullptr;

namespace {

// fputs rather than fprintf: the Windows runtime's own, no formatting code linked in.
void PrintError(const std::string& message) noexcept {
  std::fputs(message.c_str(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace

const ClassInfo& TApplication::StaticClass() {
  static const ClassInfo info = ClassBuilder<TApplication>("TApplication", nullptr).Build();
  return info;
}

TApplication::TApplication(BackendFactory backend_factory) : backend_factory_(std::move(backend_factory)) {}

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
  backend_ = backend_factory_();
  if (!backend_) throw Error("the window system could not be started");
  backend_->SetApplicationTitle(title_);
}

void TApplication::Run() {
  if (!backend_) throw Error("Run was called before Initialize");
  if (main_form_ == nullptr) throw Error("Run was called before any form was created");
  main_form_->CreateWindowAndControls(*backend_);
  backend_->Run(*main_form_);
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
  TForm& added = InsertComponent(std::move(form));
  if (main_form_ == nullptr) main_form_ = &added;
}

void TApplication::HandleException(const std::string& message) noexcept {
  if (backend_) {
    backend_->ShowError(message);
  } else {
    PrintError(message);
  }
}

int RunApplication(void (*entry_block)(), BackendFactory backend_factory) {
  int status = 0;
  try {
    auto application = std::make_unique<TApplication>(std::move(backend_factory));
    Application = application.get();
    try {
      entry_block();
    } catch (...) {
      application->HandleException(DescribeCurrentException());
      status = 1;
    }
    Application = nullptr;
  } catch (...) {
    Application = nullptr;
    PrintError(DescribeCurrentException());
    status = 1;
  }
  return status;
}

}  // namespace gui
