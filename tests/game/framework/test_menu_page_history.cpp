// The menu history's moves over pages whose states the test sets: forward moves that land at
// once or wait for the page on screen, back moves, pending histories, re-entry, the input
// block, the tutorial page, the cues, and the moves it refuses.
#include "framework/menu_page_history.h"

#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using History = std::vector<int32_t>;
using Calls = std::vector<std::string>;

// Pages whose states the test moves: on and off only start a transition, and, as real pages
// do, a page already idle or going off ignores off.
class ScriptedPages : public MenuPageHistory {
public:
  // An empty history has getTop() at -1, so the loop does not run and the result is an empty
  // vector.
  History history() const {
    History entries;
    for (int32_t i = 0; i <= getTop(); ++i) entries.push_back(getHistoryEntry(i));
    return entries;
  }
  // A history placed without transitions, its top page active.
  void place(const History& entries) {
    // replaceStack answers the index of the new top entry, so three entries give 2. The entries
    // must not be empty, because back() is read below. A failed ASSERT here leaves only this
    // helper, and the test goes on.
    ASSERT_EQ(replaceStack(entries.data(), static_cast<int32_t>(entries.size())), static_cast<int32_t>(entries.size()) - 1);
    states[entries.back()] = kActive;
  }
  // The swap empties the log, so each expectation sees only the calls made since the last take().
  // A test that wants to ignore earlier calls takes them and drops the result.
  Calls take() {
    Calls taken;
    taken.swap(calls);
    return taken;
  }

  // Nothing in this class ends a transition. A page stays coming on or going off until the test
  // writes its state here, which is how a test decides in which update a queued move may land.
  int32_t states[kPages] = {};
  Calls calls;
  int preUpdates = 0;
  int updates = 0;

protected:
  // The range check keeps a question about -1, the value used for no page, from reading outside
  // the array.
  int32_t pageState(int32_t index) const override { return index >= 0 && index < kPages ? states[index] : kIdle; }
  void pageOn(int32_t index, int32_t from, int32_t forward) override {
    states[index] = kComingOn;
    calls.push_back("on " + std::to_string(index) + " from " + std::to_string(from) + (forward != 0 ? " fwd" : " back"));
  }
  void pageOff(int32_t index, int32_t to, int32_t forward) override {
    // The call is logged even when the state stays as it was, so an "off" line proves that the
    // history asked, not that the page began to leave.
    if (states[index] == kComingOn || states[index] == kActive) states[index] = kGoingOff;
    calls.push_back("off " + std::to_string(index) + " to " + std::to_string(to) + (forward != 0 ? " fwd" : " back"));
  }
  void preUpdatePages() override { ++preUpdates; }
  void updatePages(float) override { ++updates; }
  // Any cue value other than 1 is logged as the back cue, so these lines tell only the confirm cue
  // apart from the rest.
  void playMoveCue(int32_t cue) override { calls.push_back(cue == 1 ? "confirm" : "back cue"); }
  void playPairCue(int32_t from, int32_t to) override {
    calls.push_back("cue " + std::to_string(from) + ">" + std::to_string(to));
  }
};

// Only the page moves, without the cue lines.
Calls moves(const Calls& calls) {
  Calls kept;
  // rfind with position 0 can match only at the start, so this is a prefix test. "off 9 to 7 back"
  // is kept, while "cue 7>9", "confirm" and "back cue" are dropped.
  for (const std::string& call : calls)
    if (call.rfind("on ", 0) == 0 || call.rfind("off ", 0) == 0) kept.push_back(call);
  return kept;
}

