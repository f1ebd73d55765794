#pragma once

#include "gui/core/error.h"

namespace gui {

// Thrown by a property setter for a value it cannot take; the form loader
// adds the place.
class PropertyError : public Error {
 public:
  using Error::Error;
};

}  // namespace gui
