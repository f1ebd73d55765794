#pragma once
// Each system's part of writing the outputs (files_posix.cpp,
// files_win32.cpp), for the one life cycle in files.cpp: every output
// written into its temporary file, the standard output, then with the
// signals held each target checked and put in place, the old files dropped
// once all are, or every one put back.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/formc/files.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace formc::files_system {

using Target = OutputFile::Target;

// As messages name the output: 'out.bin', or the standard output.
std::string Described(const Target& target);
// The target's name in its folder, for the tests' hook.
const std::string& FileName(const Target& target);
[[noreturn]] void Fail(const Target& target, const std::string& why);

// The bytes into the temporary file, on disk, with the old file's attributes.
void Write(Target& target, std::string_view bytes);
void WriteStandardOutput(const Target& target, std::string_view bytes);
// The target still what it was; its number of names.
std::size_t Check(const Target& target);
// The new file in the target's place, the old one kept aside.
void Place(Target& target);
// The old file back; what failed, "" when nothing did.
std::string PutBack(Target& target) noexcept;
// Once every output is in place: the old file goes.
void Drop(Target& target) noexcept;
// The new names on disk.
void FlushFolders(const std::vector<Target*>& targets);
// Ends the run (by throwing Interrupted) when the person asked it to stop
// and the system left it to formc to check.
void StopIfInterrupted();

// The tests' hook at `step`: an error number to fail with, else 0.
int AtStep(const char* step, const std::string& target_name);

// The signals that end formc held back while the object lives: they come
// once it is gone, unless Keep holds them to the end of the run.
class SignalsHeld {
 public:
  SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld();
  void Keep() { kept_ = true; }

 private:
#ifdef _WIN32
  bool was_held_ = false;
#else
  sigset_t saved_{};
#endif
  bool kept_ = false;
};

}  // namespace formc::files_system
