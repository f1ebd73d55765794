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
// How many times the file's bytes the false starts in a program file may take
// to read, all together, before the search stops.
constexpr std::size_t kSearchBudget = 4;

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
  // code may hold the four letters elsewhere. Each false start is read as
  // far as it goes, which a hostile file can make the rest of the file: the
  // reading all false starts take together is bounded, so that the search
  // stays linear in the file.
  const std::size_t budget = kSearchBudget * file.size();
  std::size_t spent = 0;
  std::size_t false_starts = 0;
  std::string first_fault;
  for (auto at = file.begin(); (at = std::search(at, file.end(), kSignature.begin(), kSignature.end())) != file.end();
       ++at) {
    const auto offset = static_cast<std::size_t>(at - file.begin());
    if (spent > budget) {
      std::string message = file_name;
      message += ": the search for a stored form stopped at the \"TPF0\" at byte ";
      message += std::to_string(offset);
      message += ": the ";
      message += std::to_string(false_starts);
      message += " before it that start none took ";
      message += std::to_string(kSearchBudget);
      message += " times the file's bytes to read";
      message += first_fault;
      throw InputError(message);
    }
    try {
      gui::stream::StoredForm form = gui::stream::ReadStoredForm(file.subspan(offset));
      return {std::move(form.root), offset, form.size};
    } catch (const gui::stream::StreamError& e) {
      // As far as it read, the signature included, so that each costs something.
      spent += e.offset() + 1;
      ++false_starts;
      if (first_fault.empty())
        first_fault = " (the \"TPF0\" at byte " + std::to_string(offset) + " starts none: " + FaultAt(e, offset) + ")";
    }
  }
  throw InputError(file_name + ": the program file carries no stored form" +
                   (first_fault.empty() ? std::string(": no \"TPF0\" signature in it") : first_fault));
}

}  // namespace formc