// Three pushes cover the three cases: page 2 on an empty history lands at once with -1 as its
// origin, page 7 over the active page 2 waits, and page 9 over the idle page 7 lands at once
// without any off call.
TEST(MenuHistory, AForwardMoveLandsAtOnceOnlyFromAnEmptyHistoryOrAnIdlePage) {
  ScriptedPages pages;
  EXPECT_EQ(pages.pushPage(2), 2);
  EXPECT_EQ(pages.history(), (History{2}));
  EXPECT_EQ(moves(pages.take()), (Calls{"on 2 from -1 fwd"}));
  pages.states[2] = MenuPageHistory::kActive;
  // the page on screen goes off first; the history waits
  EXPECT_EQ(pages.pushPage(7), 7);
  EXPECT_EQ(pages.history(), (History{2}));
  // pushPage has already answered 7, so the answer means accepted, not landed. Until it lands the
  // page is found only in getPendingPush().
  EXPECT_EQ(pages.getPendingPush(), 7);
  EXPECT_EQ(moves(pages.take()), (Calls{"off 2 to 7 fwd"}));
  pages.update(0.1f);
  EXPECT_EQ(pages.history(), (History{2})) << "still going off";
  EXPECT_TRUE(pages.take().empty());
  // This stands for the end of page 2's way off. The next update finds the top page idle, adds 7
  // to the history, switches it on and clears the pending push.
  pages.states[2] = MenuPageHistory::kIdle;
  pages.update(0.1f);
  EXPECT_EQ(pages.history(), (History{2, 7}));
  EXPECT_EQ(pages.getPendingPush(), -1);
  EXPECT_EQ(pages.take(), (Calls{"on 7 from 2 fwd"}));
  // an idle page on top: at once
  pages.states[7] = MenuPageHistory::kIdle;
  EXPECT_EQ(pages.pushPage(9), 9);
  EXPECT_EQ(pages.history(), (History{2, 7, 9}));
  EXPECT_EQ(moves(pages.take()), (Calls{"on 9 from 7 fwd"}));
}

