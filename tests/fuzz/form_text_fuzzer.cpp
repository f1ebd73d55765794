// Any text as a form description: the compiler either gives a tree that
// writes to a stream and reads back the same, and prints as text that
// compiles to the same tree, or reports a ParseError (or the writer an
// invalid_argument). Anything else is a bug.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "gui/core/stream/stream_reader.h"
#include "gui/core/stream/stream_writer.h"
#include "tools/formc/form_parser.h"
#include "tools/formc/form_printer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Beside the program's own description, so that its bitmap is found.
  static const std::filesystem::path base_dir = FORM_DIR;
  try {
    const gui::stream::StoredObject root = formc::ParseForm(text, "fuzz.form", base_dir);
    const auto stream = gui::stream::WriteStream(root);
    if (!(gui::stream::ReadStream(stream) == root)) __builtin_trap();
    // The printed text names no file, so a ParseError from it escapes and is reported.
    const std::string printed = formc::PrintForm(root);
    const gui::stream::StoredObject again = [&] {
      try {
        return formc::ParseForm(printed, "printed.form", "/nonexistent");
      } catch (const formc::ParseError&) {
        __builtin_trap();
      }
    }();
    if (!(again == root)) __builtin_trap();
  } catch (const formc::ParseError&) {
  } catch (const gui::Error&) {
  }
  return 0;
}
