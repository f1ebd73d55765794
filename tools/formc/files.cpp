#include "tools/formc/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

}  // namespace

std::vector<std::uint8_t> ReadPlainFile(const std::filesystem::path& path, std::size_t limit, const char* what) {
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
  if (static_cast<std::uintmax_t>(info.st_size) > limit) {
    fail("it has " + std::to_string(info.st_size) + " bytes, more than the " + std::to_string(limit) + " allowed");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  while (true) {
    // One byte beyond the limit shows a file that grew while it was read.
    if (filled == bytes.size()) bytes.resize(std::min(limit + 1, bytes.size() + (std::size_t{1} << 16)));
    if (filled == bytes.size()) fail("it grew beyond the " + std::to_string(limit) + " bytes allowed");
    const ssize_t got = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail(std::strerror(errno));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)) {
  const std::string name = Quoted(target_.string());
  if (!target_.has_filename()) throw OutputError("cannot write " + name + ": it names a folder, not a file");
  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    throw OutputError("cannot write " + name + ": it is " + FileKind(info.st_mode) + ", not a plain file");
  }
  // mkstemp creates the file with O_EXCL: a name that exists, a symbolic
  // link too, is never opened, so nothing else is written through it.
  const std::filesystem::path parent = target_.has_parent_path() ? target_.parent_path() : ".";
  std::string hidden = ".";
  hidden += target_.filename().string();
  hidden += ".XXXXXX";
  const std::string pattern = (parent / hidden).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = ::mkstemp(buffer.data());
  if (fd_ < 0) {
    throw OutputError("cannot write " + name + ": cannot create a file in " + Quoted(parent.string()) + ": " +
                      std::strerror(errno));
  }
  temporary_ = buffer.data();
  ::fchmod(fd_, NewFileMode());
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::Write(std::string_view bytes) {
  const std::string name = Quoted(target_.string());
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throw OutputError("cannot write " + name + ": " + std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  // Some file systems report a full disk only when the file is closed.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw OutputError("cannot write " + name + ": " + std::strerror(errno));
  written_ = true;
}

void OutputFile::Commit() {
  if (!written_) throw std::logic_error("committing an output before writing it");
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw OutputError("cannot write " + Quoted(target_.string()) + ": " + std::strerror(errno));
  }
  committed_ = true;
}

void OutputFile::Discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  struct stat info {};
  if (::lstat(target_.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(target_.c_str());
}

}  // namespace formc
