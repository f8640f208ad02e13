// The menu-page manager over its real pages: the 25 pages by index, screens binding by page
// id, moves that wait for a page's transition, the page-pair and move cues, the tutorial page's
// pending flag, and page creation when memory runs out.
#include "frontend/menu_page_manager.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "camera_audio/audio/audio_event_player.h"
#include "frontend/menu_page.h"
#include "frontend/mp_event_select.h"
#include "frontend/mp_ingame_tutorial.h"
#include "support/kt_failing_pool.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/system/ui_flow_manager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Each test drives the manager through pushPage, popPage or replaceStack, lets updates carry the
// move out, then reads back page states, the history and the sound ids. The pages come from a pool
// that counts its live blocks, so each test also ends in a leak check.
class MenuPages : public ::testing::Test {
protected:
  void SetUp() override {
    // The cues post into this recorder, which posted() reads back.
    cues.attach(&sound);
    ASSERT_EQ(manager.createPages(), 0);
  }
  void TearDown() override {
    // The manager is a member and outlives TearDown, so its pages have to be destroyed here,
    // before the live blocks are counted.
    manager.destroyPages();
    EXPECT_EQ(pool.liveBlocks(), 0u) << "every page freed";
  }
  // The sound ids posted since the last call.
  std::vector<int32_t> posted() {
    std::vector<int32_t> ids;
    // m_mark keeps its place between calls, so a test drops earlier cues by calling posted() and
    // ignoring the result. Calls other than Post are passed over and not seen again.
    for (; m_mark < sound.getCallCount(); ++m_mark)
      if (sound.getCall(m_mark)->call == AudioEventPlayer::Call::Post) ids.push_back(sound.getCall(m_mark)->events[0]);
    return ids;
  }
  // Updates until no move is queued and the page on top is active (a few frames at most).
  void settle() {
    // The cap of four updates turns a move that never lands into a failed expectation instead of
    // an endless loop.
    for (int i = 0; i < 4 && (manager.isPageChangePending() || manager.getCurrentPageState() != UiPage::kActive); ++i)
      manager.update(1.0f / 60.0f);
  }
  int32_t state(int32_t index) const { return manager.getPage(index)->getState(); }

  // Declared before the manager, which holds its address: members are destroyed in reverse order,
  // so the pool outlives it.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  MenuPageManager manager{nullptr, nullptr, &pool};
  AudioEventPlayer sound;
  UiAudioCues cues;
  // Index of the first recorded call that posted() has not looked at yet.
  uint32_t m_mark = 0;
};

TEST_F(MenuPages, TheTwentyFivePagesExistByIndexFromTheStart) {
  EXPECT_EQ(MenuPageManager::get(), &manager);
  EXPECT_EQ(&MenuPageHistory::instance(), &manager) << "the moves of every system reach these pages";
  const struct {
    int32_t index;
    const char* name;
  } named[] = {{0, "mp_debug"}, {2, "mp_boot"}, {7, "mp_fe_main_menu"}, {11, "op_custom_event"},
               {20, "mp_shop"}, {23, "mp_ingame_tutorial"}, {24, "mp_test"}};
  // Literal indexes pin the order of the pages: one inserted or moved before any of these shows up
  // as a wrong name.
  for (const auto& n : named) EXPECT_STREQ(manager.getPage(n.index)->getPageName(), n.name) << n.index;
  for (int32_t i = 0; i < MenuPageHistory::kPages; ++i) {
    const MenuPage* page = manager.getPage(i);
    ASSERT_NE(page, nullptr) << i;
    EXPECT_EQ(page->getManager(), &manager);
    EXPECT_EQ(page->getState(), UiPage::kIdle);
    EXPECT_EQ(MenuPageManager::findPageIndex(KtHash::djb2(MenuPageHistory::kPageNames[i])), i) << "the page id is its name's hash";
    EXPECT_TRUE(KtObjectTypeInfo::isA(page->getType(), &MenuPage::s_typeInfo)) << i;
  }
  EXPECT_EQ(manager.getPage(23)->getType(), &MP_InGame_Tutorial::s_typeInfo);
  // With 25 pages the last index is 24, so 25 and -1 are the nearest values outside the range, and
  // both give null instead of reading past the table.
  EXPECT_EQ(manager.getPage(25), nullptr);
  EXPECT_EQ(manager.getPage(-1), nullptr);
  EXPECT_EQ(manager.findPlayerPage(), nullptr);
  EXPECT_EQ(manager.getCurrentPage(), nullptr) << "the history starts empty";
}

