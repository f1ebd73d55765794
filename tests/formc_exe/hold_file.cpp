// Holds a file open as another program may (an editor, a viewer), for
// formc.exe's tests: reading and writing shared, deletion not, so that the
// file cannot be replaced while it is held. Prints "held" once it holds
// the file, and lets it go when its standard input ends.
//
//   hold_file FILE

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hold_file FILE\n");
    return 2;
  }
  const HANDLE file = ::CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot open %s: error %lu\n", argv[1], ::GetLastError());
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  char byte = 0;
  while (std::fread(&byte, 1, 1, stdin) == 1) {
  }
  ::CloseHandle(file);
  return 0;
}
