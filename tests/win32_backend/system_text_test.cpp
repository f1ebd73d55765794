// Tests of the Win32 back end: the system's own text (its error descriptions)
// in the language it speaks, and text to show that is not UTF-8. The program
// runs once in each language (CMakeLists.txt); Wine takes it from LANG.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gui/backends/win32/win32_error.h"
#include "gui/backends/win32/win32_text.h"
#include "gui/core/error.h"
#include "tests/win32_backend/backend_fixture.h"

namespace {

using namespace gui;
using namespace gui::backend_test;

// `bytes` read as UTF-8, or a note of what they are when they are not UTF-8.
std::wstring FromUtf8(const std::string& bytes) {
  try {
    return win32::Widen(bytes);
  } catch (const Error&) {
    std::wstring note = L"<not UTF-8:";
    for (const char byte : bytes) {
      wchar_t hex[4];
      std::swprintf(hex, 4, L" %02X", static_cast<unsigned>(static_cast<unsigned char>(byte)));
      note += hex;
    }
    return note + L">";
  }
}

// The language the run was started in, as Wine reads it: LC_ALL, else LANG.
std::string RunLocale() {
  for (const char* name : {"LC_ALL", "LANG"}) {
    char value[64] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    if (length > 0 && length < sizeof value) return value;
  }
  return "C";
}

// Each description is the system's text, whatever its language, converted
// whole: under French or Russian settings the local code page is not UTF-8.
TEST(SystemErrorText, IsTheSystemsOwnTextInUtf8) {
  const DWORD codes[] = {ERROR_FILE_NOT_FOUND,      ERROR_ACCESS_DENIED,         ERROR_NOT_ENOUGH_MEMORY,
                         ERROR_INVALID_PARAMETER,   ERROR_INVALID_WINDOW_HANDLE, ERROR_CANNOT_FIND_WND_CLASS,
                         ERROR_CLASS_ALREADY_EXISTS};
  for (const DWORD code : codes) {
    const std::string name = "error " + std::to_string(code) + " under " + RunLocale();
    const std::wstring system = SystemErrorText(code);
    EXPECT_FALSE(system.empty()) << name + ": the system has a text for it";
    EXPECT_EQ(FromUtf8(win32::DescribeError("Could not do it", code)),
              L"Could not do it (error " + std::to_wstring(code) + L": " + system + L")")
        << name;
  }
  // A code the system has no text for: its number alone.
  constexpr DWORD kNoText = 0x20001234;  // the bit for codes of an application's own
  EXPECT_EQ(SystemErrorText(kNoText), std::wstring()) << "the system's text for a code of no one's";
  EXPECT_EQ(win32::DescribeError("Could not do it", kNoText), std::string("Could not do it (error 536875572)"));
}

// The run is in the language it was started in, or the table above would
// test English three times.
TEST(SystemErrorText, IsInTheLanguageOfTheRun) {
  struct Case {
    const char* locale_prefix;
    WORD language;
    const wchar_t* access_denied;
  };
  const Case cases[] = {
      {"C", LANG_ENGLISH, L"Access denied"},
      {"POSIX", LANG_ENGLISH, L"Access denied"},
      {"en", LANG_ENGLISH, L"Access denied"},
      {"fr", LANG_FRENCH, L"Acc\u00E8s refus\u00E9"},  // "Accès refusé"
      // "Доступ запрещён"
      {"ru", LANG_RUSSIAN, L"\u0414\u043E\u0441\u0442\u0443\u043F \u0437\u0430\u043F\u0440\u0435\u0449\u0451\u043D"},
  };
  const std::string locale = RunLocale();
  const Case* run = nullptr;
  for (const Case& c : cases) {
    if (locale.rfind(c.locale_prefix, 0) == 0) run = &c;
  }
  if (run == nullptr) GTEST_SKIP() << "no texts known for the locale " + locale;
  EXPECT_EQ(PRIMARYLANGID(GetUserDefaultUILanguage()), run->language)
      << "Wine does not speak the language of " + locale + ": is that locale generated (scripts/setup.sh)?";
  EXPECT_EQ(FromUtf8(win32::DescribeError("Could not open it", ERROR_ACCESS_DENIED)),
            std::wstring(L"Could not open it (error 5: ") + run->access_denied + L")")
      << locale;
}

// Text only shown to the person shows even where it is not UTF-8: what is
// not shows as U+FFFD, and the rest as it is.
TEST(DisplayText, ShowsWhatIsNotUtf8AsReplacementCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::wstring shown;
  };
  const Case cases[] = {
      {"empty", "", L""},
      {"UTF-8 as it is", "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80", L"gr\u00FC\u00DF \u20AC \xD83D\xDE00"},
      {"a Latin-1 byte", "caf\xE9", L"caf\uFFFD"},
      {"French in its local code page", "Acc\xE8s refus\xE9", L"Acc\uFFFDs refus\uFFFD"},
      {"a sequence cut short at the end", "gr\xC3", L"gr\uFFFD"},
      {"a sequence cut short inside",
       "a\xF0\x9F\x98"
       "b",
       L"a\uFFFDb"},
      {"a byte UTF-8 never has", "\xFF", L"\uFFFD"},
      {"an overlong slash", "\xC0\xAF", L"\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(win32::WidenForDisplay(c.text), c.shown) << c.name;
}

TEST(DisplayText, TheSystemsTextIsReadAsUtf16) {
  struct Case {
    const char* name;
    std::wstring text;
    std::string utf8;
  };
  const Case cases[] = {
      {"empty", L"", ""},
      {"French", L"Acc\u00E8s refus\u00E9", "Acc\xC3\xA8s refus\xC3\xA9"},
      {"Russian", L"\u0414\u043E", "\xD0\x94\xD0\xBE"},
      {"a surrogate pair", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"a lone high surrogate",
       L"a\xD800"
       L"b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a lone low surrogate at the end", L"a\xDC00", "a\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(win32::Narrow(c.text), c.utf8) << c.name;
}

}  // namespace
