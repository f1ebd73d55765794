#pragma once
// What a path that is not a plain file is, in words for a message.

#include <sys/types.h>

#include <string>

namespace formc {

// "a folder", "a device", "a pipe", "a socket" or "not a plain file".
std::string FileKind(mode_t mode);

}  // namespace formc
