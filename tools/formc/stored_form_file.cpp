#include "tools/formc/stored_form_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "gui/core/stream/stream_error.h"
#include "gui/core/stream/stream_reader.h"
#include "tools/formc/files.h"
#include "tools/formc/text.h"

namespace formc {
namespace {

constexpr std::string_view kSignature = "TPF0";

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// "byte N: fault", N counted from the start of the file.
std::string FaultAt(const gui::stream::StreamError& e, std::size_t form_offset) {
  return "byte " + std::to_string(form_offset + e.offset()) + ": " + Escaped(e.fault());
}

}  // namespace

FoundForm FindStoredForm(std::span<const std::uint8_t> file, const std::string& name) {
  const std::string file_name = Escaped(name);
  if (StartsWith(file, kSignature)) {
    try {
      gui::stream::StoredForm form = gui::stream::ReadStoredForm(file);
      if (form.size != file.size()) {
        throw gui::stream::StreamError(
            form.size, std::to_string(file.size() - form.size) + " bytes follow the end of the root object");
      }
      return {std::move(form.root), 0, form.size};
    } catch (const gui::stream::StreamError& e) {
      throw InputError(file_name + ": a broken stored form, " + FaultAt(e, 0));
    }
  }
  if (!StartsWith(file, "MZ")) {
    throw InputError(file_name + ": " + (file.empty() ? "an empty file" : "not a stored form") +
                     ": a stored form starts with \"TPF0\", a program file with \"MZ\"");
  }
  // The first signature that starts a whole stored form; the program's own
  // code may hold the four letters elsewhere.
  std::string first_fault;
  for (auto at = file.begin(); (at = std::search(at, file.end(), kSignature.begin(), kSignature.end())) != file.end();
       ++at) {
    const auto offset = static_cast<std::size_t>(at - file.begin());
    try {
      gui::stream::StoredForm form = gui::stream::ReadStoredForm(file.subspan(offset));
      return {std::move(form.root), offset, form.size};
    } catch (const gui::stream::StreamError& e) {
      if (first_fault.empty())
        first_fault = " (the \"TPF0\" at byte " + std::to_string(offset) + " starts none: " + FaultAt(e, offset) + ")";
    }
  }
  throw InputError(file_name + ": the program file carries no stored form" +
                   (first_fault.empty() ? std::string(": no \"TPF0\" signature in it") : first_fault));
}

}  // namespace formc
