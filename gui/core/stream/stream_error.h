#pragma once

#include <cstddef>
#include <string>

#include "gui/core/error.h"

namespace gui::stream {

// A fault in a stored form: what is wrong and at which byte of the stream.
class StreamError : public Error {
 public:
  // `where` names the stream in the message: "stored form 'TFormMain'".
  StreamError(std::size_t offset, const std::string& fault, const std::string& where = "stored form");
  std::size_t offset() const { return offset_; }
  // The fault without the "byte N: " prefix.
  const std::string& fault() const { return fault_; }

 private:
  std::size_t offset_;
  std::string fault_;
};

}  // namespace gui::stream
