#pragma once
// TStrings: a list of lines; the memo's Lines is one.

#include <cstddef>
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
  // The line at `index`; throws std::out_of_range past the end. The view
  // stays valid until the list changes.
  virtual std::string_view operator[](std::size_t index) const = 0;
};

// Lines kept end to end in one buffer, so that appending costs the same
// however many lines there are and memory stays close to the text held.
class LineBuffer {
 public:
  std::size_t Count() const { return starts_.size(); }
  std::string_view Line(std::size_t index) const;
  std::size_t TextSize() const { return text_.size(); }
  // Reserves room for one more line, so that Commit cannot fail.
  void Reserve(std::string_view line);
  // Appends a line for which Reserve was called.
  void Commit(std::string_view line) noexcept;
  // Memory held, for measurements.
  std::size_t CapacityBytes() const;

 private:
  std::string text_;
  std::vector<std::size_t> starts_;
};

}  // namespace gui
