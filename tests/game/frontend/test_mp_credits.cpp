// The credits page and its file: the scanner's table of kept, skipped, clamped and cut lines;
// the page's slots over a short file, the leave once the last line has gone, a missing file,
// dragging at the start, and a tap outside the panel.
#include "menu_page_world.h"

#include "frontend/credits_text.h"
#include "frontend/mp_credits.h"

#include <string>
#include <vector>

namespace {
// Feeds the credits parser small byte strings, then drives the credits page frame by frame over
// files written for each test. The parser tests need only a memory pool, while the page tests
// build on the fixture's SetUp, which sets the speeds before start() and binds the controls after
// it. openOver() then writes a file, hands its path to the page and opens it, so the path has to
// be set before openPage(). After that, time moves only through the frame helpers, and dragBy()
// moves the text without them.
struct CreditsCase {
  const char* name;
  std::string file;
  std::vector<float> heights;
  std::vector<std::string> texts;
};

TEST(CreditsText, KeepsBarredLinesAndClampsWhatCouldOverrunOrStall) {
  const std::string longText(300, 'x');
  // The expected heights are half the number before the bar, so 40 gives 20 and 50 gives 25. The
  // zero-byte row passes its length of 8 explicitly, because a plain literal would stop at the
  // zero and the parser would never see the bytes behind it.
  const CreditsCase cases[] = {
      {"comments and lines without a bar take no line", "# title\n40|Kova\nplain words\n\n#7|hidden\n20|Team\n", {20.0f, 10.0f}, {"Kova", "Team"}},
      {"a carriage return and a missing last feed", "30|One\r\n50|Two", {15.0f, 25.0f}, {"One", "Two"}},
      {"only the first bar splits", "10|a|b\n|no height\n", {5.0f, 0.0f}, {"a|b", "no height"}},
      {"negative and NaN heights are flat", "-40|neg\nnan|nan\n-inf|minus\n", {0.0f, 0.0f, 0.0f}, {"neg", "nan", "minus"}},
      {"a huge height is two screens at most", "1e30|tall\ninf|taller\n", {CreditsText::kMaxHeight, CreditsText::kMaxHeight}, {"tall", "taller"}},
      {"a long text is cut to a slot", "8|" + longText + "\n", {4.0f}, {std::string(255, 'x')}},
      {"a zero byte ends the text", std::string("8|ab\0cd\n", 8), {4.0f}, {"ab"}},
      {"nothing", "", {}, {}},
  };
  for (const CreditsCase& c : cases) {
    // The pool is declared before the parser that points to it, so it is destroyed after it.
    KtFailingPool pool{KtMemorySystem::getDefault()};
    CreditsText credits(&pool);
    ASSERT_EQ(credits.parse(c.file.data(), uint32_t(c.file.size())), 0) << c.name;
    // This has to be an ASSERT: the loop below indexes the expected heights and texts by the
    // parser's line count, and a surplus line would read past their ends.
    ASSERT_EQ(credits.getLineCount(), c.heights.size()) << c.name;
    for (uint32_t i = 0; i < credits.getLineCount(); ++i) {
      EXPECT_FLOAT_EQ(credits.getLine(i).height, c.heights[i]) << c.name << " " << i;
      char text[CreditsText::kTextBytes];
      credits.copyText(i, text);
      EXPECT_EQ(text, c.texts[i]) << c.name << " " << i;
    }
  }
}

TEST(CreditsText, RunningOutOfMemoryKeepsNothing) {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  CreditsText credits(&pool);
  // Armed only once the parser exists, so the refused allocation is one that parse() asks for.
  pool.failAt(0);
  const std::string file = "10|a\n10|b\n";
  EXPECT_EQ(credits.parse(file.data(), uint32_t(file.size())), KtErr::kNoMemory);
  // Both lines are well formed, so a count of 0 shows that a failed parse leaves no partial list
  // behind.
  EXPECT_EQ(credits.getLineCount(), 0u);
}

class MpCredits : public MenuPageWorld {
protected:
  void SetUp() override {
    MenuPageWorld::SetUp();
    setNumber("ui.mp_credits.scroll_speed", "10000");  // 10 layout units a second
    setNumber("ui.mp_credits.transitionTime", "0");
    start();
    attachTouches();
    hitbox = &bindPage(kPage, "screen_hitbox");
    bindPage(kPage, "credits_text_top").hasLayout = true;  // the top at y 0
    PageChild& bottom = bindPage(kPage, "credits_text_bottom");
    bottom.layout.col[3].y = -400.0f, bottom.hasLayout = true;  // slots show down to y -200
    for (int i = 0; i < MP_Credits::kSlots; ++i)
      strings[i] = &bindPage(kPage, ("credits_string[" + std::to_string(i) + "]").c_str());
  }
  MP_Credits& credits() { return *pageAs<MP_Credits>(kPage); }
  // Opens the page over a file of count lines "20000|Line i" (10 layout units each).
  void openOver(int count, const std::string& head = "") {
    std::string text = head;
    for (int i = 0; i < count; ++i) text += "20000|Line " + std::to_string(i) + "\n";
    // The path is kept in a member so that the characters given to setCreditsPath() outlive this
    // call; a local string would be gone while the page is still open.
    path = writeFile("kova_credits.txt", text);
    credits().setCreditsPath(path.c_str());
    openPage(kPage);
  }

