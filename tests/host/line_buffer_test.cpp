// The log's line store: lines read back intact across block boundaries,
// whatever their length, and past the first chunk of line starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/core/controls.h"
#include "gui/core/error.h"
#include "gui/core/strings.h"

namespace {

void Append(gui::LineBuffer& buffer, const std::string& line) {
  buffer.Reserve(line);
  buffer.Commit(line);
}

TEST(LineBuffer, ReadsBackEveryLineAcrossBlocks) {
  // Lengths chosen to end blocks exactly, to straddle them, and to exceed one.
  const std::size_t kBlock = 1 << 20;
  const std::vector<std::size_t> lengths = {0, 1,          kBlock - 1,     1, 0, 0, kBlock, 3 * kBlock + 7, 0,
                                            5, kBlock / 2, kBlock / 2 + 1, 0};
  gui::LineBuffer buffer;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    expected.push_back(std::string(lengths[i], static_cast<char>('a' + i)));
    Append(buffer, expected.back());
  }
  ASSERT_EQ(buffer.Count(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(buffer.Line(i), expected[i]) << "line " << i << " of length " << lengths[i];
  }
  EXPECT_THROW(buffer.Line(expected.size()), gui::Error);
}

// Line starts are kept in chunks of 65,536; a few lines past the first chunk
// read back each from its own start.
TEST(LineBuffer, ReadsBackEveryLinePastTheFirstChunkOfLineStarts) {
  const std::size_t kLines = (std::size_t{1} << 16) + 3;
  gui::LineBuffer buffer;
  for (std::size_t i = 0; i < kLines; ++i) Append(buffer, std::to_string(i));
  ASSERT_EQ(buffer.Count(), kLines);
  for (std::size_t i = 0; i < kLines; ++i) ASSERT_EQ(buffer.Line(i), std::to_string(i)) << "line " << i;
}

TEST(LineBuffer, AReservationWithoutCommitLeavesTheLinesAsTheyWere) {
  gui::LineBuffer buffer;
  Append(buffer, "first");
  buffer.Reserve(std::string(2 << 20, 'x'));  // as when the control then refuses the line
  Append(buffer, "second");
  ASSERT_EQ(buffer.Count(), 2u);
  EXPECT_EQ(buffer.Line(0), "first");
  EXPECT_EQ(buffer.Line(1), "second");
}

// A line read past the end names the log it was read from.
TEST(MemoLines, ALineReadPastTheEndNamesTheMemo) {
  gui::TMemo memo;
  memo.SetName("mLogger");
  memo.Lines().Add("one");
  std::string message;
  try {
    (void)memo.Lines()[1];
  } catch (const gui::Error& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "mLogger: no line 1 of 1");
}

}  // namespace
