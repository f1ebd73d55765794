#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "file_kind.h"
#include "message_text.h"

namespace formc {
namespace {

// Closes the descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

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

}  // namespace formc
