#pragma once
// TStrings: a list of lines; the memo's Lines is one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

class TStrings {
 public:
  virtual ~TStrings() = default;
  // Appends `line` as the new last line and returns its index.
  virtual std::size_t Add(std::string_view line) = 0;
  virtual std::size_t Count() const = 0;
  // The line at `index`; throws Error past the end. The view
  // stays valid until the list changes.
  virtual std::string_view operator[](std::size_t index) const = 0;
};

// What separates lines in a native multi-line control's text.
inline constexpr std::string_view kLineBreak = "\r\n";

// The lines as one text, as a native multi-line control holds them: joined
// by kLineBreak, none after the last.
std::string JoinLines(const TStrings& lines);

// Lines kept end to end in blocks of a fixed size that never move, so that
// an append costs the same however many lines there are (nothing is copied
// as the log grows) and memory stays close to the text held.
class LineBuffer {
 public:
  LineBuffer();
  ~LineBuffer();
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  std::size_t Count() const { return count_; }
  // Past the end, the Error names `owner`, whose lines these are.
  std::string_view Line(std::size_t index, std::string_view owner = "lines") const;
  // Makes room for one more line, so that Commit cannot fail.
  void Reserve(std::string_view line);
  // Appends a line for which Reserve was called.
  void Commit(std::string_view line) noexcept;

 private:
  struct Block;
  struct Place {
    std::uint32_t block;
    std::uint32_t offset;
  };
  Place At(std::size_t index) const;

  std::vector<Block> blocks_;
  // Where each line starts, in chunks of fixed size that never move either.
  std::vector<std::unique_ptr<Place[]>> places_;
  std::size_t count_ = 0;
};

}  // namespace gui
