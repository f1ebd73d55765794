#pragma once
// The files formc reads and writes: a person's files, treated with care.
//
// Reading: plain files only, and only up to a size that bounds what a wrong
// name can cost (a device never ends, a folder cannot be read).
//
// Writing: the bytes go to a new file of a unique name beside the target,
// created by formc alone; only when all of them are written and the file is
// closed without error is it renamed over the target, in one step. A
// symbolic link is followed to the file it leads to, which is replaced; the
// link stays. A failed or interrupted run leaves every target as it was and
// no stray file (the signals that end a run remove the temporary files).

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace formc {

// Where a file is, whichever name reaches it (another name for it, a
// symbolic link to it): its device and inode. For a file not made yet, those
// of its folder, and its name there.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // only for a file not made yet

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A file formc read: as it was named, and where it is.
struct FileRead {
  std::filesystem::path path;
  FileIdentity identity;
};

// The file `path` names, through any link, if there is one.
std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path);

// A file formc cannot take; the message names it and says why.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole of the plain file at `path`, at most `limit` bytes. `what` says
// what the file is for in messages: "form description", "picture". Notes
// where the file is in `read`, when given.
std::vector<std::uint8_t> ReadPlainFile(const std::filesystem::path& path, std::size_t limit, const char* what,
                                        FileRead* read = nullptr);

// A target formc refuses, or a write that failed; the message names the file.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFile {
 public:
  // The name that stands for the standard output.
  static constexpr std::string_view kStandardOutput = "-";

  // `name` is a file, or kStandardOutput. A file is refused when it is (or
  // its links lead to) a folder, a device, a pipe or anything else but a
  // plain file, or when its name ends in '/'; its temporary file is made
  // beside the file its links lead to.
  explicit OutputFile(std::filesystem::path name);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file unless it was committed.
  ~OutputFile();

  // A file: writes all of `bytes` to the temporary file and closes it,
  // checking both. The standard output: writes them there.
  void Write(std::string_view bytes);
  // Renames the written file over its target (nothing for the standard output).
  void Commit();

  bool IsStandardOutput() const { return name_ == kStandardOutput; }
  // Where the output lands, to compare with the inputs and other outputs.
  const FileIdentity& identity() const { return identity_; }
  // As messages name it: 'out.bin', or the standard output.
  std::string Described() const;

 private:
  void Forget() noexcept;

  std::filesystem::path name_;
  std::filesystem::path target_;  // where the links lead
  std::filesystem::path temporary_;
  FileIdentity identity_;
  int fd_ = -1;
  bool written_ = false;
  bool committed_ = false;
};

// Writes every output or none: each file into its temporary file first, then
// the standard output, then each file over its target, with the signals that
// end formc held back meanwhile.
void WriteAll(const std::vector<std::pair<OutputFile*, std::string_view>>& outputs);

// On SIGINT, SIGTERM or SIGHUP, removes the temporary files, then ends the
// process by that signal (a shell shows status 130, 143 or 129). A signal
// that the process was started ignoring stays ignored.
void RemoveTemporariesOnSignals();

}  // namespace formc
