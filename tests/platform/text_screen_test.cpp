#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/replay/headless.h"
#include "platform/machine/text_screen.h"

namespace {

std::vector<std::string> DumpLines() {
  std::vector<std::string> lines;
  std::istringstream in(TextScreenDump());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TextScreen, AFrameOfBoxBytesAndTexts) {
  ASSERT_EQ(StartHeadless("").Why(), "");
  TextMode();
  TextColor(3);
  TextBackground(1);
  GotoXY(2, 1);
  WriteText("\xc9\xcd\xcd\xbb");
  GotoXY(2, 2);
  WriteText("\xba");
  GotoXY(5, 2);
  WriteText("\xba");
  GotoXY(2, 3);
  WriteText("\xc8\xcd\xcd\xbc   ");  // trailing blanks are not dumped
  TextColor(14);
  GotoXY(3, 2);
  WriteText("P\x8e");
  GotoXY(1, 18);
  TextBackground(0);
  TextColor(15);

  const auto lines = DumpLines();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], " ╔══╗");
  EXPECT_EQ(lines[1], " ║PÄ║");
  EXPECT_EQ(lines[2], " ╚══╝");
  for (std::size_t row = 3; row < 25; ++row) EXPECT_EQ(lines[row], "") << row;
}

TEST(TextScreen, TheCursorWrapsAndStaysOnTheScreen) {
  ASSERT_EQ(StartHeadless("").Why(), "");
  TextMode();
  GotoXY(79, 1);
  WriteText("abc");  // the 80th column, then on to the next line
  GotoXY(0, 5);      // off the screen: the cursor stays
  WriteText("d");
  GotoXY(81, 1);
  WriteText("\r\ne");
  auto lines = DumpLines();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], std::string(78, ' ') + "ab");
  EXPECT_EQ(lines[1], "cd");
  EXPECT_EQ(lines[2], "e");

  GotoXY(1, 25);
  WriteText("last\nnext");  // the bottom line moves the screen up
  lines = DumpLines();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "cd");
  EXPECT_EQ(lines[23], "last");
  EXPECT_EQ(lines[24], "next");

  // TextMode clears, and so does a fresh run.
  TextMode();
  EXPECT_EQ(TextScreenDump(), std::string(25, '\n'));
  WriteText("x");
  ASSERT_EQ(StartHeadless("").Why(), "");
  EXPECT_EQ(TextScreenDump(), std::string(25, '\n'));
}

}  // namespace
