// Showing, hiding and closing a form from the program: a file of its own, so
// that a program that never does links none of it.
#include "gui/core/application.h"
#include "gui/core/error.h"
#include "gui/core/resources.h"

namespace gui {
namespace {

// `form` as an address the compiler may not take for set: a program may call
// through a form reference that Application->CreateForm never filled. Read
// back through a volatile copy, which every compiler must load as stored.
const TForm* Unassumed(const TForm* form) {
  const TForm* volatile copy = form;
  return copy;
}

// The form classes with a stored form that the application made no form of:
// those an empty form reference can be of.
std::string FormsNeverCreated() {
  std::string names;
  for (const TLResource& resource : LazarusResources().Entries()) {
    const ClassInfo* info = FindClass(resource.name);
    if (info == nullptr || !info->InheritsFrom(TForm::StaticClass())) continue;
    bool created = false;
    for (std::size_t i = 0; Application != nullptr && i < Application->ComponentCount(); ++i) {
      created = created || &Application->Component(i).Class() == info;
    }
    if (created) continue;
    if (!names.empty()) names += ", ";
    names += info->Name();
  }
  return names;
}

}  // namespace

TApplication& TForm::OwningApplication(const TForm* form, const char* action) {
  if (Unassumed(form) == nullptr) {
    const std::string never_created = FormsNeverCreated();
    throw Error(Message({action, " on a form that was never created (Application->CreateForm made no ",
                         never_created.empty() ? std::string_view("form of its class") : never_created, ")"}));
  }
  if (form->application_ == nullptr) {
    throw Error("form '" + form->Name() + "': " + action + " is for a form made by Application->CreateForm");
  }
  return *form->application_;
}

void TForm::Show() { OwningApplication(this, "Show").ShowForm(*this); }

void TForm::Hide() {
  OwningApplication(this, "Hide");
  HideWindow();
}

void TForm::Close() {
  OwningApplication(this, "Close");
  CloseRequested();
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
  form.visible_ = true;  // first: its OnActivate may hide it again
  form.Window()->SetVisible(true);
}

}  // namespace gui
