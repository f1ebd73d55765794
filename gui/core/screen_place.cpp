#include "gui/core/screen_place.h"

namespace gui {

Point CentredOn(Size screen, Size frame) {
  return {(screen.width - frame.width) / 2, (screen.height - frame.height) / 2};
}

}  // namespace gui
