#include "gui/core/strings.h"

#include <algorithm>
#include <stdexcept>

namespace gui {

std::string_view LineBuffer::Line(std::size_t index) const {
  if (index >= starts_.size()) {
    throw std::out_of_range("line " + std::to_string(index) + " of " + std::to_string(starts_.size()));
  }
  const std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] : text_.size();
  return std::string_view(text_).substr(starts_[index], end - starts_[index]);
}

void LineBuffer::Reserve(std::string_view line) {
  // Geometric growth keeps appends amortised constant.
  if (text_.capacity() - text_.size() < line.size()) text_.reserve(std::max(text_.size() + line.size(), 2 * text_.capacity()));
  if (starts_.size() == starts_.capacity()) starts_.reserve(std::max<std::size_t>(16, 2 * starts_.capacity()));
}

void LineBuffer::Commit(std::string_view line) noexcept {
  starts_.push_back(text_.size());
  text_.append(line);
}

std::size_t LineBuffer::CapacityBytes() const {
  return text_.capacity() + starts_.capacity() * sizeof(std::size_t);
}

}  // namespace gui
