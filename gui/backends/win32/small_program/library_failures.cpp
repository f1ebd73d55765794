// The C++ library's own failures (a size beyond what a string or vector can
// hold, a position past the end of a string, memory running out), defined in
// every Win64 program on the library. The C++ library's versions of these
// sit in one object file with every other failure it can report, and that
// file brings about 30 KB (a second, copy-on-write string type and what it
// needs) into the program file for failures a program never raises. These throw the same kind of
// failure with the library's own words; the application shows any of them
// as it shows the program's own.
#include <bits/functexcept.h>

#include <new>

#include "gui/core/error.h"

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }

void __throw_bad_array_new_length() { throw bad_array_new_length(); }

void __throw_length_error(const char* what) { throw gui::Error(what); }

void __throw_logic_error(const char* what) { throw gui::Error(what); }

// The message is the library's format, unformatted: formatting it would bring
// back what this file keeps out.
void __throw_out_of_range_fmt(const char* format, ...) { throw gui::Error(format); }

}  // namespace std
