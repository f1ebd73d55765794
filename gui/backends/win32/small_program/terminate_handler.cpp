// A Win64 program's terminate handler. No exception ever reaches it (the
// application catches every failure at its edge), and the C++ library's
// default one brings a 45 KB name demangler into the program file to print
// the type of an exception that never comes.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
