// Screens of the results as they must look, drawn from the graphics
// primitives, and the shots of the game to compare them with.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/graphics.h"
#include "playfield/bevel_box.h"
#include "support/game_files.h"
#include "support/png_reader.h"

// A fresh screen (default font, colour 15) with what the routine draws.
inline ScreenBuffer Drawn(const std::function<void()>& draw) {
  ResetGraphics();
  draw();
  return ScreenPixels();
}

// Pixels of the region that differ between a shot and the expected screen.
inline int Differences(const PngImage& shot, const ScreenBuffer& expected, int x1 = 0, int y1 = 0,
                       int x2 = ScreenWidth - 1, int y2 = ScreenHeight - 1) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += shot.At(x, y) != expected[static_cast<std::size_t>(y * ScreenWidth + x)];
  return n;
}

// A script line repeated.
inline std::string Repeated(const std::string& line, int times) {
  std::string lines;
  for (int i = 0; i < times; ++i) lines += line + "\n";
  return lines;
}

// A test with a game directory of its own, where its shots go too.
class ScreenTest : public ::testing::Test {
 protected:
  std::string ShotCommand(const std::string& name) const { return "shot " + (dir_.Path() / name).string(); }
  PngImage Shot(const std::string& name) const {
    PngImage image = ReadPng(dir_.Path() / name);
    EXPECT_TRUE(image.ok) << name;
    return image;
  }

  TempGameDir dir_;
};

// The "TOP TEN" box with its ten rows.
inline void ReferenceTopTen(const std::vector<std::pair<std::string, int>>& entries) {
  SetTextStyle(TriplexFont, HorizDir, 4);
  DrawBevelBox(50, 70, 750, 460);
  SetColor(0);
  OutTextXY(330, 90, "TOP TEN");
  for (int j = 1; j <= 10; ++j) {
    const auto& [name, score] = entries[static_cast<std::size_t>(j - 1)];
    const int y = 30 * j + 100;
    SetColor(8);
    OutTextXY(150, y, name);
    SetColor(3);
    const std::string s = std::to_string(score);
    OutTextXY(700 - 20 * static_cast<int>(s.size()), y, s);
    OutTextXY(j == 10 ? 85 : 105, y, std::to_string(j) + ".");
  }
}
