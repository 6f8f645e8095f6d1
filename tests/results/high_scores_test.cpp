// The "TOP TEN" table: the default file, insertion of every player in turn,
// the name entry and the rewrite, judged by the file and the screen.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/graphics.h"
#include "platform/machine/backend.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/program.h"
#include "playfield/bevel_box.h"
#include "results/high_scores.h"
#include "results_files.h"
#include "results_screens.h"
#include "platform/machine/cp437.h"
#include "support/png_reader.h"
#include "support/test_support.h"

namespace {

using Entries = std::vector<std::pair<std::string, int>>;

int RowY(int position) { return 30 * position + 100; }

// The table, with the typed name and cursor mark in its row.
ScreenBuffer Reference(const Entries& entries, const std::string& typed = "", int typedRow = 0) {
  return Drawn([&] {
    ReferenceTopTen(entries);
    if (typedRow > 0) {
      SetColor(14);
      OutTextXY(150, RowY(typedRow), typed + "\xFE");
    }
  });
}

class HighScores : public ScreenTest {
 protected:
  // A game of the given scores ends on the table, with the keys of the script.
  void Show(const std::vector<int>& scores, const std::string& script) {
    FreshGame(script);
    Game.PlayerCount = static_cast<std::int16_t>(scores.size());
    for (std::size_t i = 0; i < scores.size(); ++i) Game.Score[static_cast<int>(i) + 1] = scores[i];
    ShowHighScores();
  }
};

TEST_F(HighScores, FirstRunWritesTheDefaultTable) {
  Show({0}, "key Space");
  // Before the rewrite the file held all 38 default entries; afterwards ten.
  EXPECT_EQ(dir_.Read("pisteet.dat"), TableFile(FreshTopTen()));
  const ScreenBuffer shown = ScreenPixels();
  EXPECT_TRUE(shown == Reference(FreshTopTen())) << "the final table";
  EXPECT_THROW(ReadKey(), ScriptEnded) << "one key was awaited, no more";
}

TEST(HighScoreDefaults, TheDefaultFileHoldsThirtyEightEntries) {
  // The script ends in the name entry, before the table is rewritten.
  FreshGame();
  TempGameDir dir;
  Game.PlayerCount = 1;
  Game.Score[1] = 5000;
  EXPECT_THROW(ShowHighScores(), ScriptEnded);
  Entries all;
  for (int i = 1; i <= 19; ++i) {
    all.emplace_back("Mato-Matti", 1000 - i);
    all.emplace_back("Kiemura-Kaisa", 1000 - i);
  }
  EXPECT_EQ(dir.Read("pisteet.dat"), TableFile(all));
}

TEST_F(HighScores, InsertionOfEveryPlayerInTurn) {
  struct Case {
    const char* what;
    Entries table;  // empty: no file
    std::vector<int> scores;
    Entries expected;
  };
  const Entries fresh = FreshTopTen();
  const auto with = [](Entries e, std::size_t at, std::pair<std::string, int> entry) {
    e.insert(e.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    e.resize(10);
    return e;
  };
  Entries steps;
  for (int i = 0; i < 10; ++i) steps.emplace_back("E" + std::to_string(i + 1), 1000 - 100 * i);
  const std::vector<Case> cases{
      {"995 equals the tenth and stays out", {}, {995}, fresh},
      {"996 enters at 9, the old tenth is gone", {}, {996}, with(fresh, 8, {"Player1", 996})},
      {"an equal score goes below", steps, {700}, with(steps, 4, {"Player1", 700})},
      {"above the best", steps, {5000}, with(steps, 0, {"Player1", 5000})},
      {"two players with one score: player 1 above", steps, {650, 650},
       with(with(steps, 4, {"Player1", 650}), 5, {"Player2", 650})},
      {"the second player is compared with the changed table", steps, {150, 850},
       with(with(steps, 9, {"Player1", 150}), 2, {"Player2", 850})},
      {"three players, only the third enters", steps, {0, 5, 1000},
       with(steps, 1, {"Player3", 1000})},
      {"nobody enters: still ten entries rewritten", steps, {1, 2}, steps},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.table.empty()) dir_.Write("pisteet.dat", TableFile(c.table));
    else std::filesystem::remove(dir_.Path() / "pisteet.dat");
    // Enter at once keeps every default name; the last key closes the table.
    Show(c.scores, "key Enter\nkey Enter\nkey Enter\nkey Space");
    EXPECT_EQ(dir_.Read("pisteet.dat"), TableFile(c.expected));
  }
}

TEST_F(HighScores, HandEditedTableIsReplacedByTheDefault) {
  std::string edited = TableFile(FreshTopTen());
  edited.replace(0, 4, "Ahti");  // a name changed, the trailer left as it was
  dir_.Write("pisteet.dat", edited);
  Show({997}, "key Enter\nkey Space");
  EXPECT_EQ(dir_.Read("pisteet.dat"), TableFile([] {
              Entries e = FreshTopTen();
              e.insert(e.begin() + 6, {"Player1", 997});
              e.resize(10);
              return e;
            }()));
}

TEST_F(HighScores, TheFileIsOneUnderAnyCase) {
  Entries steps;
  for (int i = 0; i < 10; ++i) steps.emplace_back("E" + std::to_string(i + 1), 1000 - 100 * i);
  dir_.Write("PISTEET.DAT", TableFile(steps));
  Show({950}, "key Enter\nkey Space");
  EXPECT_FALSE(dir_.Has("pisteet.dat")) << "no second file";
  steps.insert(steps.begin() + 1, {"Player1", 950});
  steps.resize(10);
  EXPECT_EQ(dir_.Read("PISTEET.DAT"), TableFile(steps));
}

TEST_F(HighScores, NameEntry) {
  struct Case {
    const char* what;
    std::string keys;
    std::string name;
  };
  const std::vector<Case> cases{
      {"Enter at once keeps the default", "key Enter", "Player1"},
      {"Backspace to empty and past it", "text xxxxxxxxxxxxx\n" + Repeated("key Backspace", 24) + "key Enter", ""},
      {"typed after the default", "text  Virtanen\nkey Enter", "Player1 Virtanen"},
      {"extended keys between the letters leave nothing",
       "text a\nkey Left\nkey Right\ntext b\nkey Home\nkey Del\nkey F2\ntext c\nkey Enter", "Player1abc"},
      {"a scan code is never taken as Enter", "byte 0\nbyte 13\ntext d\nkey Enter", "Player1d"},
      {"line feed and Ctrl-Z are never stored", "byte 10\nbyte 26\ntext !\nkey Enter", "Player1!"},
      {"Esc is a character like any other", "key Esc\nkey Enter", "Player1\x1B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_.Path() / "pisteet.dat");
    Show({5000}, c.keys + "\nkey Space");
    Entries expected = FreshTopTen();
    expected.insert(expected.begin(), {c.name, 5000});
    expected.resize(10);
    EXPECT_EQ(dir_.Read("pisteet.dat"), TableFile(expected));
  }
}

TEST_F(HighScores, TypedNameStopsAtTheWidthLimitOrFortyCharacters) {
  for (const char letter : {'W', 'm', 'i', '.', ' '}) {
    SCOPED_TRACE(std::string(1, letter));
    std::filesystem::remove(dir_.Path() / "pisteet.dat");
    Show({5000}, "text " + std::string(60, letter) + "\nkey Enter\nkey Space");
    // A character is taken while the name before it is narrower than 323
    // pixels in triplex size 4, and while it has fewer than 40 characters.
    SetTextStyle(TriplexFont, HorizDir, 4);
    std::string expected = "Player1";
    while (TextWidth(expected) < 323 && expected.size() < 40) expected += letter;
    Entries table = FreshTopTen();
    table.insert(table.begin(), {expected, 5000});
    table.resize(10);
    EXPECT_EQ(dir_.Read("pisteet.dat"), TableFile(table));
  }
  SetTextStyle(TriplexFont, HorizDir, 4);
  EXPECT_GE(TextWidth("Player1" + std::string(20, 'W')), 323) << "wide letters meet the width limit";
  // A byte without a glyph has no width: forty characters at most.
  EXPECT_EQ(TextWidth("\x01"), 0);
  std::filesystem::remove(dir_.Path() / "pisteet.dat");
  Show({5000}, Repeated("byte 1", 50) + "key Enter\nkey Space");
  Entries table = FreshTopTen();
  table.insert(table.begin(), {"Player1" + std::string(33, '\x01'), 5000});
  table.resize(10);
  EXPECT_EQ(dir_.Read("pisteet.dat"), TableFile(table));
}

TEST_F(HighScores, SecondPlayersEntryStartsOnTheFirstPlayersName) {
  Entries steps;
  for (int i = 0; i < 10; ++i) steps.emplace_back("E" + std::to_string(i + 1), 1000 - 100 * i);
  dir_.Write("pisteet.dat", TableFile(steps));
  // Player 1 (900) types "Anna" after the default name and stands at 3 below the other 900; player
  // 2 (800) then enters at 5 while the shot is taken.
  Show({900, 800}, "text Anna\nkey Enter\nwait 10\n" + ShotCommand("mid.png") + "\nkey Enter\nkey Space");
  Entries mid = steps;
  mid.insert(mid.begin() + 2, {"Player1Anna", 900});
  mid.insert(mid.begin() + 4, {"Player2", 800});
  mid.resize(10);
  EXPECT_EQ(Differences(Shot("mid.png"), Reference(mid, "Player2", 5)), 0);
  EXPECT_EQ(dir_.Read("pisteet.dat"), TableFile(mid));
}

// The keys given, then the window closed: the quit comes inside the next
// wait for a key, as it does in the window.
class QuitAfterKeys final : public Backend {
 public:
  bool KeyPressed() override { return !Keys().Empty(); }
  std::uint8_t ReadKey() override {
    if (Keys().Empty()) HandleQuitRequest();
    return Keys().Pop();
  }
  void Delay(unsigned) override {}
  std::uint32_t Clock() const override { return 0; }
  std::uint64_t SeedBase() const override { return 0; }
};

// A quit while a name is typed keeps the qualifying scores: the name as typed
// so far, and the default names of the players still to come.
TEST_F(HighScores, AQuitDuringTheNameEntryKeepsTheEntries) {
  struct Case {
    const char* what;
    std::vector<int> scores;
    std::string typed;
    Entries expected;
  };
  Entries steps;
  for (int i = 0; i < 10; ++i) steps.emplace_back("E" + std::to_string(i + 1), 1000 - 100 * i);
  const auto with = [](Entries e, std::size_t at, std::pair<std::string, int> entry) {
    e.insert(e.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    e.resize(10);
    return e;
  };
  const std::vector<Case> cases{
      {"the letters typed so far", {950}, "Li\bisa", with(steps, 1, {"Player1Lisa", 950})},
      {"nothing typed: the default name", {950}, "", with(steps, 1, {"Player1", 950})},
      {"the second player's entry too", {950, 650}, "x",
       with(with(steps, 1, {"Player1x", 950}), 5, {"Player2", 650})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("pisteet.dat", TableFile(steps));
    FreshGame();
    BuildMachine(std::make_unique<QuitAfterKeys>());
    for (const char b : c.typed) Keys().Push(static_cast<std::uint8_t>(b));
    SetQuitHandler([] { ExitProgram(0); });
    Game.PlayerCount = static_cast<std::int16_t>(c.scores.size());
    for (std::size_t i = 0; i < c.scores.size(); ++i) Game.Score[static_cast<int>(i) + 1] = c.scores[i];
    std::optional<int> status;
    try {
      ShowHighScores();
    } catch (const ProgramExit& e) {
      status = e.code;
    }
    SetQuitHandler(nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir_.Read("pisteet.dat"), TableFile(c.expected));
  }
  FreshGame();
}

TEST_F(HighScores, DeletedLettersLeaveNothingAndTheNeighboursStayWhole) {
  // Neighbours with accents above the capitals and descenders below the line,
  // which reach into the band of the row being typed.
  const std::string tall = Cp437("ÅÄÖ Ylppö"), deep = Cp437("jgpqy Åke");
  Entries table;
  for (int i = 0; i < 10; ++i) table.emplace_back(i % 2 == 0 ? tall : deep, 1000 - 100 * i);
  dir_.Write("pisteet.dat", TableFile(table));
  const std::string typed = Cp437("ÅÄ$gjy");
  const std::string erase = Repeated("key Backspace", static_cast<int>(typed.size()) + 7);
  Show({650}, "text " + Utf8FromCp437(typed) + "\nwait 10\n" + ShotCommand("typed.png") + "\n" + erase +
                  "wait 10\n" + ShotCommand("erased.png") + "\nkey Enter\nkey Space");
  Entries shown = table;
  shown.insert(shown.begin() + 4, {"Player1" + typed, 650});
  shown.resize(10);
  EXPECT_EQ(Differences(Shot("typed.png"), Reference(shown, "Player1" + typed, 5)), 0);
  shown[4].first = "";
  EXPECT_EQ(Differences(Shot("erased.png"), Reference(shown, "", 5)), 0);
}

// A typed name may hold any byte: the wipe of its row must reach every pixel
// row of every glyph.
TEST(HighScoreNameWipe, EveryGlyphLiesInsideTheWipedBand) {
  FreshGame();
  SetTextStyle(TriplexFont, HorizDir, 4);
  for (int c = 1; c < 256; ++c) {
    ClearDevice();
    SetColor(14);
    OutTextXY(150, 250, std::string(1, static_cast<char>(c)));
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x)
        if (GetPixel(x, y) == 14) {
          ASSERT_GE(y, 250 - 5) << "byte " << c;
          ASSERT_LE(y, 250 + 38) << "byte " << c;
        }
  }
}

}  // namespace