// An index of -1 asks for one step back and any other index for the highest entry of that page. In
// {2, 7, 9, 7, 10, 15} a move back to 7 stops at the second 7, so only 10 and 15 are dropped. With
// two entries nothing is dropped: one step answers -1, while a move to 7 answers 7 without any
// transition.
TEST(MenuHistory, BackMovesStepOrReturnToTheHighestEntryAndNeverPopTheBottomTwo) {
  const struct Case {
    const char* what;
    History before;
    int32_t index;
    bool active;
    int32_t answer;
    History after;
    Calls calls;  // the page moves, then once the page on screen is idle
  } cases[] = {
      {"two entries: nothing", {2, 7}, -1, true, -1, {2, 7}, {}},
      {"two entries to the main menu: nothing moves", {2, 7}, 7, true, 7, {2, 7}, {}},
      {"one step from cup select", {2, 7, 9}, -1, true, 7, {2, 7}, {"off 9 to 7 back", "on 7 from 9 back"}},
      {"to the highest main menu", {2, 7, 9, 7, 10, 15}, 7, true, 7, {2, 7, 9, 7}, {"off 15 to 7 back", "on 7 from 15 back"}},
      {"an idle page: at once", {2, 7, 9}, -1, false, 7, {2, 7}, {"on 7 from 9 back"}},
      {"to the page on screen: it goes off and comes back", {2, 7, 9}, 9, true, 9, {2, 7, 9}, {"off 9 to 9 back", "on 9 from 9 back"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPages pages;
    pages.place(c.before);
    if (!c.active) pages.states[c.before.back()] = MenuPageHistory::kIdle;
    EXPECT_EQ(pages.popPage(c.index), c.answer);
    // Only a queued move needs the old page to become idle. Doing this in the cases where nothing
    // moves would make the next update switch the idle top page back on, and their empty call
    // lists would no longer match.
    if (pages.pendingPop != -1) pages.states[c.before.back()] = MenuPageHistory::kIdle;
    pages.update(0.1f);
    EXPECT_EQ(pages.history(), c.after);
    EXPECT_EQ(moves(pages.take()), c.calls);
    EXPECT_FALSE(pages.isPageChangePending());
  }
}

// A pending history changes nothing by itself. Page 7 is active, so the push of 15 is queued, and
// when it lands the five pending entries replace {2, 7} as a whole. Page 15 is already their top
// entry and is not added a second time.
TEST(MenuHistory, APendingHistoryIsInstalledByTheQueuedPush) {
  ScriptedPages pages;
  pages.place({2, 7});
  const int32_t pending[] = {2, 7, 9, 10, 15};
  EXPECT_EQ(pages.setPendingStack(pending, 5), 4);
  EXPECT_EQ(pages.pushPage(15), 15);
  EXPECT_EQ(pages.history(), (History{2, 7})) << "installed only when the queued move lands";
  pages.states[7] = MenuPageHistory::kIdle;
  pages.update(0.1f);
  EXPECT_EQ(pages.history(), (History{2, 7, 9, 10, 15}));
  // The origin of the on call is 10, the entry below 15 in the installed history, and not page 7,
  // which was the one that went off.
  EXPECT_EQ(moves(pages.take()), (Calls{"off 7 to 15 fwd", "on 15 from 10 fwd"}));
  // replaceStack takes effect at once, without transitions
  const int32_t boot[] = {2, 7, 9};
  // Page 15 is still coming on at this point and is not told to go off: the replacement changes
  // the entries and calls no page.
  EXPECT_EQ(pages.replaceStack(boot, 3), 2);
  EXPECT_EQ(pages.history(), (History{2, 7, 9}));
  EXPECT_TRUE(pages.take().empty());
}

TEST(MenuHistory, AQueuedPushLandsBeforeAQueuedPopWhichWaitsForThePushedPage) {
  ScriptedPages pages;
  pages.place({2, 7, 9});
  (void)pages.pushPage(10);
  // The target is worked out while 10 is still queued, so one step back from 9 gives 7 and not 9.
  EXPECT_EQ(pages.popPage(), 7);
  pages.states[9] = MenuPageHistory::kIdle;
  pages.update(0.1f);
  EXPECT_EQ(pages.history(), (History{2, 7, 9, 10}));
  // This is a position in the history, not a page number: entry 1 is page 7. Because the target is
  // kept as a position, the later landing drops both 9 and the newly pushed 10.
  EXPECT_EQ(pages.pendingPop, 1);
  pages.states[10] = MenuPageHistory::kActive;
  pages.update(0.1f);
  EXPECT_EQ(pages.history(), (History{2, 7, 9, 10})) << "the pushed page is on screen";
  pages.states[10] = MenuPageHistory::kIdle;
  pages.take();
  pages.update(0.1f);
  EXPECT_EQ(pages.history(), (History{2, 7}));
  EXPECT_EQ(pages.take(), (Calls{"on 7 from 10 back"}));
}

// An idle top page with no move queued is switched on again by the update, with itself as the
// origin and in the back direction. The history stays as it is.
TEST(MenuHistory, APageThatWentOffAloneComesBackAtTheNextUpdate) {
  ScriptedPages pages;
  pages.place({2, 7});
  pages.update(0.1f);
  EXPECT_TRUE(pages.take().empty()) << "active: nothing";
  pages.states[7] = MenuPageHistory::kIdle;
  pages.update(0.1f);
  EXPECT_EQ(pages.take(), (Calls{"on 7 from 7 back"}));
  EXPECT_EQ(pages.history(), (History{2, 7}));
}

TEST(MenuHistory, TheInputBlockSkipsOnlyThePreUpdatePass) {
  ScriptedPages pages;
  pages.place({2, 7});
  // Blocks are counted, not switched. Two calls make 2, the first release leaves 1 and the
  // pre-update pass is still skipped, and the second release brings it to 0.
  pages.setInputBlock(1);
  pages.setInputBlock(1);
  pages.update(0.1f);
  EXPECT_EQ(pages.preUpdates, 0);
  EXPECT_EQ(pages.updates, 1) << "pages still update";
  pages.setInputBlock(0);
  pages.update(0.1f);
  EXPECT_EQ(pages.preUpdates, 0) << "one blocker left";
  pages.setInputBlock(7);  // any value but 1 releases one
  pages.setInputBlock(0);  // never below 0
  EXPECT_EQ(pages.getInputBlock(), 0);
  pages.update(0.1f);
  EXPECT_EQ(pages.preUpdates, 1);
  // All three updates reached the pages, but only the last, with the count at 0, also ran the
  // pre-update pass.
  EXPECT_EQ(pages.updates, 3);
}

TEST(MenuHistory, TheTutorialPageIsAskedForOnceWhileItIsOnScreen) {
  ScriptedPages pages;
  pages.place({2, 3, 4});
  pages.showInGameTutorial(3);
  EXPECT_TRUE(pages.isTutorialPending());
  EXPECT_EQ(pages.getTutorialId(), 3);
  EXPECT_EQ(pages.getPendingPush(), MenuPageHistory::kInGameTutorial);
  // Page 4 is active, so the push is queued, but both cues are played at once and come before the
  // off call. They do not wait for the landing.
  EXPECT_EQ(pages.take(), (Calls{"confirm", "cue 4>23", "off 4 to 23 fwd"}));
  pages.states[4] = MenuPageHistory::kIdle;
  pages.update(0.1f);
  // The landing's on call is dropped here, so the check after the second request can expect an
  // empty log.
  pages.take();
  pages.showInGameTutorial(4);
  EXPECT_EQ(pages.getTutorialId(), 3) << "already on screen: neither stored nor pushed";
  EXPECT_TRUE(pages.take().empty());
  EXPECT_EQ(pages.getTop(), 3);
}

TEST(MenuHistory, TheConfirmAndBackCuesPlayOnlyWhenAskedAndThePairCueAlways) {
  ScriptedPages pages;
  pages.place({2, 7});
  pages.states[7] = MenuPageHistory::kIdle;
  (void)pages.pushPage(9, 1);
  pages.states[9] = MenuPageHistory::kIdle;
  (void)pages.pushPage(10, 0);
  EXPECT_EQ(pages.take(), (Calls{"confirm", "cue 7>9", "on 9 from 7 fwd", "cue 9>10", "on 10 from 9 fwd"}));
  pages.states[10] = MenuPageHistory::kIdle;
  (void)pages.popPage(-1, 1);
  // A back move plays its pair cue after the page move, while a forward move plays both cues
  // before it. The exact lists fix this order.
  EXPECT_EQ(pages.take(), (Calls{"back cue", "on 9 from 10 back", "cue 10>9"}));
  pages.states[9] = MenuPageHistory::kIdle;
  (void)pages.popPage(-1, 1);
  EXPECT_EQ(moves(pages.take()), (Calls{"on 7 from 9 back"}));
  (void)pages.popPage(-1, 1);
  // With two entries left there is no target, so the pair cue gets -1 as its destination.
  EXPECT_EQ(pages.take(), (Calls{"back cue", "cue 7>-1"})) << "nothing moves, the cues still play";
}

TEST(MenuHistory, MovesBeyondTheHistoryOrToUnknownPagesAreRefusedAndChangeNothing) {
  int32_t full[MenuPageHistory::kHistorySize];
  // Even positions hold 7 and odd ones 9, so the top entry, at position 49, is page 9. The loop at
  // the end relies on this when it sets states[9].
  for (int32_t i = 0; i < MenuPageHistory::kHistorySize; ++i) full[i] = i % 2 == 0 ? 7 : 9;
  const int32_t badPage[] = {2, 7, 25};
  const struct Case {
    const char* what;
    // A plain function pointer is enough because none of the lambdas captures anything. Each gets
    // the pages as its argument.
    int32_t (*move)(ScriptedPages&);
    const char* line;
  } cases[] = {
      {"push of no page", [](ScriptedPages& p) { return p.pushPage(25); }, "push of page 25 refused"},
      {"push of -1", [](ScriptedPages& p) { return p.pushPage(-1); }, "push of page -1 refused"},
      {"back to a page not in the history", [](ScriptedPages& p) { return p.popPage(12); }, "page 12 refused: not in the history"},
      {"history of 51", [](ScriptedPages& p) {
         static int32_t many[51] = {};
         return p.replaceStack(many, 51);
       }, "history replacement of 51 pages refused"},
      {"pending history with no page", [](ScriptedPages& p) { return p.setPendingStack(nullptr, 3); }, "pending history of 3 pages refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPages pages;
    pages.place({2, 7, 9});
    KtCaptureLog log;
    EXPECT_EQ(c.move(pages), -1);
    EXPECT_TRUE(log.contains(c.line)) << log.text();
    EXPECT_EQ(pages.history(), (History{2, 7, 9}));
    EXPECT_TRUE(pages.take().empty());
    EXPECT_FALSE(pages.isPageChangePending());
  }
  ScriptedPages pages;
  KtCaptureLog log;
  // Pages 2 and 7 are valid, but the one bad entry refuses the whole list. The top stays at -1, so
  // no part of it was copied in.
  EXPECT_EQ(pages.replaceStack(badPage, 3), -1);
  EXPECT_TRUE(log.contains("history replacement refused: no page 25"));
  EXPECT_EQ(pages.getTop(), -1);
  // fifty entries: a further push, at once or queued, is refused
  ASSERT_EQ(pages.replaceStack(full, MenuPageHistory::kHistorySize), 49);
  // An idle top page would let the push land at once and an active one would queue it. Both must
  // be refused at the call itself, so that no queued push is left to overflow the history later.
  for (int32_t state : {MenuPageHistory::kIdle, MenuPageHistory::kActive}) {
    pages.states[9] = state;
    EXPECT_EQ(pages.pushPage(10), -1) << state;
    EXPECT_EQ(pages.getTop(), 49);
    EXPECT_EQ(pages.getPendingPush(), -1);
  }
  EXPECT_TRUE(log.contains("push of mp_fe_event_select refused: the history is full"));
}

// Page 7 is idle when 10 is pushed, which would normally land at once. Because 9 is still queued,
// 10 takes its place and waits for the update, so 9 never enters the history.
TEST(MenuHistory, ASecondPushWhileOneIsQueuedReplacesIt) {
  ScriptedPages pages;
  pages.place({2, 7});
  (void)pages.pushPage(9);
  pages.states[7] = MenuPageHistory::kIdle;  // gone off, the push not yet landed
  (void)pages.pushPage(10);
  EXPECT_EQ(pages.history(), (History{2, 7}));
  EXPECT_EQ(pages.getPendingPush(), 10);
  pages.update(0.1f);
  EXPECT_EQ(pages.history(), (History{2, 7, 10})) << "one entry, the later page";
}

TEST(MenuHistory, ThePageLessHistoryLandsEachMoveAtTheNextUpdate) {
  MenuPageHistory& pages = MenuPageHistory::instance();
  // This is the shared instance, not a ScriptedPages, and its state outlives the test. It is
  // therefore reset both before and after.
  pages.reset();
  EXPECT_EQ(pages.getCurrentPageState(), -1);
  const int32_t race[] = {2, 3, 4};
  ASSERT_EQ(pages.replaceStack(race, 3), 2);
  // replaceStack switched no page on, so this first update does it. There is no transition to wait
  // for here, and page 4 is active straight away.
  pages.update(0.0f);
  EXPECT_EQ(pages.getCurrentPageState(), MenuPageHistory::kActive) << "the page on top comes on at once";
  pages.showInGameTutorial(4);
  EXPECT_TRUE(pages.isPageChangePending());
  pages.update(0.0f);
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kInGameTutorial);
  EXPECT_EQ(pages.getPreviousPageIndex(), MenuPageHistory::kGame);
  EXPECT_TRUE(pages.isTutorialPending());
  EXPECT_EQ(pages.popPage(), MenuPageHistory::kGame);
  // The back move is still queued, yet the tutorial is no longer pending: popPage clears it at the
  // call, while the page index changes only with the next update.
  EXPECT_FALSE(pages.isTutorialPending()) << "a back move leaves the tutorial page";
  pages.update(0.0f);
  EXPECT_EQ(pages.getCurrentPageIndex(), MenuPageHistory::kGame);
  pages.reset();
}
} // namespace
