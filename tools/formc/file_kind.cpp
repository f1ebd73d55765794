/*
 * Picks a message phrase from stat mode bits; any kind it does not match is called "not a plain
 * file".
 */
#include "file_kind.h"

#include <sys/stat.h>

namespace formc {

std::string FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

}  // namespace formc
