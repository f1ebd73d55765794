#pragma once
// Little-endian integers, the byte order of every count and number in a
// stored form and of the pictures it carries.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gui::stream {

// The `size` bytes at `at`, lowest first. The caller checks that they are there.
inline std::uint64_t ReadLittleEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
  return value;
}

inline std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(ReadLittleEndian(bytes, at, 4));
}

inline std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(ReadLittleEndian(bytes, at, 2));
}

// Appends the low `size` bytes of `value`, lowest first.
inline void AppendLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace gui::stream
