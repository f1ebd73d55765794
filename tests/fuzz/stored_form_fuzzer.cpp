// Any bytes as the main window's stored form: the loader either builds the
// window or reports a StreamError. Anything else (another exception, a crash,
// a sanitizer report) is a bug.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gui/backends/headless/headless_backend.h"
#include "gui/core/form_loader.h"
#include "gui/core/stream/stream_error.h"
#include "gui/core/stream/stream_reader.h"
#include "gui/core/stream/stream_writer.h"
#include "unit1/unit1.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  // Whatever the reader accepts, the writer puts back byte for byte.
  try {
    const gui::stream::StoredObject tree = gui::stream::ReadStream(bytes);
    if (gui::stream::WriteStream(tree) != std::vector<std::uint8_t>(bytes.begin(), bytes.end())) __builtin_trap();
  } catch (const gui::stream::StreamError&) {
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
