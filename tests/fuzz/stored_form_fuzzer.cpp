// Any bytes as the main window's stored form: the loader either builds the
// window or reports a StreamError; whatever the reader accepts writes back
// byte for byte, and dumps to text that compiles back to the same bytes.
// The same bytes as a file for `formc dump`: a stored form is found or an
// InputError says why not. Anything else (another exception, a crash, a
// sanitizer report) is a bug.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/unit1/unit1.h"
#include "gui/backends/headless/headless_backend.h"
#include "gui/core/form_loader.h"
#include "gui/core/stream/stream_error.h"
#include "gui/core/stream/stream_reader.h"
#include "gui/core/stream/stream_writer.h"
#include "tools/formc/files.h"
#include "tools/formc/form_parser.h"
#include "tools/formc/form_printer.h"
#include "tools/formc/stored_form_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  // Whatever the reader accepts, the writer puts back byte for byte.
  try {
    const gui::stream::StoredObject tree = gui::stream::ReadStream(bytes);
    const std::vector<std::uint8_t> same(bytes.begin(), bytes.end());
    if (gui::stream::WriteStream(tree) != same) __builtin_trap();
    // A ParseError here escapes and is reported: the dump must always compile.
    const std::string text = formc::PrintForm(tree);
    if (gui::stream::WriteStream(formc::ParseForm(text, "dump.form", "/nonexistent")) != same) __builtin_trap();
  } catch (const gui::stream::StreamError&) {
  }
  try {
    formc::FindStoredForm(bytes, "fuzz.bin");
  } catch (const formc::InputError&) {
  }

  // A window that loads is shown to the in-memory back end, which reads every
  // value the loader set; the form goes before the back end.
  gui::headless::Screen screen;
  const auto backend = gui::headless::MakeBackendFactory(screen)();
  TFormMain form;
  try {
    gui::LoadForm(form, bytes);
  } catch (const gui::stream::StreamError&) {
    return 0;
  }
  form.CreateWindowAndControls(*backend);
  return 0;
}
