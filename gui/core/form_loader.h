#pragma once
// Turns a stored form into live components.

#include <cstdint>
#include <span>

#include "gui/core/form.h"

namespace gui {

// Reads `stream` into `form`: creates the children in stream order, owned by
// the form, fills the published fields by name, binds the handlers, applies
// the stored values. Throws stream::StreamError naming the first fault and
// its offset; a form that failed to load is to be discarded.
void LoadForm(TForm& form, std::span<const std::uint8_t> stream);

// Loads the stored form registered in LazarusResources under the form's
// class name. Throws if none is registered.
void LoadStoredForm(TForm& form);

}  // namespace gui
