#pragma once
// Failures of the window system, told in words a person can act on.

#include <cstdint>
#include <string>

namespace gui::win32 {

// "`what` (error N: the system's description)" for a Windows error code.
std::string DescribeError(const std::string& what, std::uint32_t error);

// Throws Error describing `what` and the thread's last error;
// call it straight after the failed function.
[[noreturn]] void ThrowLastError(const std::string& what);

}  // namespace gui::win32
