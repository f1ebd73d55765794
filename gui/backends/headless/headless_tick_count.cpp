// The tick count on a host: a monotonic millisecond clock cut to 32 bits,
// replaceable by tests.
#include <chrono>

#include "gui/backends/headless/headless_backend.h"
#include "gui/core/tick_count.h"

namespace gui {
namespace {

std::function<std::uint32_t()>& TickSource() {
  static std::function<std::uint32_t()> source;
  return source;
}

}  // namespace

std::uint32_t GetTickCount() {
  if (TickSource()) return TickSource()();
  const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

namespace headless {

ScopedTickCount::ScopedTickCount(std::function<std::uint32_t()> source) : previous_(std::move(TickSource())) {
  TickSource() = std::move(source);
}

ScopedTickCount::~ScopedTickCount() { TickSource() = std::move(previous_); }

}  // namespace headless
}  // namespace gui
