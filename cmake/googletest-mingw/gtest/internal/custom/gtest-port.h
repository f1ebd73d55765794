#pragma once
// GoogleTest's own place for a port's settings, taken by the Win64 test
// build in place of the empty one it ships. Its Notification, which starts
// the threads of GoogleTest's own thread tests, is built on std::mutex, which
// the win32 thread model of gcc 12 lacks; this one waits on a flag instead.
// The project's tests start no threads.

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { notified_.store(true, std::memory_order_release); }
  void WaitForNotification() {
    while (!notified_.load(std::memory_order_acquire)) {
    }
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace testing::internal
