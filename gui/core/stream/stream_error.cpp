/*
 * Keeps the offset and the bare fault beside the composed message, so callers can read each alone.
 */
#include "gui/core/stream/stream_error.h"

namespace gui::stream {

StreamError::StreamError(std::size_t offset, const std::string& fault, const std::string& where)
    : Error(Message({where, ", byte ", std::to_string(offset), ": ", fault})), offset_(offset), fault_(fault) {}

}  // namespace gui::stream
