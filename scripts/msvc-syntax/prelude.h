// Read before every file that scripts/test-msvc-syntax.sh checks: what lets
// mingw-w64's headers and libstdc++ stand in for the Windows SDK and
// Microsoft's C++ library under clang's MSVC mode. None of it touches the
// project's own code.
#include <_mingw.h>
// Where it sees no GCC, mingw-w64 defines __attribute__ away, which would
// hide a GNU attribute of the checked code from the check.
#undef __attribute__
// mingw-w64 spells these as __declspec after the declarator where it sees
// _MSC_VER, which only cl.exe takes there.
#undef __MINGW_NOTHROW
#define __MINGW_NOTHROW __attribute__((__nothrow__))
#undef __MINGW_ATTRIB_DEPRECATED
#define __MINGW_ATTRIB_DEPRECATED __attribute__((__deprecated__))
#undef __MINGW_ATTRIB_NORETURN
#define __MINGW_ATTRIB_NORETURN __attribute__((__noreturn__))
// GCC's own predefined macros, which libstdc++ reads and clang defines only
// for a GNU target.
#define __GCC_ATOMIC_TEST_AND_SET_TRUEVAL 1
#define __GCC_ATOMIC_POINTER_LOCK_FREE 2
// The standard headers the checked files use, read before any Windows
// header: in MSVC mode those define the annotation macros __in and __out,
// names libstdc++ uses for its own parameters.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
