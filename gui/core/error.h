#pragma once
// The library's failures: an exception with a message a person can act on.

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace gui {

// Its own type rather than std::runtime_error and its kin, which bring a
// second string type of the C++ library into every program.
class Error : public std::exception {
 public:
  // Out of line: one copy in the program, not one for each file that throws.
  explicit Error(std::string message);
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A message made of `parts`, for a throw site: one function, out of line,
// rather than a chain of string additions inlined at every throw.
std::string Message(std::initializer_list<std::string_view> parts);

// What the exception being handled says, for the person: its message, or
// "an unknown failure" for one that carries none. Call it in a catch block.
std::string DescribeCurrentException() noexcept;

}  // namespace gui