TEST_F(MenuPages, AScreenBindsToThePageOfItsIdOnly) {
  int screens[2] = {};
  // Only the address matters: it points at an int, so the test relies on attachScreen and
  // getScreen keeping the pointer without reading through it.
  auto* shop = reinterpret_cast<UiScreen*>(&screens[0]);
  EXPECT_EQ(manager.attachScreen(KtHash::djb2("mp_shop"), shop), manager.getPage(20));
  EXPECT_EQ(manager.getScreen(20), shop);
  EXPECT_EQ(manager.getPage(20)->getScreen(), shop);
  // No page has this id, so the second screen is refused, and the loop below checks that it took
  // no page's slot.
  EXPECT_EQ(manager.attachScreen(KtHash::djb2("op_hud"), reinterpret_cast<UiScreen*>(&screens[1])), nullptr);
  for (int32_t i = 0; i < MenuPageHistory::kPages; ++i) EXPECT_EQ(manager.getScreen(i) != nullptr, i == 20) << i;
}

TEST_F(MenuPages, APushWaitsForThePageOnScreenToGoOff) {
  EXPECT_EQ(manager.pushPage(MenuPageHistory::kBoot, 0, 1), 2);
  EXPECT_EQ(state(2), UiPage::kOn) << "from an empty history at once";
  settle();
  (void)manager.pushPage(MenuPageHistory::kFrontEndMainMenu);
  // The push only starts the leave: page 2 goes off and remembers 7 as its next page, while the
  // history still has 2 on top.
  EXPECT_EQ(state(2), UiPage::kOff);
  EXPECT_EQ(manager.getPage(2)->getNextPage(), 7);
  EXPECT_EQ(manager.getCurrentPageIndex(), 2);
  // Two updates are needed: the first ends the transition of page 2, the second moves the history
  // to 7 and activates it.
  manager.update(1.0f / 60.0f);
  EXPECT_EQ(state(2), UiPage::kIdle) << "off, but the push lands at the next update";
  EXPECT_EQ(manager.getCurrentPageIndex(), 2);
  EXPECT_EQ(state(7), UiPage::kIdle);
  manager.update(1.0f / 60.0f);
  EXPECT_EQ(manager.getCurrentPage(), manager.getPage(7));
  EXPECT_EQ(state(7), UiPage::kActive);
  // popPage with two entries changes nothing
  EXPECT_EQ(manager.popPage(), -1);
  settle();
  // Settling first shows that the refused pop left no move queued behind it.
  EXPECT_EQ(manager.getCurrentPageIndex(), 7);
  EXPECT_EQ(manager.getPreviousPageIndex(), 2);
  // from cup select one step back: the main menu comes on from 9
  (void)manager.pushPage(MenuPageHistory::kCupSelect);
  settle();
  // The return value is the page being gone back to, given at once, while page 9 is still going
  // off.
  EXPECT_EQ(manager.popPage(), 7);
  EXPECT_EQ(state(9), UiPage::kOff);
  EXPECT_EQ(manager.getPage(9)->getNextPage(), 7);
  settle();
  EXPECT_EQ(manager.getCurrentPageIndex(), 7);
  // getTop is the index of the last entry, so 1 means two entries, boot and the main menu.
  EXPECT_EQ(manager.getTop(), 1);
  EXPECT_EQ(state(9), UiPage::kIdle);
}

TEST_F(MenuPages, PagePairsAndMovesPlayTheirCues) {
  const int32_t toEventSelect[] = {2, 7, 9, 10};
  // The result is the new top index: four entries give 3.
  ASSERT_EQ(manager.replaceStack(toEventSelect, 4), 3);
  settle();
  (void)posted();
  (void)manager.pushPage(MenuPageHistory::kShop, 1);
  // The second argument of 1 puts the move's own cue, 270, in front of the pair's. With 0, as in
  // the next test, the first cue is the pair's 349.
  EXPECT_EQ(posted(), (std::vector<int32_t>{270, 349, 374})) << "confirm, then event select to shop";
  settle();
  EXPECT_EQ(posted(), std::vector<int32_t>{376}) << "event select, gone off, stops its globe's spin sound";
  (void)manager.popPage(MenuPageHistory::kEventSelect, 1);
  EXPECT_EQ(posted(), (std::vector<int32_t>{265, 350, 373})) << "back, then shop to event select";
  settle();
  (void)manager.pushPage(MenuPageHistory::kCredits, 0);
  // With 0 the move has no cue either, so nothing at all is posted.
  EXPECT_TRUE(posted().empty()) << "no cue of its own for that pair";
}