  static constexpr int32_t kPage = MenuPageHistory::kCredits;
  PageChild* hitbox = nullptr;
  PageChild* strings[MP_Credits::kSlots] = {};
  std::string path;
};

TEST_F(MpCredits, AShortFileLeavesItsSpareSlotsHiddenAndThePageLeavesOnceTheLastLineIsOut) {
  openOver(3, "# Kova credits\nno bar here\n");
  ASSERT_EQ(credits().getLineCount(), 3u) << "the comment and the line without a bar take no slot";
  // At 10 units a second, 0.1 s scrolls the text up by 1 unit.
  frame(0.1f);
  EXPECT_EQ(strings[0]->text, "Line 0");
  EXPECT_EQ(strings[2]->text, "Line 2");
  EXPECT_EQ(strings[0]->overrideName, "DefaultPosition");
  EXPECT_FLOAT_EQ(strings[1]->matrix.col[3].y, 1.0f - 10.0f) << "one line below slot 0, which scrolled up 1";
  for (int i = 3; i < MP_Credits::kSlots; ++i) EXPECT_EQ(strings[i]->getShown(), 0) << i;
  frames(10, 0.1f);  // 1.1 s: line 0 has gone
  EXPECT_EQ(credits().getFirstLine(), 1);
  EXPECT_EQ(strings[0]->text, "Line 1");
  // That makes 3.1 s and 31 units, just past the 30 units that the three lines take together.
  frames(20, 0.1f);
  settlePages();
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), MenuPageHistory::kFrontEndMainMenu);
  EXPECT_EQ(stateOf(kPage), UiPage::kIdle);
  EXPECT_EQ(cuesPlayed(304), 1u) << "the panel opened once";
  EXPECT_EQ(cuesPlayed(303), 1u) << "and closed once";
}

TEST_F(MpCredits, FlatLinesScrollOutOnePerFrameAndNeverStall) {
  openOver(2, "nan|flat\n-30|flat too\n0|flat as well\n");
  EXPECT_EQ(credits().getLineCount(), 5u);
  frames(3, 0.01f);
  EXPECT_EQ(credits().getFirstLine(), 3) << "one flat line a frame, however little time passes";
  EXPECT_EQ(strings[0]->text, "Line 0");
}

TEST_F(MpCredits, AMissingFileShowsNothingAndLeavesAtOnce) {
  credits().setCreditsPath("no_such_credits.txt");
  openPage(kPage);
  settlePages();
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), MenuPageHistory::kFrontEndMainMenu);
  for (PageChild* slot : strings) EXPECT_EQ(slot->getShown(), 0);
}

TEST_F(MpCredits, DraggingDownAtTheStartNeverPassesTheFirstLine) {
  openOver(40);
  credits().dragBy(-50.0f);
  EXPECT_EQ(credits().getFirstLine(), 0);
  EXPECT_FLOAT_EQ(credits().getScrollPosition(), 0.0f) << "slot 0 stays at the top";
  credits().dragBy(25.0f);  // 2.5 lines forward
  EXPECT_EQ(credits().getFirstLine(), 2);
  // The scroll position counts from the top of the first line still shown, not from the start of
  // the text: 25 units are two whole lines of 10 and 5 left over.
  EXPECT_FLOAT_EQ(credits().getScrollPosition(), 5.0f);
  EXPECT_EQ(credits().getSlot(0).line, 2);
  // Only 25 units lie behind the current position, so a drag of 100 back has to stop at the start
  // and hand the slots their first lines again.
  credits().dragBy(-100.0f);
  EXPECT_EQ(credits().getFirstLine(), 0);
  EXPECT_FLOAT_EQ(credits().getScrollPosition(), 0.0f);
  EXPECT_EQ(credits().getSlot(0).line, 0);
  EXPECT_EQ(credits().getSlot(29).line, 29);
}

TEST_F(MpCredits, TextShorterThanTheWindowDoesNotDragForward) {
  openOver(5);  // 50 units in a 200-unit window
  credits().dragBy(30.0f);
  EXPECT_EQ(credits().getFirstLine(), 0);
  EXPECT_FLOAT_EQ(credits().getScrollPosition(), 0.0f);
}

TEST_F(MpCredits, ATapOutsideThePanelClosesItAndOneInsideDoesNot) {
  openOver(40);
  // The test sets the answer of the hit check itself, so the flag alone decides whether a tap
  // counts as inside the panel.
  hitbox->hit = true;
  tap(0.0f);
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), kPage);
  hitbox->hit = false;
  tap(0.0f);
  settlePages();
  EXPECT_EQ(MenuPageHistory::instance().getCurrentPageIndex(), MenuPageHistory::kFrontEndMainMenu);
}
} // namespace
