#include "tools/formc/files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/formc/text.h"

namespace formc {
namespace {

// What a path that is not a plain file is, in words for a message: "a
// folder", "a device", "a pipe", "a socket" or "not a plain file".
std::string FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// Closes the descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The permissions a plain new file gets: what the umask leaves of rw-rw-rw-.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

FileIdentity IdentityOf(const struct stat& info) { return {info.st_dev, info.st_ino, {}}; }

// Signals held back while formc changes what the signal handler looks at, or
// while it puts its outputs in place: they come once it is done.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEnding) sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

  static constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};

 private:
  sigset_t saved_{};
};

// The temporary files that exist, for the signal handler: all it may touch.
// An output registers its own while the signals are held.
constexpr std::size_t kMaxTemporaries = 8;
std::atomic<const char*> g_temporaries[kMaxTemporaries];
static_assert(std::atomic<const char*>::is_always_lock_free, "the signal handler reads these");

void Register(const char* path) {
  for (auto& slot : g_temporaries) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, path)) return;
  }
  throw std::logic_error("more temporary files at once than formc keeps track of");
}

void Unregister(const char* path) {
  for (auto& slot : g_temporaries) {
    const char* expected = path;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

extern "C" void RemoveTemporariesAndEnd(int signal) {
  for (auto& slot : g_temporaries) {
    if (const char* path = slot.load()) ::unlink(path);
  }
  // Ended by the signal itself, so that whoever waits sees why.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  ::sigaction(signal, &standard, nullptr);
  ::raise(signal);
}

// A name in the system's table of open files (/proc/PID/fd/N, which
// /dev/stdout and /dev/fd/N lead to): -1 for any other name, N for one of
// this process's own descriptors, -2 for another process's.
int DescriptorNamed(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  struct statfs system {};
  if (::statfs(folder.c_str(), &system) != 0 || system.f_type != PROC_SUPER_MAGIC) return -1;
  struct stat at {};
  if (folder.filename() != "fd" || ::stat(folder.c_str(), &at) != 0) return -2;
  // The process's table, or its thread's: one table, two folders.
  bool own = false;
  for (const char* table : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat info {};
    own = own || (::stat(table, &info) == 0 && at.st_dev == info.st_dev && at.st_ino == info.st_ino);
  }
  if (!own) return -2;
  const std::string name = path.filename().string();
  if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) return -2;
  return std::stoi(name);
}

// The file `path` names in the end: itself, or where its chain of symbolic
// links leads (a file not made yet, too). `name` names it in messages.
// Sets `descriptor` to the descriptor the chain passes through, if any
// (see DescriptorNamed), and stops there.
std::filesystem::path FinalTarget(const std::filesystem::path& path, const std::string& name, int& descriptor) {
  constexpr int kMaxLinks = 40;  // as the system's own limit
  std::filesystem::path at = path;
  descriptor = -1;
  for (int links = 0;; ++links) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    descriptor = DescriptorNamed(at);
    if (descriptor != -1) return at;
    if (links == kMaxLinks) throw OutputError("cannot write " + name + ": " + std::strerror(ELOOP));
    char buffer[PATH_MAX];
    const ssize_t size = ::readlink(at.c_str(), buffer, sizeof buffer);
    if (const int error = errno; size < 0) throw OutputError("cannot write " + name + ": " + std::strerror(error));
    if (static_cast<std::size_t>(size) == sizeof buffer) {
      throw OutputError("cannot write " + name + ": " + std::strerror(ENAMETOOLONG));
    }
    const std::filesystem::path link(std::string(buffer, static_cast<std::size_t>(size)));
    at = link.is_absolute() ? link : at.parent_path() / link;
  }
}

// A hidden name beside `target` for formc's own files, for mkostemp:
// ".NAME.XXXXXX", NAME cut short where the whole would pass the longest name
// the folder takes.
std::string HiddenPattern(const std::filesystem::path& folder, const std::string& target_name) {
  long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  constexpr std::size_t kAround = 8;  // the dot before, ".XXXXXX" after
  const std::size_t room =
      static_cast<std::size_t>(longest) > kAround ? static_cast<std::size_t>(longest) - kAround : 0;
  std::string hidden = ".";
  hidden.append(target_name, 0, room);
  hidden += ".XXXXXX";
  return (folder / hidden).string();
}

// A file of a unique hidden name beside `target`, made by formc alone (with
// O_EXCL: a name that exists, a link too, is never opened). Returns its
// descriptor and puts its name in `made`; -1 with errno on failure.
int MakeHiddenFile(const std::filesystem::path& folder, const std::string& target_name, std::string& made) {
  made = HiddenPattern(folder, target_name);
  return ::mkostemp(made.data(), O_CLOEXEC);
}

