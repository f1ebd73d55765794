#include "tools/formc/stored_form_file.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "gui/core/stream/little_endian.h"
#include "gui/core/stream/stream_error.h"
#include "gui/core/stream/stream_reader.h"
#include "tools/formc/files.h"
#include "tools/formc/form_section.h"
#include "tools/formc/text.h"

namespace formc {
namespace {

using gui::stream::ReadU16;
using gui::stream::ReadU32;

constexpr std::string_view kSignature = "TPF0";

// The PE layout (Microsoft's "PE Format"): the DOS header's pointer to the
// PE header, which is "PE\0\0", a COFF header, an optional header and the
// section table.
constexpr std::size_t kPeHeaderPointer = 0x3C;
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// "byte N: fault", N counted from the start of the file.
std::string FaultAt(const gui::stream::StreamError& e, std::size_t form_offset) {
  return "byte " + std::to_string(form_offset + e.offset()) + ": " + Escaped(e.fault());
}

// A stored form that must take exactly `file`'s bytes from `offset` on.
FoundForm ReadWholeForm(std::span<const std::uint8_t> file, std::size_t offset, std::size_t size,
                        const std::string& fault_prefix) {
  try {
    gui::stream::StoredForm form = gui::stream::ReadStoredForm(file.subspan(offset, size));
    if (form.size != size) {
      throw gui::stream::StreamError(form.size,
                                     std::to_string(size - form.size) + " bytes follow the end of the root object");
    }
    return {std::move(form.root), offset, form.size};
  } catch (const gui::stream::StreamError& e) {
    throw InputError(fault_prefix + FaultAt(e, offset));
  }
}

// A record of the form section: the name it is registered under, and where
// its stream is in the file.
struct Record {
  std::string_view name;  // in the file's bytes
  std::size_t stream_at;
  std::size_t stream_size;
};

// What the form section holds, as far as choosing one form goes: how many
// records, the first few names, and the record chosen.
struct Records {
  static constexpr std::size_t kNamed = 20;
  std::size_t count = 0;
  std::vector<std::string_view> first_names;
  std::optional<Record> chosen;
};

class ProgramFile {
 public:
  ProgramFile(std::span<const std::uint8_t> file, const std::string& name) : file_(file), name_(name) {}

