#include "tools/formc/files.h"

#include <fcntl.h>
#include <sys/stat.h>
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

// The file `path` names in the end: itself, or where its chain of symbolic
// links leads (a file not made yet, too). `name` names it in messages.
std::filesystem::path FinalTarget(const std::filesystem::path& path, const std::string& name) {
  constexpr int kMaxLinks = 40;  // as the system's own limit
  std::filesystem::path at = path;
  for (int links = 0;; ++links) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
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

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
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

OutputFile::OutputFile(std::filesystem::path name) : name_(std::move(name)) {
  const std::string described = Described();
  struct stat info {};
  if (IsStandardOutput()) {
    if (::fstat(STDOUT_FILENO, &info) != 0) {
      const int error = errno;
      throw OutputError("cannot write the standard output: " + std::string(std::strerror(error)));
    }
    identity_ = IdentityOf(info);
    return;
  }
  auto refuse = [&](const std::string& why) { throw OutputError("cannot write " + described + ": " + why); };
  if (!name_.has_filename()) refuse("it names a folder, not a file");
  // Through every link: what is written is the file they lead to.
  const bool exists = ::stat(name_.c_str(), &info) == 0;
  if (const int error = errno; !exists && error != ENOENT) refuse(std::strerror(error));
  if (exists && !S_ISREG(info.st_mode)) {
    std::string why = "it is " + FileKind(info.st_mode) + ", not a plain file";
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode)) {
      why += " (" + std::string(kStandardOutput) + " stands for the standard output)";
    }
    refuse(why);
  }
  target_ = FinalTarget(name_, described);
  if (!target_.has_filename()) refuse("its link names a folder, not a file");
  if (exists) {
    // A link the system resolves otherwise than its text reads (/proc/self/fd/N).
    struct stat at_target {};
    if (::stat(target_.c_str(), &at_target) != 0 || IdentityOf(at_target) != IdentityOf(info)) {
      refuse("its link cannot be followed to the file");
    }
  }
  const std::filesystem::path parent = target_.has_parent_path() ? target_.parent_path() : ".";
  if (exists) {
    identity_ = IdentityOf(info);
  } else {
    struct stat folder {};
    if (::stat(parent.c_str(), &folder) == 0) identity_ = IdentityOf(folder);
    identity_.name = target_.filename().string();
  }
  // mkostemp creates the file with O_EXCL: a name that exists, a symbolic
  // link too, is never opened, so nothing else is written through it.
  std::string hidden = ".";
  hidden += target_.filename().string();
  hidden += ".XXXXXX";
  const std::string pattern = (parent / hidden).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // Made and noted for the signal handler in one step, last: nothing after
  // it can fail and leave the file behind.
  const SignalsHeld held;
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    refuse("cannot create a file in " + Quoted(parent.string()) + ": " + std::strerror(error));
  }
  try {
    temporary_ = buffer.data();
    Register(temporary_.c_str());
  } catch (...) {
    ::close(fd);
    ::unlink(buffer.data());
    throw;
  }
  fd_ = fd;
  ::fchmod(fd_, NewFileMode());
}

OutputFile::~OutputFile() { Forget(); }

void OutputFile::Forget() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (temporary_.empty()) return;
  const SignalsHeld held;
  if (!committed_) ::unlink(temporary_.c_str());
  Unregister(temporary_.c_str());
  temporary_.clear();
}

std::string OutputFile::Described() const {
  return IsStandardOutput() ? "the standard output" : Quoted(name_.string());
}

void OutputFile::Write(std::string_view bytes) {
  const int fd = IsStandardOutput() ? STDOUT_FILENO : fd_;
  auto fail = [&] {
    const int error = errno;
    throw OutputError("cannot write " + Described() + ": " + std::strerror(error));
  };
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) fail();
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  written_ = true;
  if (IsStandardOutput()) return;
  // Some file systems report a full disk only when the file is closed.
  fd_ = -1;
  if (::close(fd) != 0) fail();
}

void OutputFile::Commit() {
  if (!written_) throw std::logic_error("committing an output before writing it");
  if (IsStandardOutput()) return;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    throw OutputError("cannot write " + Described() + ": " + std::strerror(error));
  }
  committed_ = true;
  Forget();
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
  for (const auto& [file, bytes] : outputs) file->Commit();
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
