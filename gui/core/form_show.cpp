// Showing, hiding and closing a form from the program: a file of its own, so
// that a program that never does links none of it.
#include "gui/core/application.h"
#include "gui/core/error.h"

namespace gui {

TApplication& TForm::OwningApplication(const char* action) const {
  if (application_ == nullptr) {
    throw Error("form '" + Name() + "': " + action + " is for a form made by Application->CreateForm");
  }
  return *application_;
}

void TForm::Show() {
  OwningApplication("Show").ShowForm(*this);
  visible_ = true;
}

void TForm::Hide() {
  OwningApplication("Hide");
  if (window_ != nullptr) window_->SetVisible(false);
  visible_ = false;
}

void TForm::Close() {
  if (OwningApplication("Close").MainForm() != this) return CloseRequested();
  if (window_ != nullptr) window_->Close();
}

void TApplication::MakeWindow(TForm& form) {
  if (form.Window() != nullptr) return;
  if (&form == main_form_) return form.CreateWindowAndControls(*backend_);
  MakeWindow(*main_form_);
  form.CreateWindowAndControls(*backend_, main_form_->Window());
}

void TApplication::ShowForm(TForm& form) {
  if (!backend_) throw Error("form '" + form.Name() + "': shown before Application->Initialize");
  MakeWindow(form);
  form.Window()->SetVisible(true);
}

}  // namespace gui