  // The form registered as `form_name`, or the only one when it is empty.
  FoundForm Find(const std::string& form_name) {
    const Records records = Read(form_name);
    if (records.count == 0) Fail("its section " + Quoted(kFormSection) + " holds no stored form");
    if (!records.chosen) Fail("it carries no stored form named " + Quoted(form_name) + Carried(records));
    if (form_name.empty() && records.count > 1) Fail(Carried(records).substr(2) + "; choose one with --form NAME");
    const Record& chosen = *records.chosen;
    return ReadWholeForm(file_, chosen.stream_at, chosen.stream_size,
                         name_ + ": the stored form " + Quoted(chosen.name) + " is broken, ");
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { throw InputError(name_ + ": " + what); }

  // "it ends at byte N, inside WHAT at byte AT" unless `size` bytes at `at` are there.
  void Need(std::size_t at, std::size_t size, const std::string& what) const {
    if (at > file_.size() || size > file_.size() - at) {
      Fail("a cut program file: it ends at byte " + std::to_string(file_.size()) + ", inside " + what + " at byte " +
           std::to_string(at) + " (" + std::to_string(size) + " bytes)");
    }
  }

  // "; it carries 2: 'A', 'B'", the first names of many only.
  static std::string Carried(const Records& records) {
    std::string text = "; it carries " + std::to_string(records.count) + ":";
    for (std::size_t i = 0; i < records.first_names.size(); ++i) {
      text += i == 0 ? " " : ", ";
      text += Quoted(records.first_names[i]);
    }
    if (records.count > records.first_names.size()) {
      text += " and " + std::to_string(records.count - records.first_names.size()) + " more";
    }
    return text;
  }

  // Where the form section's bytes are: its offset and size in the file.
  std::pair<std::size_t, std::size_t> FormSection() const {
    Need(0, kPeHeaderPointer + 4, "the DOS header");
    const std::size_t pe = ReadU32(file_, kPeHeaderPointer);
    Need(pe, 4 + kCoffHeaderSize, "the PE header");
    if (!StartsWith(file_.subspan(pe), std::string_view("PE\0\0", 4))) {
      Fail("not a program file: no \"PE\" signature at byte " + std::to_string(pe) +
           ", where its DOS header points; a stored form starts with \"TPF0\"");
    }
    const std::size_t sections = ReadU16(file_, pe + 6);
    const std::size_t table = pe + 4 + kCoffHeaderSize + ReadU16(file_, pe + 4 + 16);
    Need(table, sections * kSectionHeaderSize, "the section table of " + std::to_string(sections) + " sections");
    char wanted[8] = {};
    std::memcpy(wanted, kFormSection.data(), kFormSection.size());
    std::size_t found = 0;
    std::pair<std::size_t, std::size_t> place;
    for (std::size_t i = 0; i < sections; ++i) {
      const std::size_t header = table + i * kSectionHeaderSize;
      if (std::memcmp(file_.data() + header, wanted, sizeof wanted) != 0) continue;
      if (++found > 1) Fail("two sections are named " + Quoted(kFormSection) + ", at byte " + std::to_string(header));
      const std::size_t virtual_size = ReadU32(file_, header + 8);
      const std::size_t raw_size = ReadU32(file_, header + 16);
      const std::size_t raw_at = ReadU32(file_, header + 20);
      // The file rounds a section up; its own size is the virtual one.
      const std::size_t size = virtual_size == 0 ? raw_size : std::min(virtual_size, raw_size);
      Need(raw_at, size,
           "the section " + Quoted(kFormSection) + " its header at byte " + std::to_string(header) + " places");
      place = {raw_at, size};
    }
    if (found == 0) {
      Fail("the program file carries no stored form: none of its " + std::to_string(sections) + " sections is named " +
           Quoted(kFormSection));
    }
    return place;
  }

  // Each record read in turn, in constant memory: a hostile section of
  // many records costs time in proportion to its size, no more.
  Records Read(const std::string& form_name) const {
    const auto [start, size] = FormSection();
    const std::span<const std::uint8_t> section = file_.subspan(start, size);
    Records records;
    std::size_t at = 0;
    while (true) {
      // The zero bytes before a record, or after the last one.
      while (at < section.size() && section[at] == 0) ++at;
      if (at == section.size()) return records;
      const std::size_t offset = start + at;
      if (at % kRecordAlignment != 0 || !StartsWith(section.subspan(at), kRecordSignature)) {
        Fail("no record of a stored form at byte " + std::to_string(offset) + ", in the section " +
             Quoted(kFormSection) + ", where one must start (with \"FORM\")");
      }
      if (section.size() - at < kRecordHeaderSize) {
        Fail("the section " + Quoted(kFormSection) + " ends inside the record at byte " + std::to_string(offset));
      }
      const std::size_t name_size = ReadU32(section, at + 4);
      const std::size_t stream_size = ReadU32(section, at + 8);
      const std::size_t rest = section.size() - at - kRecordHeaderSize;
      if (name_size > rest || stream_size > rest - name_size) {
        Fail("the record at byte " + std::to_string(offset) + " (a name of " + std::to_string(name_size) +
             " bytes, a stored form of " + std::to_string(stream_size) + ") runs past the end of the section " +
             Quoted(kFormSection) + " at byte " + std::to_string(start + section.size()));
      }
      const Record record{
          std::string_view(reinterpret_cast<const char*>(section.data() + at + kRecordHeaderSize), name_size),
          offset + kRecordHeaderSize + name_size, stream_size};
      ++records.count;
      if (records.first_names.size() < Records::kNamed) records.first_names.push_back(record.name);
      // The program registers each form under its name, and loads the
      // first of a name: which that is, the file does not say.
      if (!form_name.empty() && record.name == form_name && records.chosen) {
        Fail("the stored form " + Quoted(record.name) + " is there twice, the second at byte " +
             std::to_string(offset));
      }
      if (!records.chosen && (form_name.empty() || record.name == form_name)) records.chosen = record;
      at += kRecordHeaderSize + name_size + stream_size;
    }
  }

  std::span<const std::uint8_t> file_;
  const std::string& name_;
};

}  // namespace

FoundForm FindStoredForm(std::span<const std::uint8_t> file, const std::string& name, const std::string& form_name) {
  const std::string file_name = Escaped(name);
  if (StartsWith(file, kSignature)) {
    if (!form_name.empty()) {
      throw InputError(file_name + ": a stored form, not a program file: it holds one form, chosen without --form");
    }
    return ReadWholeForm(file, 0, file.size(), file_name + ": a broken stored form, ");
  }
  if (!StartsWith(file, "MZ")) {
    throw InputError(file_name + ": " + (file.empty() ? "an empty file" : "not a stored form") +
                     ": a stored form starts with \"TPF0\", a program file with \"MZ\"");
  }
  return ProgramFile(file, file_name).Find(form_name);
}

}  // namespace formc
