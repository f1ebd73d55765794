#pragma once
// The files formc reads and writes: a person's files, treated with care.
//
// Reading: plain files only, and only up to a size that bounds what a wrong
// name can cost (a device never ends, a folder cannot be read); a file's
// size is looked at before a byte of it is read.
//
// Writing, one way for every output: its bytes go to a new file of a unique
// name beside the target, made by formc alone, flushed to disk and given
// the old file's mode, owner, group and extended attributes (its access
// control list among them). Only when every output is written, and every
// target checked again, do they take their targets' places, one after
// another, each by one rename that keeps the old file under the new one's
// former name; once all are in place the old files go, and should one step
// fail, every output gets its old file back. Nothing is written in place: a
// target with other names (hard links) is replaced by the name given, and
// its other names keep the old bytes. A symbolic link is followed to the
// file it leads to, which is replaced; the link stays. A name of an open
// descriptor (/dev/stdout, /dev/fd/N) is never replaced: descriptor 1 is the
// standard output, any other refused.
//
// A signal that ends a process, before the outputs begin to take their
// places, removes the temporary files and ends the run by that signal
// (every output as it was); once they begin, it waits, and the run
// finishes and reports it (or, should a step fail, it ends the run once
// every output has its old file back).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace formc {

// Where a file is, whichever name reaches it (another name for it, a
// symbolic link to it): the volume it is on and its number there (a device
// and an inode; a volume serial number and a file index). For a file not
// made yet, those of its folder, and its name there.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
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

// A name as the command line and the form text give it (UTF-8) as a path,
// and a path as UTF-8 again: the same bytes on Linux, UTF-16 on Windows.
std::filesystem::path PathFromUtf8(std::string_view name);
std::string Utf8(const std::filesystem::path& path);
// A path in quotes for a message, as Quoted shows text; on Windows its
// separators as written.
std::string QuotedPath(const std::filesystem::path& path);

// The command line's words in UTF-8: argv on Linux; on Windows the command
// line read again as UTF-16, as the person typed it.
std::vector<std::string> CommandLineWords(int argc, char** argv);
// The standard input and output as bytes, with no line end or end of file
// made of them (on Windows, not in the C runtime's text mode).
void UseStandardStreamsAsBytes();

// The person stopped the run (Ctrl+C or Ctrl+Break in a Windows console)
// before the outputs began to take their places: every output as it was,
// and formc ends with `status`.
class Interrupted : public std::runtime_error {
 public:
  Interrupted(const std::string& what, int status) : std::runtime_error(what), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// The standard output was closed by its reader: formc stops quietly.
class StandardOutputClosed : public std::runtime_error {
 public:
  StandardOutputClosed() : std::runtime_error("the standard output was closed") {}
};
// Ends formc as a program whose reader went ends: by SIGPIPE (status 141 in
// a shell); on Windows with status 1, quietly.
[[noreturn]] void EndForClosedStandardOutput();

// A target formc refuses, or a write that failed; the message names the file.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An output from the check of its name to its commit: a target checked, and
// a temporary file made beside it (none for the standard output). Dropped
// before WriteAll has put it in place, it removes its temporary file.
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
  OutputFile(OutputFile&&) noexcept;
  OutputFile& operator=(OutputFile&&) noexcept;
  ~OutputFile();

  bool IsStandardOutput() const;
  // Where the output lands, to compare with the inputs and other outputs.
  const FileIdentity& identity() const;
  // As messages name it: 'out.bin', or the standard output.
  std::string Described() const;

  struct Target;  // the system's part

 private:
  friend std::vector<std::string> WriteAll(const std::vector<std::pair<OutputFile*, std::string_view>>& outputs);
  std::unique_ptr<Target> target_;
};

// Writes every output or none: each file into its temporary file first (its
// bytes on disk, the old file's attributes given), then the standard
// output; then, with the signals that end formc held back to the end of the
// run, each target checked again and each file put in its place, the old
// files kept until all are; if one step fails, every output gets its old
// file back, and a signal held meanwhile then ends the run. Returns a line
// for each output whose old file had other names (they keep the old bytes).
std::vector<std::string> WriteAll(const std::vector<std::pair<OutputFile*, std::string_view>>& outputs);

// Makes every signal that ends a process by default (SIGHUP, SIGINT,
// SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, ...) remove the temporary files, then
// end the process by that signal (a shell shows status 128 + N). A signal
// that the process was started ignoring stays ignored; SIGPIPE and SIGXFSZ
// that formc's own write causes fail that write instead. Those held back
// when the process started are let through.
// On Windows, Ctrl+C and Ctrl+Break in the console are noted, and the run
// checks for them: before the outputs begin to take their places they end
// it (Interrupted), after it they are reported as TakeHeldSignal says.
void RemoveTemporariesOnSignals();

// A signal that came once the outputs began to take their places, taken:
// its name ("SIGINT"), "" if none came. Signals stay held back after it.
std::string TakeHeldSignal();

// For the tests: called at each step of writing the outputs, with the step
// ("made", "written", "rename", "placed", "done") and the target's name in
// its folder; returns an error number to fail the step with, 0 to go on
// ("done", once every output is in place, cannot fail).
using StepHook = int (*)(const char* step, const std::string& target_name);
void SetStepHookForTests(StepHook hook);

}  // namespace formc
