#include "tools/formc/files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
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
#include <ctime>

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
std::atomic<const OutputFile::Temporary*> g_temporaries[kMaxTemporaries];
static_assert(std::atomic<const OutputFile::Temporary*>::is_always_lock_free, "the signal handler reads these");

void Register(const OutputFile::Temporary* temporary) {
  for (auto& slot : g_temporaries) {
    const OutputFile::Temporary* empty = nullptr;
    if (slot.compare_exchange_strong(empty, temporary)) return;
  }
  throw std::logic_error("more temporary files at once than formc keeps track of");
}

void Unregister(const OutputFile::Temporary* temporary) {
  for (auto& slot : g_temporaries) {
    const OutputFile::Temporary* expected = temporary;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

extern "C" void RemoveTemporariesAndEnd(int signal) {
  // Through the folder each was made in, wherever it is now.
  for (auto& slot : g_temporaries) {
    if (const OutputFile::Temporary* temporary = slot.load()) ::unlinkat(temporary->folder, temporary->name, 0);
  }
  // Ended by the signal itself, so that whoever waits sees why.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  ::sigaction(signal, &standard, nullptr);
  ::raise(signal);
}

StepHook g_step_hook = nullptr;

// The tests' hook at `step`: an error number to fail with, else 0.
int AtStep(const char* step, const std::string& target_name) {
  return g_step_hook != nullptr ? g_step_hook(step, target_name) : 0;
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

// A hidden name beside `target_name` for formc's own files: ".NAME.XXXXXX",
// NAME cut short where the whole would pass the longest name the folder
// takes, XXXXXX drawn at random.
std::string HiddenName(int folder, const std::string& target_name) {
  long longest = ::fpathconf(folder, _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  constexpr std::size_t kAround = 8;  // the dot before, ".XXXXXX" after
  const std::size_t room =
      static_cast<std::size_t>(longest) > kAround ? static_cast<std::size_t>(longest) - kAround : 0;
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    const auto seed =
        static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u ^ static_cast<std::uint64_t>(::clock());
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(seed >> (8 * i));
  }
  std::string hidden = ".";
  hidden.append(target_name, 0, room);
  hidden += '.';
  for (const unsigned char byte : random) hidden += kLetters[byte % (sizeof kLetters - 1)];
  return hidden;
}

// A file of a unique hidden name in `folder`, made by formc alone (with
// O_EXCL: a name that exists, a link too, is never opened). Returns its
// descriptor and puts its name in `made`; -1 with errno on failure.
int MakeHiddenFile(int folder, const std::string& target_name, std::string& made) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = HiddenName(folder, target_name);
    const int fd = ::openat(folder, made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes all of `bytes` to `fd` (at `offset`, when given); false with errno
// on failure.
bool WriteAllTo(int fd, std::string_view bytes, off_t offset = -1) {
  while (!bytes.empty()) {
    const ssize_t written =
        offset < 0 ? ::write(fd, bytes.data(), bytes.size()) : ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    if (offset >= 0) offset += written;
  }
  return true;
}

// Copies the whole of the file open at `from` over the start of the file
// open at `to`. Asks the tests' hook half-way through, as "write in place"
// for `target_name` when given. False with errno.
bool CopyOver(int from, int to, const std::string* target_name = nullptr) {
  struct stat info {};
  if (::fstat(from, &info) != 0) return false;
  const off_t half = info.st_size / 2;
  char buffer[1 << 16];
  off_t at = 0;
  bool asked = target_name == nullptr;
  while (true) {
    const std::size_t want =
        !asked && at < half ? std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(half - at)) : sizeof buffer;
    const ssize_t got = ::pread(from, buffer, want, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    if (!WriteAllTo(to, std::string_view(buffer, static_cast<std::size_t>(got)), at)) return false;
    at += got;
    if (!asked && at >= half) {
      asked = true;
      if (const int error = AtStep("write in place", *target_name); error != 0) {
        errno = error;
        return false;
      }
    }
  }
  return true;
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
  if (S_ISREG(info.st_mode)) {
    // A file (formc ... < file): what is left of it is known before a byte
    // is read, as for a file named.
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    const auto left = static_cast<std::uintmax_t>(info.st_size - (at > 0 ? at : 0));
    if (left > limit) {
      fail("it holds " + std::to_string(left) + " bytes, more than the " + std::to_string(limit) + " allowed");
    }
  }
  // A pipe or a terminal: refused as soon as a read passes the limit.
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
  folder_ = target_.has_parent_path() ? target_.parent_path() : ".";
  target_name_ = target_.filename().string();
  folder_fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (const int error = errno; folder_fd_ < 0) {
    refuse("cannot create a file in " + Quoted(folder_.string()) + ": " + std::strerror(error));
  }
  try {
    if (existed_) {
      // A link the system resolves otherwise than its text reads.
      struct stat at_target {};
      if (::fstatat(folder_fd_, target_name_.c_str(), &at_target, AT_SYMLINK_NOFOLLOW) != 0 ||
          IdentityOf(at_target) != IdentityOf(info)) {
        refuse("its link cannot be followed to the file");
      }
      old_ = info;
      identity_ = IdentityOf(info);
    } else {
      struct stat folder {};
      if (::fstat(folder_fd_, &folder) == 0) identity_ = IdentityOf(folder);
      identity_.name = target_name_;
    }
    // Made and noted for the signal handler in one step, last: nothing after
    // it can fail and leave the file behind.
    const SignalsHeld held;
    std::string made;
    const int fd = MakeHiddenFile(folder_fd_, target_name_, made);
    if (fd < 0) {
      const int error = errno;
      refuse("cannot create a file in " + Quoted(folder_.string()) + ": " + std::strerror(error));
    }
    temporary_.folder = folder_fd_;
    std::snprintf(temporary_.name, sizeof temporary_.name, "%s", made.c_str());
    try {
      Register(&temporary_);
    } catch (...) {
      ::close(fd);
      ::unlinkat(folder_fd_, made.c_str(), 0);
      temporary_.name[0] = '\0';
      throw;
    }
    fd_ = fd;
  } catch (...) {
    ::close(folder_fd_);
    throw;
  }
  // What the umask leaves of rw-rw-rw-, as any new file of the person's.
  ::fchmod(fd_, NewFileMode());
}

OutputFile::~OutputFile() {
  RemoveTemporary();
  DropBackup();
  if (target_fd_ >= 0) ::close(target_fd_);
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

void OutputFile::RemoveTemporary() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (temporary_.name[0] == '\0') return;
  const SignalsHeld held;
  ::unlinkat(folder_fd_, temporary_.name, 0);
  Unregister(&temporary_);
  temporary_.name[0] = '\0';
}

std::string OutputFile::Described() const {
  return name_ == kStandardOutput ? "the standard output" : Quoted(name_.string());
}

void OutputFile::Fail(const std::string& why) const { throw OutputError("cannot write " + Described() + ": " + why); }

void OutputFile::Write(std::string_view bytes) {
  const int fd = IsStandardOutput() ? STDOUT_FILENO : fd_;
  auto fail = [&] {
    const int error = errno;
    Fail(std::strerror(error));
  };
  if (!WriteAllTo(fd, bytes)) {
    if (IsStandardOutput() && errno == EPIPE) throw StandardOutputClosed();
    fail();
  }
  written_ = true;
  size_ = bytes.size();
  if (IsStandardOutput()) return;
  if (existed_) {
    // The new file takes the old one's owner and group, then its mode (a
    // change of owner clears the set-user-ID bit). What it was given is
    // looked at, not assumed: a folder's set-group-ID bit gives its own
    // group. Where the owner cannot be given, or other names share the
    // file, it is written over in place.
    struct stat made {};
    if (::fstat(fd, &made) != 0) fail();
    if ((made.st_uid != old_.st_uid || made.st_gid != old_.st_gid) && ::fchown(fd, old_.st_uid, old_.st_gid) != 0) {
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
  int descriptor = -1;
  if (FinalTarget(name_, Described(), descriptor) != target_ || descriptor != -1) {
    Fail("its links changed while formc worked");
  }
  // Its folder, by the name it was found by, is still the one the
  // temporary file is in.
  struct stat by_name {};
  struct stat held {};
  if (::stat(folder_.c_str(), &by_name) != 0 || ::fstat(folder_fd_, &held) != 0 ||
      IdentityOf(by_name) != IdentityOf(held)) {
    Fail("its folder " + Quoted(folder_.string()) + " was moved while formc worked");
  }
  struct stat now {};
  const bool exists = ::fstatat(folder_fd_, target_name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  if (existed_ && (!exists || !S_ISREG(now.st_mode) || IdentityOf(now) != IdentityOf(old_))) {
    Fail("it was replaced while formc worked");
  }
  if (!existed_ && exists) Fail("it was made by something else while formc worked");
}

// A copy of the old bytes beside the target, to write back in place or to
// put in its place as it was.
void OutputFile::CopyOldBytesAside() {
  auto fail = [&](int error) {
    Fail("cannot keep its old bytes aside in " + Quoted(folder_.string()) + ": " + std::strerror(error));
  };
  std::string made;
  const Descriptor copy{MakeHiddenFile(folder_fd_, target_name_, made)};
  if (copy.fd < 0) fail(errno);
  backup_ = made;
  const Descriptor old{::openat(folder_fd_, target_name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  if (old.fd < 0 || !CopyOver(old.fd, copy.fd) || ::fsync(copy.fd) != 0) fail(errno);
  if (!in_place_) {
    // What takes the file's place on Restore: as the file was.
    if (::fchmod(copy.fd, old_.st_mode & 07777) != 0) fail(errno);
    if (::fchown(copy.fd, old_.st_uid, old_.st_gid) != 0 && errno != EPERM) fail(errno);
  }
}

void OutputFile::Prepare() {
  if (!written_) throw std::logic_error("putting an output in place before writing it");
  if (IsStandardOutput() || !existed_) return;
  if (!in_place_) {
    // Another name for the old file: free, and Restore puts that very file
    // back. The name is formc's own: no one else makes files of that
    // pattern.
    std::string name;
    if (const Descriptor placeholder{MakeHiddenFile(folder_fd_, target_name_, name)}; placeholder.fd >= 0) {
      ::unlinkat(folder_fd_, name.c_str(), 0);
      if (::linkat(folder_fd_, target_name_.c_str(), folder_fd_, name.c_str(), 0) == 0) {
        backup_ = name;
        return;
      }
    }
    CopyOldBytesAside();
    return;
  }
  CopyOldBytesAside();
  target_fd_ = ::openat(folder_fd_, target_name_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat now {};
  if (target_fd_ < 0 || ::fstat(target_fd_, &now) != 0) Fail(std::strerror(errno));
  if (IdentityOf(now) != IdentityOf(old_)) Fail("it was replaced while formc worked");
  // The room the new bytes take, reserved before the first is written, so
  // that a full disk stops the run before the file changes; its size stays
  // as it is until every output is in place.
  if (size_ > 0) {
    int error = AtStep("reserve", target_name_);
    if (error == 0 && ::fallocate(target_fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size_)) != 0) error = errno;
    if (error == EOPNOTSUPP || error == ENOSYS) {
      Fail(
          "it is written over in place (it has other names, or an owner or group formc cannot give a new file), "
          "and its file system cannot reserve the room first");
    }
    if (error != 0) Fail(std::string("cannot reserve its room: ") + std::strerror(error));
  }
}

void OutputFile::Place() {
  if (IsStandardOutput()) return;
  if (in_place_) {
    const Descriptor source{::openat(folder_fd_, temporary_.name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (source.fd < 0) Fail(std::strerror(errno));
    touched_ = true;
    if (!CopyOver(source.fd, target_fd_, &target_name_) || ::fsync(target_fd_) != 0) Fail(std::strerror(errno));
  } else {
    int error = AtStep("rename", target_name_);
    // A new file never replaces one made meanwhile.
    if (error == 0 && ::renameat2(folder_fd_, temporary_.name, folder_fd_, target_name_.c_str(),
                                  existed_ ? 0 : RENAME_NOREPLACE) != 0) {
      error = errno;
      if (error == EINVAL && !existed_ &&
          ::renameat(folder_fd_, temporary_.name, folder_fd_, target_name_.c_str()) == 0) {
        error = 0;
      }
    }
    if (error == EEXIST) Fail("it was made by something else while formc worked");
    if (error != 0) Fail(std::strerror(error));
    touched_ = true;
    // The temporary file is the target now: the signal handler leaves it.
    const SignalsHeld held;
    Unregister(&temporary_);
    temporary_.name[0] = '\0';
  }
  placed_ = true;
  if (const int error = AtStep("placed", target_name_); error != 0) Fail(std::strerror(error));
}

void OutputFile::Settle() {
  if (!in_place_ || !placed_) return;
  if (static_cast<off_t>(size_) < old_.st_size && ::ftruncate(target_fd_, static_cast<off_t>(size_)) != 0) {
    Fail(std::strerror(errno));
  }
}

std::string OutputFile::Restore() noexcept {
  if (IsStandardOutput() || !touched_) return "";
  std::string failed;
  if (!existed_) {
    if (::unlinkat(folder_fd_, target_name_.c_str(), 0) != 0) failed = std::strerror(errno);
  } else if (in_place_) {
    const Descriptor old{::openat(folder_fd_, backup_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (old.fd < 0 || !CopyOver(old.fd, target_fd_) || ::ftruncate(target_fd_, old_.st_size) != 0 ||
        ::fsync(target_fd_) != 0) {
      failed = std::strerror(errno);
    }
  } else if (::renameat(folder_fd_, backup_.c_str(), folder_fd_, target_name_.c_str()) == 0) {
    backup_.clear();
  } else {
    failed = std::strerror(errno);
  }
  touched_ = false;
  placed_ = false;
  if (failed.empty()) return "";
  std::string message = "could not give " + Described() + " its old bytes back (" + failed + ")";
  if (!backup_.empty()) {
    // Kept where the message says, for the person to put back.
    message += "; they are in " + Quoted((folder_ / backup_).string());
    backup_.clear();
  }
  return message;
}

void OutputFile::DropBackup() noexcept {
  if (backup_.empty()) return;
  ::unlinkat(folder_fd_, backup_.c_str(), 0);
  backup_.clear();
}

int WriteAll(const std::vector<std::pair<OutputFile*, std::string_view>>& outputs) {
  for (const auto& [file, bytes] : outputs) {
    if (!file->IsStandardOutput()) file->Write(bytes);
  }
  // Once here, the standard output cannot be taken back: it comes after
  // every file is safely written, before any takes its place.
  for (const auto& [file, bytes] : outputs) {
    if (file->IsStandardOutput()) file->Write(bytes);
  }
  const SignalsHeld held;
  auto drop_backups = [&] {
    for (const auto& [file, bytes] : outputs) file->DropBackup();
  };
  try {
    for (const auto& [file, bytes] : outputs) file->CheckTarget();
    for (const auto& [file, bytes] : outputs) file->Prepare();
  } catch (...) {
    drop_backups();  // no target changed yet
    throw;
  }
  try {
    for (const auto& [file, bytes] : outputs) file->Place();
    for (const auto& [file, bytes] : outputs) file->Settle();
  } catch (const std::exception& e) {
    // Every output that changed, the one that failed part-way too.
    std::string message = e.what();
    for (auto output = outputs.rbegin(); output != outputs.rend(); ++output) {
      if (const std::string failed = output->first->Restore(); !failed.empty()) message += "; " + failed;
    }
    drop_backups();
    throw OutputError(message);
  }
  drop_backups();
  // A signal that came meanwhile waited; the run is done, so it is taken
  // here and reported, not acted on.
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  int came = 0;
  for (const int signal : SignalsHeld::kEnding) {
    if (sigismember(&pending, signal) == 1) {
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, signal);
      const timespec now{};
      if (::sigtimedwait(&one, nullptr, &now) == signal && came == 0) came = signal;
    }
  }
  return came;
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

void SetStepHookForTests(StepHook hook) { g_step_hook = hook; }

}  // namespace formc
