#pragma once
// The library's failures: an exception with a message a person can act on.

#include <exception>
#include <string>

namespace gui {

// Its own type rather than std::runtime_error and its kin, which bring a
// second string type of the C++ library into every program.
class Error : public std::exception {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// What the exception being handled says, for the person: its message, or
// "an unknown failure" for one that carries none. Call it in a catch block.
std::string DescribeCurrentException() noexcept;

}  // namespace gui
