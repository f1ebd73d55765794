// The log's line store holds little more than its text: the text in whole
// blocks of 1 MiB, and 8 bytes for each line's start in chunks of 65,536.
// Counted from outside the library by this program's own allocation
// functions; a program of its own, so that the other host tests keep the
// sanitizers' and valgrind's own checks of new and delete.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "gui/core/strings.h"
#include "tests/support/heap_count.h"

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;
constexpr std::size_t kLineStartsPerChunk = std::size_t{1} << 16;
constexpr std::size_t kLineStartBytes = 8;
// The allocator's rounding and the buffer's own small lists.
constexpr std::size_t kSlack = 64 << 10;

TEST(LineBufferMemory, HoldsWholeBlocksForTheTextAndOneChunkPer65536Lines) {
  struct Lines {
    std::size_t count;
    std::size_t length;
  };
  struct Case {
    const char* name;
    std::vector<Lines> lines;  // appended in this order
    std::size_t blocks;
  };
  const Case cases[] = {
      {"two lines that fill a block exactly", {{2, kBlock / 2}}, 1},
      {"a line of a whole block, then empty lines", {{1, kBlock}, {3, 0}}, 1},
      {"one-byte lines that fill a block exactly", {{kBlock, 1}}, 1},
      {"one-byte lines, one past a full block", {{kBlock + 1, 1}}, 2},
      {"empty lines, one past a chunk of line starts", {{kLineStartsPerChunk + 1, 0}}, 1},
  };
  const std::string text(kBlock, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t count = 0;
    for (const Lines& lines : c.lines) count += lines.count;
    const std::size_t before = heap_count::BytesInUse();
    std::size_t held = 0;
    {
      gui::LineBuffer buffer;
      for (const Lines& lines : c.lines) {
        const std::string_view line = std::string_view(text).substr(0, lines.length);
        for (std::size_t i = 0; i < lines.count; ++i) {
          buffer.Reserve(line);
          buffer.Commit(line);
        }
      }
      held = heap_count::BytesInUse() - before;
      ASSERT_EQ(buffer.Count(), count);
    }
    const std::size_t chunks = (count + kLineStartsPerChunk - 1) / kLineStartsPerChunk;
    const std::size_t expected = c.blocks * kBlock + chunks * kLineStartsPerChunk * kLineStartBytes;
    EXPECT_GE(held, expected);
    EXPECT_LE(held, expected + kSlack);
  }
}

}  // namespace
