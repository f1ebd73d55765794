#include "tools/formc/files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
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

#include "tools/formc/files_system.h"
#include "tools/formc/text.h"

namespace formc {
using files_system::AtStep;
using files_system::SignalsHeld;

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

// The signals that end a process by default and may come from outside: the
// ones formc's handler takes. Faults of its own (SIGSEGV, SIGABRT...) are
// left as they are.
sigset_t EndingSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ,
                           SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT}) {
    sigaddset(&ending, signal);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&ending, signal);
  return ending;
}

// A temporary file for the signal handler: its folder's descriptor and its
// name there.
struct Temporary {
  int folder = -1;
  char name[NAME_MAX + 1] = {};
};

// The temporary files that exist, for the signal handler: all it may touch.
// Each is registered and unregistered while the signals are held.
constexpr std::size_t kMaxTemporaries = 8;
std::atomic<const Temporary*> g_temporaries[kMaxTemporaries];
static_assert(std::atomic<const Temporary*>::is_always_lock_free, "the signal handler reads these");

void Register(const Temporary* temporary) {
  for (auto& slot : g_temporaries) {
    const Temporary* empty = nullptr;
    if (slot.compare_exchange_strong(empty, temporary)) return;
  }
  throw std::logic_error("more temporary files at once than formc keeps track of");
}

