// The checksum trailer of the high-score table and the save files.
#include <gtest/gtest.h>

#include "results/high_scores.h"
#include "results_files.h"
#include "support/test_support.h"

namespace {

TEST(Checksum, AppendWritesTheByteSumWithNoLineEnd) {
  FreshGame();
  TempGameDir dir;
  dir.Write("t.dat", "A\r\nB\r\n");
  // The sum covers the line ends too, and is added as decimal text straight after the last one.
  AppendChecksum("t.dat");
  EXPECT_EQ(dir.Read("t.dat"), "A\r\nB\r\n177");  // 65 + 13 + 10 + 66 + 13 + 10
  EXPECT_TRUE(ChecksumValid("t.dat"));
}

TEST(Checksum, WholeWriteHasTheBytesAndTheirTrailer) {
  FreshGame();
  TempGameDir dir;
  WriteWithChecksum("t.dat", "12\r\n-3\r\n");
  EXPECT_EQ(dir.Read("t.dat"), WithTrailer("12\r\n-3\r\n"));
  EXPECT_TRUE(ChecksumValid("t.dat"));
}

TEST(Checksum, Validity) {
  const std::string body = "Mato-Matti\r\n999\r\nKiemura-Kaisa\r\n999\r\n";
  const std::string good = WithTrailer(body);
  std::string changed = good;
  // Turns "Mato" into "Mauo", which raises the sum by one, enough to no longer match the trailer.
  changed[2] = 'u';  // one byte of a name
  std::string changedScore = good;
  // The first name and its CR LF take 12 bytes, so index 12 is the first digit of the first score.
  changedScore[12] = '8';  // 999 -> 899
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  };
  // The trailer is the text after the last summed line. A line end after it and blanks before it
  // are allowed, but it must be a number equal to the sum.
  const std::vector<Case> cases{
      {"unchanged", good, true},
      {"trailer followed by a line end", good + "\r\n", true},
      {"one name byte changed", changed, false},
      {"one score digit changed", changedScore, false},
      {"trailer changed", body + "1", false},
      {"no trailer", body, false},
      {"empty file", "", false},
      {"trailer that is not a number", body + "x12", false},
      {"trailer with leading blanks", body + "  " + std::to_string(std::stoi(good.substr(body.size()))), true},
      // Nothing after a Ctrl-Z counts: neither the bytes nor a trailer there.
      {"Ctrl-Z after the trailer", good + "\x1A" + "garbage\r\n77", true},
      {"Ctrl-Z before the trailer", body + "\x1A" + good.substr(body.size()), false},
  };
  for (const auto& c : cases) {
    FreshGame();
    TempGameDir dir;
    dir.Write("t.dat", c.bytes);
    EXPECT_EQ(ChecksumValid("t.dat"), c.valid) << c.what;
  }
}

TEST(Checksum, AppendStopsSummingAtCtrlZ) {
  FreshGame();
  TempGameDir dir;
  // The literal is split because B is a hexadecimal digit and would become part of the escape.
  // Only "A\r\n" is summed, 65 + 13 + 10 = 88, yet the trailer goes at the very end of the file.
  dir.Write("t.dat", "A\r\n\x1A" "B");
  AppendChecksum("t.dat");
  EXPECT_EQ(dir.Read("t.dat"), "A\r\n\x1A" "B88");
}

}  // namespace
