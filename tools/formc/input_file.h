#pragma once
// Reading the files formc is given: plain files only, and only up to a size
// that bounds what a wrong name can cost (a device never ends, a folder
// cannot be read).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace formc {

// A file formc cannot take; the message names it and says why.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole of the plain file at `path`, at most `limit` bytes. `what` says
// what the file is for in messages: "form description", "picture".
std::vector<std::uint8_t> ReadPlainFile(const std::filesystem::path& path, std::size_t limit, const char* what);

}  // namespace formc
