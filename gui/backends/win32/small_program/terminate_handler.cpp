// A Win64 program's terminate handler. No exception ever reaches it (the
// application catches every failure at its edge), and the C++ library's
// default one brings a 45 KB name demangler into the program file to print
// the type of an exception that never comes.
#include <cstdlib>

namespace __gnu_cxx {
// The library's own name for it, which this definition replaces.
void __verbose_terminate_handler() { std::abort(); }  // NOLINT(bugprone-reserved-identifier)
}  // namespace __gnu_cxx
