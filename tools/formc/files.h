#pragma once
// The files formc reads and writes: a person's files, treated with care.
//
// Reading: plain files only, and only up to a size that bounds what a wrong
// name can cost (a device never ends, a folder cannot be read).
//
// Writing: the bytes go to a new file of a unique name beside the target,
// created by formc alone; only when all of them are written and the file is
// closed without error is it renamed over the target, in one step. A failed
// run leaves neither a half-written target nor a stray file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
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

// A target formc refuses, or a write that failed; the message names the file.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFile {
 public:
  // Refuses a target that is a folder (or names one with a trailing '/'), a
  // device or anything else but a plain file; creates the temporary file.
  explicit OutputFile(std::filesystem::path target);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file unless it was committed.
  ~OutputFile();

  // Writes all of `bytes` and closes the temporary file, checking both.
  void Write(std::string_view bytes);
  // Renames the written file over the target.
  void Commit();
  // After a failed run: drops the temporary file and an older output at the
  // target (a plain file only), so that no stale result survives.
  void Discard() noexcept;

  const std::filesystem::path& target() const { return target_; }

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool written_ = false;
  bool committed_ = false;
};

}  // namespace formc
