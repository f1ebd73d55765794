#pragma once
// Files for the form compiler's tests: reading and writing them whole, the
// program's own form, a path as a shell word, and a folder of a test's own.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace formc_fixtures {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline std::string ReadText(const fs::path& path) {
  const Bytes bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

inline void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline const fs::path kUnitDir = fs::path(SOURCE_DIR) / "app" / "unit1";
inline const fs::path kRobotPicture = fs::path(SOURCE_DIR) / "app" / "resources" / "robot.bmp";

// `text` as one word of a shell command, whatever it holds: in single
// quotes, a single quote in it as '\''.
inline std::string ShellWord(const std::string& text) {
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

inline void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Byte by byte: GCC 12 warns, wrongly, of a vector's insert into one of a size it knows.
template <class Range>
void Append(Bytes& to, const Range& from) {
  for (const auto byte : from) to.push_back(static_cast<std::uint8_t>(byte));
}

// A record of a program file's form section, as formc's C++ lays it out:
// "FORM", the name's size, the stream's size, the name, the stream, zeros
// to a multiple of 16 bytes.
inline Bytes FormRecord(const std::string& name, const Bytes& stream) {
  Bytes record;
  Append(record, std::string("FORM"));
  Append(record, Bytes(8, 0));
  PutU32(record, 4, static_cast<std::uint32_t>(name.size()));
  PutU32(record, 8, static_cast<std::uint32_t>(stream.size()));
  Append(record, name);
  Append(record, stream);
  record.resize((record.size() + 15) / 16 * 16, 0);
  return record;
}

// A Windows program file as far as its headers go: "MZ" and the DOS
// header's pointer to "PE\0\0" (after `stub`), a COFF header without an
// optional header, the section table, then each section's bytes.
struct Section {
  std::string name;
  Bytes bytes;
};
inline Bytes ProgramFile(const std::vector<Section>& sections, const Bytes& stub = {}) {
  Bytes file;
  Append(file, std::string("MZ"));
  Append(file, Bytes(0x3E, 0));
  Append(file, stub);
  const std::size_t pe = file.size();
  PutU32(file, 0x3C, static_cast<std::uint32_t>(pe));
  Append(file, std::string("PE"));
  Append(file, Bytes(22, 0));
  file[pe + 4] = 0x64;  // x86-64
  file[pe + 5] = 0x86;
  file[pe + 6] = static_cast<std::uint8_t>(sections.size());
  std::size_t data_at = file.size() + 40 * sections.size();
  for (const Section& section : sections) {
    const std::size_t header = file.size();
    Append(file, section.name);
    Append(file, Bytes(40 - section.name.size(), 0));
    PutU32(file, header + 8, static_cast<std::uint32_t>(section.bytes.size()));
    PutU32(file, header + 16, static_cast<std::uint32_t>(section.bytes.size()));
    PutU32(file, header + 20, static_cast<std::uint32_t>(data_at));
    data_at += section.bytes.size();
  }
  for (const Section& section : sections) Append(file, section.bytes);
  return file;
}

// A folder of a test's own under the temporary folder, removed afterwards.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name)
      : path_(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace formc_fixtures