// Writes all of `bytes` to `fd`; false with errno on failure.
bool WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Copies the whole of the file open at `from` (from its start) over the
// file open at `to`, which ends where the copy does. False with errno.
bool CopyOver(int from, int to) {
  if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(to, 0, SEEK_SET) != 0) return false;
  char buffer[1 << 16];
  off_t size = 0;
  while (true) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    if (!WriteAllTo(to, std::string_view(buffer, static_cast<std::size_t>(got)))) return false;
    size += got;
  }
  return ::ftruncate(to, size) == 0;
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

std::optional<FileIdentity> IdentifyStandardInput() {
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

std::vector<std::uint8_t> ReadPlainFile(const std::filesystem::path& path, std::size_t limit, const char* what,
                                        FileRead* read) {
  const std::string name = Quoted(path.string());
  auto fail = [&](const std::string& why) -> void {
    throw InputError(std::string("cannot read the ") + what + " " + name + ": " + why);
  };
  // Not blocking: opening a pipe with no writer would wait for ever.
  const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) fail(std::strerror(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) fail(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) fail("it is " + FileKind(info.st_mode) + ", not a plain file");
  if (read != nullptr) *read = {path, IdentityOf(info)};
  if (static_cast<std::uintmax_t>(info.st_size) > limit) {
    fail("it has " + std::to_string(info.st_size) + " bytes, more than the " + std::to_string(limit) + " allowed");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  auto read_into = [&](std::uint8_t* at, std::size_t size) -> std::size_t {
    while (true) {
      const ssize_t got = ::read(file.fd, at, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) fail(std::strerror(errno));
    }
  };
  while (true) {
    if (filled == bytes.size()) {
      // A file that grew while it was read: a small read shows it, so that
      // the buffer, sized for the file, is not copied to grow for nothing.
      std::uint8_t more[1 << 12];
      const std::size_t got = read_into(more, sizeof more);
      if (got == 0) break;
      if (filled + got > limit) fail("it grew beyond the " + std::to_string(limit) + " bytes allowed");
      bytes.insert(bytes.end(), more, more + got);
      filled += got;
      continue;
    }
    const std::size_t got = read_into(bytes.data() + filled, bytes.size() - filled);
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

std::string DescribeInput(const std::string& path) {
  return path == kStandardStream ? "the standard input" : Quoted(path);
}

std::vector<std::uint8_t> ReadInput(const std::string& path, std::size_t limit, const char* what, FileRead* read) {
  if (path != kStandardStream) return ReadPlainFile(path, limit, what, read);
  auto fail = [&](const std::string& why) -> void {
    throw InputError(std::string("cannot read the ") + what + " from the standard input: " + why);
  };
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0) fail(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) fail("it is a folder");
  if (read != nullptr) *read = {"-", IdentityOf(info)};
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[1 << 16];
  while (true) {
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail(std::strerror(errno));
    if (got == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(got) > limit) {
      fail("it holds more than the " + std::to_string(limit) + " bytes allowed");
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
}

OutputFile::OutputFile(std::filesystem::path name) : name_(std::move(name)) {
  standard_output_ = name_ == kStandardOutput;
  const std::string described = Described();
  auto refuse = [&](const std::string& why) { throw OutputError("cannot write " + described + ": " + why); };
  struct stat info {};
  int descriptor = -1;
  if (!standard_output_) {
    if (!name_.has_filename()) refuse("it names a folder, not a file");
    target_ = FinalTarget(name_, described, descriptor);
    if (descriptor == -1) descriptor = DescriptorNamed(name_);
    // Never renamed over, whatever the descriptor leads to (a file the
    // shell opened to add to, say): the standard output's is written as it.
    if (descriptor == STDOUT_FILENO) {
      standard_output_ = true;
    } else if (descriptor != -1) {
      refuse("it names an open descriptor other than the standard output (" + std::string(kStandardOutput) +
             " stands for the standard output)");
    }
  }
  if (standard_output_) {
    if (::fstat(STDOUT_FILENO, &info) != 0) {
      const int error = errno;
      throw OutputError("cannot write the standard output: " + std::string(std::strerror(error)));
    }
    identity_ = IdentityOf(info);
    return;
  }
  // Through every link: what is written is the file they lead to.
  existed_ = ::stat(name_.c_str(), &info) == 0;
  if (const int error = errno; !existed_ && error != ENOENT) refuse(std::strerror(error));
  if (existed_ && !S_ISREG(info.st_mode)) {
    std::string why = "it is " + FileKind(info.st_mode) + ", not a plain file";
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode)) {
      why += " (" + std::string(kStandardOutput) + " stands for the standard output)";
    }
    refuse(why);
  }
  if (!target_.has_filename()) refuse("its link names a folder, not a file");
  if (existed_) {
    // A link the system resolves otherwise than its text reads.
    struct stat at_target {};
    if (::lstat(target_.c_str(), &at_target) != 0 || IdentityOf(at_target) != IdentityOf(info)) {
      refuse("its link cannot be followed to the file");
    }
    old_ = info;
    identity_ = IdentityOf(info);
  }
  const std::filesystem::path parent = target_.has_parent_path() ? target_.parent_path() : ".";
  if (!existed_) {
    struct stat folder {};
    if (::stat(parent.c_str(), &folder) == 0) identity_ = IdentityOf(folder);
    identity_.name = target_.filename().string();
  }
  // Made and noted for the signal handler in one step, last: nothing after
  // it can fail and leave the file behind.
  const SignalsHeld held;
  std::string made;
  const int fd = MakeHiddenFile(parent, target_.filename().string(), made);
  if (fd < 0) {
    const int error = errno;
    refuse("cannot create a file in " + Quoted(parent.string()) + ": " + std::strerror(error));
  }
  try {
    temporary_ = made;
    Register(temporary_.c_str());
  } catch (...) {
    ::close(fd);
    ::unlink(made.c_str());
    throw;
  }
  fd_ = fd;
  ::fchmod(fd_, NewFileMode());
}

OutputFile::~OutputFile() {
  Forget();
  DropBackup();
}

void OutputFile::Forget() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (temporary_.empty()) return;
  const SignalsHeld held;
  if (!committed_ || in_place_) ::unlink(temporary_.c_str());
  Unregister(temporary_.c_str());
  temporary_.clear();
}

std::string OutputFile::Described() const {
  return name_ == kStandardOutput ? "the standard output" : Quoted(name_.string());
}

void OutputFile::Write(std::string_view bytes) {
  const int fd = IsStandardOutput() ? STDOUT_FILENO : fd_;
  auto fail = [&] {
    const int error = errno;
    throw OutputError("cannot write " + Described() + ": " + std::strerror(error));
  };
  if (!WriteAllTo(fd, bytes)) {
    if (IsStandardOutput() && errno == EPIPE) throw StandardOutputClosed();
    fail();
  }
  written_ = true;
  if (IsStandardOutput()) return;
  if (existed_) {
    // The new file takes the old one's owner and group, then its mode (a
    // change of owner clears the set-user-ID bit). Where the owner cannot be
    // given, or other names share the file, it is written over in place.
    if ((old_.st_uid != ::geteuid() || old_.st_gid != ::getegid()) && ::fchown(fd, old_.st_uid, old_.st_gid) != 0) {
      in_place_ = true;
    }
    if (::fchmod(fd, old_.st_mode & 07777) != 0) fail();
    if (old_.st_nlink > 1) in_place_ = true;
  }
  // Some file systems report a full disk only when the file is closed.
  fd_ = -1;
  if (::close(fd) != 0) fail();
}

void OutputFile::CheckTarget() const {
  if (IsStandardOutput()) return;
  auto refuse = [&](const std::string& why) { throw OutputError("cannot write " + Described() + ": " + why); };
  int descriptor = -1;
  if (FinalTarget(name_, Described(), descriptor) != target_ || descriptor != -1) {
    refuse("its links changed while formc worked");
  }
  struct stat now {};
  const bool exists = ::lstat(target_.c_str(), &now) == 0;
  if (existed_ && (!exists || !S_ISREG(now.st_mode) || IdentityOf(now) != IdentityOf(old_))) {
    refuse("it was replaced while formc worked");
  }
  if (!existed_ && exists) refuse("it was made by something else while formc worked");
}

// The old bytes kept aside: another name for the old file when it is to be
// replaced (free, and Restore puts that very file back), a copy when it is
// to be written over in place or takes no other name.
void OutputFile::KeepOldBytes() {
  const std::filesystem::path parent = target_.has_parent_path() ? target_.parent_path() : ".";
  const std::string target_name = target_.filename().string();
  auto fail = [&](int error) {
    throw OutputError("cannot write " + Described() + ": cannot keep its old bytes aside in " +
                      Quoted(parent.string()) + ": " + std::strerror(error));
  };
  if (!in_place_) {
    std::string name;
    if (const Descriptor placeholder{MakeHiddenFile(parent, target_name, name)}; placeholder.fd < 0) fail(errno);
    // The name is formc's own: no one else makes files of that pattern.
    ::unlink(name.c_str());
    if (::link(target_.c_str(), name.c_str()) == 0) {
      backup_ = name;
      return;
    }
  }
  std::string made;
  const Descriptor copy{MakeHiddenFile(parent, target_name, made)};
  if (copy.fd < 0) fail(errno);
  backup_ = made;
  const Descriptor old{::open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  if (old.fd < 0 || !CopyOver(old.fd, copy.fd)) fail(errno);
  if (!in_place_) {
    // What takes the file's place on Restore: as the file was.
    if (::fchmod(copy.fd, old_.st_mode & 07777) != 0) fail(errno);
    if (::fchown(copy.fd, old_.st_uid, old_.st_gid) != 0 && errno != EPERM) fail(errno);
  }
}

void OutputFile::WriteInPlace(const std::filesystem::path& from) {
  const Descriptor source{::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  const Descriptor file{::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC)};
  struct stat now {};
  if (source.fd < 0 || file.fd < 0 || ::fstat(file.fd, &now) != 0) {
    const int error = errno;
    throw OutputError("cannot write " + Described() + ": " + std::strerror(error));
  }
  if (IdentityOf(now) != IdentityOf(old_)) throw OutputError("cannot write " + Described() + ": it was replaced");
  if (!CopyOver(source.fd, file.fd) || ::fsync(file.fd) != 0) {
    const int error = errno;
    throw OutputError("cannot write " + Described() + ": " + std::strerror(error));
  }
}

void OutputFile::Commit() {
  if (!written_) throw std::logic_error("committing an output before writing it");
  if (IsStandardOutput()) return;
  if (existed_) KeepOldBytes();
  if (in_place_) {
    WriteInPlace(temporary_);
  } else if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    throw OutputError("cannot write " + Described() + ": " + std::strerror(error));
  }
  committed_ = true;
  Forget();
}

std::string OutputFile::Restore() noexcept {
  if (IsStandardOutput() || !committed_) return "";
  std::string failed;
  try {
    if (!existed_) {
      if (::unlink(target_.c_str()) != 0) failed = std::strerror(errno);
    } else if (in_place_) {
      WriteInPlace(backup_);
    } else if (::rename(backup_.c_str(), target_.c_str()) == 0) {
      backup_.clear();
    } else {
      failed = std::strerror(errno);
    }
  } catch (const std::exception& e) {
    failed = e.what();
  }
  committed_ = false;
  if (failed.empty()) return "";
  std::string message = "could not give " + Described() + " its old bytes back (" + failed + ")";
  if (!backup_.empty()) {
    // Kept where the message says, for the person to put back.
    message += "; they are in " + Quoted(backup_.string());
    backup_.clear();
  }
  return message;
}

void OutputFile::DropBackup() noexcept {
  if (backup_.empty()) return;
  ::unlink(backup_.c_str());
  backup_.clear();
}

void WriteAll(const std::vector<std::pair<OutputFile*, std::string_view>>& outputs) {
  for (const auto& [file, bytes] : outputs) {
    if (!file->IsStandardOutput()) file->Write(bytes);
  }
  // Once here, the standard output cannot be taken back: it comes after
  // every file is safely written, before any takes its place.
  for (const auto& [file, bytes] : outputs) {
    if (file->IsStandardOutput()) file->Write(bytes);
  }
  const SignalsHeld held;
  for (const auto& [file, bytes] : outputs) file->CheckTarget();
  std::size_t done = 0;
  try {
    for (; done < outputs.size(); ++done) outputs[done].first->Commit();
  } catch (const OutputError& e) {
    std::string message = e.what();
    while (done > 0) {
      if (const std::string failed = outputs[--done].first->Restore(); !failed.empty()) message += "; " + failed;
    }
    for (const auto& [file, bytes] : outputs) file->DropBackup();
    throw OutputError(message);
  }
  for (const auto& [file, bytes] : outputs) file->DropBackup();
}

void RemoveTemporariesOnSignals() {
  for (const int signal : SignalsHeld::kEnding) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction handler {};
    handler.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&handler.sa_mask);
    for (const int other : SignalsHeld::kEnding) sigaddset(&handler.sa_mask, other);
    ::sigaction(signal, &handler, nullptr);
  }
}

}  // namespace formc