void Unregister(const Temporary* temporary) {
  for (auto& slot : g_temporaries) {
    const Temporary* expected = temporary;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

extern "C" void RemoveTemporariesAndEnd(int signal, siginfo_t* info, void*) {
  // A write of formc's own to a closed pipe or past the file size limit:
  // that write fails, and formc says so.
  if ((signal == SIGPIPE || signal == SIGXFSZ) && info != nullptr && info->si_pid == ::getpid()) return;
  // Through the folder each was made in, wherever it is now.
  for (auto& slot : g_temporaries) {
    if (const Temporary* temporary = slot.load()) ::unlinkat(temporary->folder, temporary->name, 0);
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

}  // namespace

files_system::SignalsHeld::SignalsHeld() {
  const sigset_t ending = EndingSignals();
  ::sigprocmask(SIG_BLOCK, &ending, &saved_);
}

files_system::SignalsHeld::~SignalsHeld() {
  if (!kept_) ::sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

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

std::vector<std::uint8_t> ReadInput(const std::string& path, std::size_t limit, const char* what, FileRead* read) {
  if (path != kStandardStream) return ReadPlainFile(PathFromUtf8(path), limit, what, read);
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

struct OutputFile::Target {
  std::filesystem::path name;  // as given
  bool standard_output = false;
  std::filesystem::path file;    // where the links lead
  std::filesystem::path folder;  // file's folder, for messages and checks
  std::string file_name;         // file's name in folder
  Descriptor folder_fd{-1};
  std::optional<struct stat> old;  // the target as it was, when it existed
  FileIdentity identity;
  // Registered for the signal handler while it holds formc's bytes (or,
  // while the outputs take their places, the old file).
  Temporary temporary;
  Descriptor temporary_fd{-1};  // while it is written
  // Once in its target's place while the others take theirs: where its old
  // file is meanwhile, to be put back or dropped.
  enum class Old { kNone, kUnderTemporaryName, kAside } old_placed = Old::kNone;
  std::string aside;  // kAside: the old file's other name

  explicit Target(std::filesystem::path given) : name(std::move(given)) {}
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  ~Target() { RemoveTemporary(); }

  std::string Described() const { return standard_output ? "the standard output" : Quoted(name.string()); }
  [[noreturn]] void Fail(const std::string& why) const {
    throw OutputError("cannot write " + Described() + ": " + why);
  }
  [[noreturn]] void FailWithErrno() const { Fail(std::strerror(errno)); }

  void RemoveTemporary() noexcept {
    if (temporary.name[0] == '\0') return;
    const SignalsHeld held;
    ::unlinkat(folder_fd.fd, temporary.name, 0);
    Forget();
  }
  // The temporary name is no longer formc's to remove.
  void Forget() noexcept {
    Unregister(&temporary);
    temporary.name[0] = '\0';
  }

  void Write(std::string_view bytes);
  void GiveOldAttributes(int fd) const;
  // The target's number of names, once checked to be what it was.
  nlink_t Check() const;
};

namespace {

// Fills `bytes` by `get`, of listxattr's shape (asked with no room, the size
// it needs; then given room), again if it grew meanwhile. False with errno.
template <typename Get>
bool Fill(std::string& bytes, Get get) {
  while (true) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return false;
    bytes.resize(static_cast<std::size_t>(size));
    const ssize_t got = get(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

// The ACL the system keeps as an extended attribute.
constexpr const char* kAccessControlList = "system.posix_acl_access";

}  // namespace

void OutputFile::Target::GiveOldAttributes(int fd) const {
  auto fail = [&](const std::string& what) {
    Fail("cannot give its new file the old one's " + what + ": " + std::strerror(errno));
  };
  // The owner and group first: a change of owner clears the set-user-ID bit.
  // What the new file was given is looked at, not assumed: a folder's
  // set-group-ID bit gives its own group.
  struct stat made {};
  if (::fstat(fd, &made) != 0) FailWithErrno();
  if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) && ::fchown(fd, old->st_uid, old->st_gid) != 0) {
    fail("owner and group (" + std::to_string(old->st_uid) + ":" + std::to_string(old->st_gid) + ")");
  }
  // Every extended attribute, read through the old file's name in the
  // system's table of open files: no permission to read its bytes is needed.
  const Descriptor at{::openat(folder_fd.fd, file_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
  struct stat now {};
  if (at.fd < 0 || ::fstat(at.fd, &now) != 0 || IdentityOf(now) != IdentityOf(*old)) {
    Fail("it was replaced while formc worked");
  }
  const std::string path = "/proc/self/fd/" + std::to_string(at.fd);
  std::string names;
  if (!Fill(names, [&](char* to, std::size_t size) { return ::listxattr(path.c_str(), to, size); })) {
    if (errno != ENOTSUP) fail("extended attributes");
    names.clear();  // a file system without them
  }
  // An ACL the new file took from its folder's default, where the old file
  // had none, goes.
  if (names.find(std::string(kAccessControlList) + '\0') == std::string::npos &&
      ::fremovexattr(fd, kAccessControlList) != 0 && errno != ENODATA && errno != ENOTSUP) {
    fail("access control list");
  }
  for (std::size_t start = 0; start < names.size(); start += std::strlen(names.c_str() + start) + 1) {
    const char* name = names.c_str() + start;
    std::string value;
    if (!Fill(value, [&](char* to, std::size_t size) { return ::getxattr(path.c_str(), name, to, size); })) {
      fail("extended attribute " + Quoted(name));
    }
    // One the new file has already (a security label, say) is left as it is.
    std::string given;
    const bool has_it =
        Fill(given, [&](char* to, std::size_t size) { return ::fgetxattr(fd, name, to, size); }) && given == value;
    if (!has_it && ::fsetxattr(fd, name, value.data(), value.size(), 0) != 0) {
      fail("extended attribute " + Quoted(name));
    }
  }
  // The mode last: it agrees with the ACL, as it did on the old file.
  if (::fchmod(fd, old->st_mode & 07777) != 0) fail("mode");
}

OutputFile::OutputFile(std::filesystem::path name) : target_(std::make_unique<Target>(std::move(name))) {
  Target& t = *target_;
  t.standard_output = t.name == kStandardOutput;
  const std::string described = t.Described();
  auto refuse = [&](const std::string& why) { throw OutputError("cannot write " + described + ": " + why); };
  struct stat info {};
  int descriptor = -1;
  if (!t.standard_output) {
    if (!t.name.has_filename()) refuse("it names a folder, not a file");
    t.file = FinalTarget(t.name, described, descriptor);
    if (descriptor == -1) descriptor = DescriptorNamed(t.name);
    // Never renamed over, whatever the descriptor leads to (a file the
    // shell opened to add to, say): the standard output's is written as it.
    if (descriptor == STDOUT_FILENO) {
      t.standard_output = true;
    } else if (descriptor != -1) {
      refuse("it names an open descriptor other than the standard output (" + std::string(kStandardOutput) +
             " stands for the standard output)");
    }
  }
  if (t.standard_output) {
    if (::fstat(STDOUT_FILENO, &info) != 0) {
      throw OutputError("cannot write the standard output: " + std::string(std::strerror(errno)));
    }
    t.identity = IdentityOf(info);
    return;
  }
  // Through every link: what is written is the file they lead to.
  const bool exists = ::stat(t.name.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) refuse(std::strerror(errno));
  if (exists && !S_ISREG(info.st_mode)) {
    std::string why = "it is " + FileKind(info.st_mode) + ", not a plain file";
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode)) {
      why += " (" + std::string(kStandardOutput) + " stands for the standard output)";
    }
    refuse(why);
  }
  if (!t.file.has_filename()) refuse("its link names a folder, not a file");
  t.folder = t.file.has_parent_path() ? t.file.parent_path() : ".";
  t.file_name = t.file.filename().string();
  t.folder_fd.fd = ::open(t.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  auto cannot_create = [&](int error) {
    refuse("cannot create a file in " + Quoted(t.folder.string()) + ": " + std::strerror(error));
  };
  if (t.folder_fd.fd < 0) cannot_create(errno);
  if (exists) {
    // A link the system resolves otherwise than its text reads.
    struct stat at_target {};
    if (::fstatat(t.folder_fd.fd, t.file_name.c_str(), &at_target, AT_SYMLINK_NOFOLLOW) != 0 ||
        IdentityOf(at_target) != IdentityOf(info)) {
      refuse("its link cannot be followed to the file");
    }
    t.old = info;
    t.identity = IdentityOf(info);
  } else {
    struct stat folder {};
    if (::fstat(t.folder_fd.fd, &folder) == 0) t.identity = IdentityOf(folder);
    t.identity.name = t.file_name;
  }
  {
    // Made and noted for the signal handler in one step: nothing between
    // can leave the file behind.
    const SignalsHeld held;
    std::string made;
    t.temporary_fd.fd = MakeHiddenFile(t.folder_fd.fd, t.file_name, made);
    if (t.temporary_fd.fd < 0) cannot_create(errno);
    t.temporary.folder = t.folder_fd.fd;
    std::snprintf(t.temporary.name, sizeof t.temporary.name, "%s", made.c_str());
    try {
      Register(&t.temporary);
    } catch (...) {
      ::unlinkat(t.folder_fd.fd, t.temporary.name, 0);
      t.temporary.name[0] = '\0';
      throw;
    }
  }
  if (const int error = AtStep("made", t.file_name); error != 0) cannot_create(error);
}

OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&&) noexcept = default;
OutputFile::~OutputFile() = default;

bool OutputFile::IsStandardOutput() const { return target_->standard_output; }
const FileIdentity& OutputFile::identity() const { return target_->identity; }
std::string OutputFile::Described() const { return target_->Described(); }

void OutputFile::Target::Write(std::string_view bytes) {
  const int fd = temporary_fd.fd;
  if (!WriteAllTo(fd, bytes)) FailWithErrno();
  if (old) {
    GiveOldAttributes(fd);
  } else if (::fchmod(fd, NewFileMode()) != 0) {
    FailWithErrno();
  }
  // On disk before it takes the target's place; and some file systems
  // report a full disk only then, or when the file is closed.
  if (const int error = AtStep("written", file_name); error != 0) Fail(std::strerror(error));
  if (::fsync(fd) != 0) FailWithErrno();
  temporary_fd.fd = -1;
  if (::close(fd) != 0) FailWithErrno();
}

nlink_t OutputFile::Target::Check() const {
  int descriptor = -1;
  if (FinalTarget(name, Described(), descriptor) != file || descriptor != -1) {
    Fail("its links changed while formc worked");
  }
  // Its folder, by the name it was found by, is still the one the
  // temporary file is in.
  struct stat by_name {};
  struct stat held {};
  if (::stat(folder.c_str(), &by_name) != 0 || ::fstat(folder_fd.fd, &held) != 0 ||
      IdentityOf(by_name) != IdentityOf(held)) {
    Fail("its folder " + Quoted(folder.string()) + " was moved while formc worked");
  }
  struct stat now {};
  const bool exists = ::fstatat(folder_fd.fd, file_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  if (old && (!exists || !S_ISREG(now.st_mode) || IdentityOf(now) != IdentityOf(*old))) {
    Fail("it was replaced while formc worked");
  }
  if (!old && exists) Fail("it was made by something else while formc worked");
  return old ? now.st_nlink : 0;
}

namespace files_system {

std::string Described(const Target& target) { return target.Described(); }
const std::string& FileName(const Target& target) { return target.file_name; }
void Fail(const Target& target, const std::string& why) { target.Fail(why); }
void Write(Target& target, std::string_view bytes) { target.Write(bytes); }
std::size_t Check(const Target& target) { return target.Check(); }
void StopIfInterrupted() {}  // a signal ends the run itself

void WriteStandardOutput(const Target& target, std::string_view bytes) {
  if (!WriteAllTo(STDOUT_FILENO, bytes)) {
    if (errno == EPIPE) throw StandardOutputClosed();
    target.FailWithErrno();
  }
}

void Place(Target& t) {
  using Old = Target::Old;
  const int folder = t.folder_fd.fd;
  const char* target = t.file_name.c_str();
  auto fail = [&](int error) {
    if (error == EEXIST) t.Fail("it was made by something else while formc worked");
    t.Fail(std::strerror(error));
  };
  int error = AtStep("rename", t.file_name);
  if (t.old) {
    // The two swap names in one step: the old file waits under the
    // temporary's.
    if (error == 0 && ::renameat2(folder, t.temporary.name, folder, target, RENAME_EXCHANGE) == 0) {
      t.old_placed = Old::kUnderTemporaryName;
      return;
    }
    if (error == 0) error = errno;
    if (error != EINVAL) fail(error);
    // A file system that cannot swap: another name for the old file first.
    std::string aside;
    if (const Descriptor placeholder{MakeHiddenFile(folder, t.file_name, aside)}; placeholder.fd < 0) fail(errno);
    ::unlinkat(folder, aside.c_str(), 0);
    if (::linkat(folder, target, folder, aside.c_str(), 0) != 0) fail(errno);
    if (::renameat(folder, t.temporary.name, folder, target) != 0) {
      error = errno;
      ::unlinkat(folder, aside.c_str(), 0);
      fail(error);
    }
    t.old_placed = Old::kAside;
    t.aside = aside;
    return;
  }
  // A new file never replaces one made meanwhile.
  t.old_placed = Old::kNone;
  if (error == 0 && ::renameat2(folder, t.temporary.name, folder, target, RENAME_NOREPLACE) == 0) return;
  if (error == 0) error = errno;
  if (error != EINVAL) fail(error);
  if (::linkat(folder, t.temporary.name, folder, target, 0) != 0) fail(errno);
  ::unlinkat(folder, t.temporary.name, 0);
}

std::string PutBack(Target& t) noexcept {
  using Old = Target::Old;
  const int folder = t.folder_fd.fd;
  const char* target = t.file_name.c_str();
  bool back = false;
  switch (t.old_placed) {
    case Old::kNone: back = ::renameat(folder, target, folder, t.temporary.name) == 0; break;
    case Old::kUnderTemporaryName:
      back = ::renameat2(folder, target, folder, t.temporary.name, RENAME_EXCHANGE) == 0;
      break;
    case Old::kAside: back = ::renameat(folder, t.aside.c_str(), folder, target) == 0; break;
  }
  if (back) return "";
  std::string message = "could not give " + t.Described() + " its old file back (" + std::strerror(errno) + ")";
  if (t.old_placed == Old::kNone) return message;
  // Kept where the message says, for the person to put back.
  const bool swapped = t.old_placed == Old::kUnderTemporaryName;
  message += "; it is " + Quoted((t.folder / (swapped ? std::string(t.temporary.name) : t.aside)).string());
  if (swapped) t.Forget();
  return message;
}

void Drop(Target& t) noexcept {
  if (t.old_placed == Target::Old::kUnderTemporaryName) ::unlinkat(t.folder_fd.fd, t.temporary.name, 0);
  if (t.old_placed == Target::Old::kAside) ::unlinkat(t.folder_fd.fd, t.aside.c_str(), 0);
  t.Forget();
}

void FlushFolders(const std::vector<Target*>& targets) {
  // The renames on disk too: each folder once.
  std::vector<FileIdentity> flushed;
  for (const Target* t : targets) {
    struct stat folder {};
    if (::fstat(t->folder_fd.fd, &folder) == 0 &&
        std::find(flushed.begin(), flushed.end(), IdentityOf(folder)) != flushed.end()) {
      continue;
    }
    if (::fsync(t->folder_fd.fd) != 0) t->Fail("cannot flush its folder: " + std::string(std::strerror(errno)));
    flushed.push_back(IdentityOf(folder));
  }
}

}  // namespace files_system

namespace {

// A signal's name: "SIGINT".
std::string SignalName(int signal) {
  if (const char* name = ::sigabbrev_np(signal)) return "SIG" + std::string(name);
  return "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
}

}  // namespace

std::vector<std::string> CommandLineWords(int argc, char** argv) { return {argv, argv + argc}; }

void UseStandardStreamsAsBytes() {}  // they are

void EndForClosedStandardOutput() {
  std::signal(SIGPIPE, SIG_DFL);
  std::raise(SIGPIPE);
  std::_Exit(128 + SIGPIPE);
}

void RemoveTemporariesOnSignals() {
  const sigset_t ending = EndingSignals();
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction current {};
    if (sigismember(&ending, signal) != 1 || ::sigaction(signal, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction handler {};
    handler.sa_sigaction = RemoveTemporariesAndEnd;
    handler.sa_flags = SA_SIGINFO;
    handler.sa_mask = ending;
    ::sigaction(signal, &handler, nullptr);
  }
  // Taken as they come, even when the process was started holding them.
  ::sigprocmask(SIG_UNBLOCK, &ending, nullptr);
}

std::string TakeHeldSignal() {
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  const sigset_t ending = EndingSignals();
  std::string came;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&ending, signal) != 1 || sigismember(&pending, signal) != 1) continue;
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    const timespec now{};
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    // One the process was started ignoring waits too, and goes unreported.
    if (::sigtimedwait(&one, nullptr, &now) == signal && current.sa_handler != SIG_IGN && came.empty()) {
      came = SignalName(signal);
    }
  }
  return came;
}

}  // namespace formc
