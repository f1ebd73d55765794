/*
 * Joins a TStrings into one text and implements LineBuffer's storage. Lines are copied end to end
 * into heap blocks of at least 1 MiB, and each line's block and start offset are kept in chunks of
 * 65536 Place entries; neither block bytes nor chunks move once made. Appending takes two steps:
 * Reserve, which may allocate and throw, then Commit, which cannot fail and records the place and
 * copies the line. A line's length is never stored: Line takes it from the next line's start or
 * from its block's used size.
 */
#include "gui/core/strings.h"
#include "gui/core/error.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace gui {

namespace {
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr std::size_t kPlacesPerChunk = std::size_t{1} << 16;
}  // namespace

std::string JoinLines(const TStrings& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.Count(); ++i) {
    // The separator goes only between lines: ["a", "b"] gives "a\r\nb", and an empty list gives an
    // empty string.
    if (i > 0) text += kLineBreak;
    text += lines[i];
  }
  return text;
}

// A line longer than a block gets a block of its own size.
struct LineBuffer::Block {
  std::unique_ptr<char[]> bytes;
  std::size_t used = 0;
  std::size_t capacity = 0;
};

LineBuffer::LineBuffer() = default;
LineBuffer::~LineBuffer() = default;

LineBuffer::Place LineBuffer::At(std::size_t index) const {
  return places_[index / kPlacesPerChunk][index % kPlacesPerChunk];
}

std::string_view LineBuffer::Line(std::size_t index, std::string_view owner) const {
  if (index >= count_) {
    throw Error(std::string(owner) + ": no line " + std::to_string(index) + " of " + std::to_string(count_));
  }
  const Place place = At(index);
  const Block& block = blocks_[place.block];
  std::size_t end = block.used;
  // The next line's start ends this one only when both share a block; the last line of a block
  // ends at the block's used size, because Reserve never adds lines to an earlier block.
  if (index + 1 < count_) {
    const Place next = At(index + 1);
    if (next.block == place.block) end = next.offset;
  }
  return {block.bytes.get() + place.offset, end - place.offset};
}

void LineBuffer::Reserve(std::string_view line) {
  // A new chunk is added only when every slot of the existing ones is filled, so Commit always
  // finds its slot.
  if (count_ == places_.size() * kPlacesPerChunk) {
    if (places_.size() == places_.capacity()) places_.reserve(std::max<std::size_t>(8, 2 * places_.capacity()));
    places_.push_back(std::make_unique_for_overwrite<Place[]>(kPlacesPerChunk));
  }
  // The current block is reused only when the whole line fits and its used size still fits the
  // 32-bit offset that Commit stores.
  if (!blocks_.empty() && blocks_.back().capacity - blocks_.back().used >= line.size() &&
      blocks_.back().used <= std::numeric_limits<std::uint32_t>::max()) {
    return;
  }
  // Block indices are also stored in 32 bits.
  if (blocks_.size() >= std::numeric_limits<std::uint32_t>::max()) throw Error("lines: full");
  // A line larger than a block gets a block of exactly its own size, which that line then fills.
  const std::size_t capacity = std::max(kBlockSize, line.size());
  if (blocks_.size() == blocks_.capacity()) blocks_.reserve(std::max<std::size_t>(8, 2 * blocks_.capacity()));
  blocks_.push_back({std::make_unique_for_overwrite<char[]>(capacity), 0, capacity});
}

void LineBuffer::Commit(std::string_view line) noexcept {
  Block& block = blocks_.back();
  places_[count_ / kPlacesPerChunk][count_ % kPlacesPerChunk] = {static_cast<std::uint32_t>(blocks_.size() - 1),
                                                                 static_cast<std::uint32_t>(block.used)};
  ++count_;
  // memcpy is skipped for an empty line, whose data pointer may be null; such a line takes no
  // bytes and gets length 0 from the next line's start.
  if (!line.empty()) std::memcpy(block.bytes.get() + block.used, line.data(), line.size());
  block.used += line.size();
}

}  // namespace gui
