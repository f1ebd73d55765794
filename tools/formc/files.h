#pragma once
// The files formc reads and writes: a person's files, treated with care.
//
// Reading: plain files only, and only up to a size that bounds what a wrong
// name can cost (a device never ends, a folder cannot be read).
//
// Writing: the bytes go to a new file of a unique name beside the target,
// created by formc alone. Only when every output is written and closed
// without error, and every target checked again, do they take their
// targets' places, one after another: a file that exists keeps its
// permissions, owner and group, and a file with other names (hard links),
// or whose owner or group a new file cannot be given, is written over in
// place, so that every name of it sees the new bytes, its room reserved
// first. Every old file's bytes are kept aside until all are in place:
// should one step fail, every output gets its old bytes back. A symbolic link is
// followed to the file it leads to, which is written; the link stays. A
// name of an open descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is
// never replaced: descriptor 1 is the standard output, any other refused.
// A failed or interrupted run leaves every target as it was and no stray
// file (the signals that end a run remove the temporary files, through the
// folder they were made in). A signal once the outputs begin to take their
// places waits until all are (then the run is done) or all are put back.

#include <sys/stat.h>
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
// The file the standard input reads, if it is open.
std::optional<FileIdentity> IdentifyStandardInput();

// A file formc cannot take; the message names it and says why.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The name that stands for the standard input or output.
constexpr std::string_view kStandardStream = "-";

// The whole of the plain file at `path`, at most `limit` bytes. `what` says
// what the file is for in messages: "form description", "picture". Notes
// where the file is in `read`, when given.
std::vector<std::uint8_t> ReadPlainFile(const std::filesystem::path& path, std::size_t limit, const char* what,
                                        FileRead* read = nullptr);

// The plain file at `path` as ReadPlainFile reads it, or for "-", all of the
// standard input (a pipe or a terminal too), at most `limit` bytes.
std::vector<std::uint8_t> ReadInput(const std::string& path, std::size_t limit, const char* what,
                                    FileRead* read = nullptr);

// How messages name an input: 'file', or the standard input.
std::string DescribeInput(const std::string& path);

// The standard output was closed by its reader: formc stops quietly.
class StandardOutputClosed : public std::runtime_error {
 public:
  StandardOutputClosed() : std::runtime_error("the standard output was closed") {}
};

// A target formc refuses, or a write that failed; the message names the file.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFile {
 public:
  // The name that stands for the standard output.
  static constexpr std::string_view kStandardOutput = kStandardStream;

  // `name` is a file, or kStandardOutput (or another name of descriptor 1).
  // A file is refused when it is (or its links lead to) a folder, a device,
  // a pipe or anything else but a plain file, or when its name ends in '/';
  // its temporary file is made beside the file its links lead to, through
  // the folder's descriptor, which every later step goes through too.
  explicit OutputFile(std::filesystem::path name);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file and the old bytes kept aside, if any.
  ~OutputFile();

  // A file: writes all of `bytes` to the temporary file and closes it,
  // checking both. The standard output: writes them there; throws
  // StandardOutputClosed when nobody reads it any more.
  void Write(std::string_view bytes);
  // Throws OutputError when the target is no longer what it was when this
  // output was made: another file, a folder, a link, made meanwhile, or its
  // folder moved.
  void CheckTarget() const;
  // Before any output changes its target: keeps the old bytes aside and,
  // for an output written in place, reserves the room its new bytes take.
  void Prepare();
  // Puts the written file in the target's place (nothing for the standard
  // output). An output written in place keeps its old size until Settle.
  void Place();
  // Once every output is in place: an output written in place takes its
  // new size.
  void Settle();
  // After Place (or a Place that failed part-way): the target gets its old
  // bytes back (or is removed, when it did not exist). Returns what failed,
  // "" when nothing did.
  std::string Restore() noexcept;
  // The old bytes kept aside go.
  void DropBackup() noexcept;

  bool IsStandardOutput() const { return standard_output_; }
  // Where the output lands, to compare with the inputs and other outputs.
  const FileIdentity& identity() const { return identity_; }
  // As messages name it: 'out.bin', or the standard output.
  std::string Described() const;

  // What the signal handler removes: a temporary file, by its folder's
  // descriptor and its name there.
  struct Temporary {
    int folder = -1;
    char name[256] = {};
  };

 private:
  [[noreturn]] void Fail(const std::string& why) const;
  void RemoveTemporary() noexcept;
  void CopyOldBytesAside();

  std::filesystem::path name_;
  bool standard_output_ = false;
  std::filesystem::path target_;  // where the links lead
  std::filesystem::path folder_;  // target_'s folder, for messages and checks
  std::string target_name_;       // target_'s name in folder_
  int folder_fd_ = -1;
  Temporary temporary_;  // registered for the signal handler while it exists
  std::string backup_;   // the old bytes, in folder_, while the outputs take their places
  FileIdentity identity_;
  bool existed_ = false;
  struct stat old_ {};  // the target as it was, when it existed
  bool in_place_ = false;
  int fd_ = -1;         // the temporary file, while it is written
  int target_fd_ = -1;  // the target, when written in place
  std::size_t size_ = 0;
  bool written_ = false;
  bool touched_ = false;  // the target changed (or began to)
  bool placed_ = false;
};

// Writes every output or none: each file into its temporary file first, then
// the standard output, then, with the signals that end formc held back, each
// target checked again, its old bytes kept aside and its room reserved, and
// only then each file put in its place; if one fails, every output gets its
// old bytes back. Returns a signal (SIGINT, SIGTERM, SIGHUP) that came while
// the outputs took their places, which then finished: 0 if none came.
int WriteAll(const std::vector<std::pair<OutputFile*, std::string_view>>& outputs);

// On SIGINT, SIGTERM or SIGHUP, removes the temporary files, then ends the
// process by that signal (a shell shows status 130, 143 or 129). A signal
// that the process was started ignoring stays ignored. Once the outputs
// begin to take their places, the signals wait for WriteAll to finish.
void RemoveTemporariesOnSignals();

// For the tests: called at each step of putting the outputs in place, with
// the step ("reserve", "rename", "write in place" half-way, "placed") and
// the target's name in its folder; returns an error number to fail the
// step with, 0 to go on.
using StepHook = int (*)(const char* step, const std::string& target_name);
void SetStepHookForTests(StepHook hook);

}  // namespace formc