// Sub states 20, 26 and 27 pick 367 and 368 while the event is not launched. Their neighbours 19
// and 21, and 20 once launched, fall back to the ordinary 349 and 350.
TEST_F(MenuPages, EventSelectsCardPicksTheAlternativePairCueUntilTheEventIsLaunched) {
  const int32_t toEventSelect[] = {2, 7, 9, 10};
  ASSERT_EQ(manager.replaceStack(toEventSelect, 4), 3);
  settle();
  // It is handed to neither the manager nor the page, yet its launched flag alone separates the
  // two cases with sub state 20.
  UiFlowManager flow{&pool};
  const struct {
    int32_t subState;
    uint8_t launched;
    int32_t there, back;  // the first cue of event select to shop, and of shop back to event select
  } cases[] = {{20, 0, 367, 368}, {26, 0, 367, 368}, {27, 0, 367, 368}, {20, 1, 349, 350},
               {19, 0, 349, 350}, {21, 0, 349, 350}, {0, 0, 349, 350}};
  auto* eventSelect = static_cast<MP_EventSelect*>(manager.getPage(MenuPageHistory::kEventSelect));
  auto firstPosted = [this] {
    const std::vector<int32_t> ids = posted();
    // No cue at all becomes -1, which matches no expected id and so fails the case.
    return ids.empty() ? -1 : ids.front();
  };
  for (const auto& c : cases) {
    flow.launched = c.launched;
    eventSelect->subState = c.subState;
    (void)posted();
    (void)manager.pushPage(MenuPageHistory::kShop, 0);
    EXPECT_EQ(firstPosted(), c.there) << c.subState << " launched " << int(c.launched);
    settle();
    // Set again so that the way back is judged on the same sub state, whatever the transition did
    // to it.
    eventSelect->subState = c.subState;
    (void)posted();
    (void)manager.popPage(MenuPageHistory::kEventSelect, 0);
    EXPECT_EQ(firstPosted(), c.back) << c.subState << " launched " << int(c.launched);
    settle();
  }
}

TEST_F(MenuPages, TheTutorialPageStaysPendingUntilABackMoveLeavesIt) {
  const int32_t race[] = {2, 3, 4};
  ASSERT_EQ(manager.replaceStack(race, 3), 2);
  settle();
  manager.showInGameTutorial(4);
  settle();
  EXPECT_EQ(manager.getCurrentPageIndex(), MenuPageHistory::kInGameTutorial);
  EXPECT_TRUE(manager.isTutorialPending());
  EXPECT_EQ(manager.getTutorialId(), 4);
  (void)manager.pushPage(MenuPageHistory::kPause);
  settle();
  EXPECT_TRUE(manager.isTutorialPending()) << "left forward: still pending";
  (void)manager.popPage(MenuPageHistory::kInGameTutorial);
  settle();
  (void)manager.popPage();
  settle();
  // The history was 2, 3, 4 with the tutorial and then pause on top. The first pop returned to the
  // tutorial and the second left it backwards for 4, the game page; only that second one clears
  // the flag.
  EXPECT_EQ(manager.getCurrentPageIndex(), MenuPageHistory::kGame);
  EXPECT_FALSE(manager.isTutorialPending());
}

TEST(MenuPageCreation, APageThatCannotBeMadeFailsWithTwelveAndLeavesNothingBehind) {
  // The pool refuses once n blocks are given out, so page n is the one left null. The values cover
  // the first two pages and the last two.
  for (int64_t n : {0, 1, 23, 24}) {
    SCOPED_TRACE(n);
    KtFailingPool pool{KtMemorySystem::getDefault(), n};
    {
      // The inner block ends the manager before the pool is counted. destroyPages is not called,
      // so the destructor itself has to free the pages already made and clear get().
      MenuPageManager manager(nullptr, nullptr, &pool);
      EXPECT_EQ(manager.createPages(), 12);
      EXPECT_EQ(manager.getPage(static_cast<int32_t>(n)), nullptr);
      if (n > 0) {
        EXPECT_NE(manager.getPage(0), nullptr) << "the pages made stay until destroyed";
      }
    }
    EXPECT_EQ(pool.liveBlocks(), 0u);
    EXPECT_EQ(MenuPageManager::get(), nullptr);
  }
}
} // namespace
