// The menu pages' history and its moves: forward and back moves that wait while the page on
// screen is still moving, whole-history replacement, pending histories, the input block and the
// page-change reports. The UI area's menu-page manager derives from it and drives real pages;
// before it exists (or without a UI: tests, tools) a page-less history answers, whose pages
// come on and go off at once.
#pragma once

#include <cstdint>

class MenuPageHistory {
public:
  enum Page : int32_t {
    kNone = -1,
    kDebug = 0,
    kSystem = 1,
    kBoot = 2,
    kLoading = 3,
    kGame = 4,
    kPause = 5,
    kSplash = 6,
    kFrontEndMainMenu = 7,
    kMyStuff = 8,
    kCupSelect = 9,
    kEventSelect = 10,
    kCustomEvent = 11,
    kBuyModifiers = 12,
    kLobby = 13,
    kDriverSelect = 14,
    kDriverSummary = 15,
    kDriverOutfit = 16,
    kDriverKart = 17,
    kDriverPerks = 18,
    kControls = 19,
    kShop = 20,
    kMyGoals = 21,
    kCredits = 22,
    kInGameTutorial = 23,
    kTest = 24,
  };
  enum PageState : int32_t { kIdle = 0, kComingOn = 1, kActive = 2, kGoingOff = 3 };
  static constexpr int32_t kPages = 25;
  static constexpr int32_t kHistorySize = 50;
  static constexpr int32_t kNoTutorial = 13;
  static const char* const kPageNames[kPages];

  // The live manager, else the process-wide page-less history.
  static MenuPageHistory& instance();
  // The name of a page index, null outside 0..24.
  static const char* pageName(int32_t index);

  MenuPageHistory();
  virtual ~MenuPageHistory();
  MenuPageHistory(const MenuPageHistory&) = delete;
  MenuPageHistory& operator=(const MenuPageHistory&) = delete;

  // Forward move: at once from an empty history or an idle page, else queued until the page on
  // screen has gone off. playSound 1 plays the confirm cue; the third argument is unused. The
  // index, or -1 when refused (not a page, or the history is full): logged, nothing changes.
  int32_t pushPage(int32_t index, int32_t playSound = 0, int32_t unused = 1);
  // Back move, one step (-1) or to the highest entry of index; the bottom two entries are never
  // popped. playSound 1 plays the back cue. The target index (-1 for a step from fewer than three
  // entries), or -1 when index is not in the history: logged, nothing changes.
  int32_t popPage(int32_t index = -1, int32_t playSound = 0, int32_t unused = 1);
  // The history becomes pages[0..count) at once, without transitions; count - 1, or -1 when
  // refused (more than 50 entries or not a page index), history unchanged.
  int32_t replaceStack(const int32_t* pages, int32_t count);
  // A whole history the next queued move installs; count - 1, or -1 when refused as above.
  int32_t setPendingStack(const int32_t* pages, int32_t count);

  int32_t getCurrentPageIndex() const { return m_top >= 0 && m_top < kHistorySize ? m_history[m_top] : -1; }
  int32_t getPreviousPageIndex() const { return m_top >= 1 && m_top <= kHistorySize ? m_history[m_top - 1] : -1; }
  int32_t getPendingPush() const { return pendingPush; }
  bool isInHistory(int32_t index) const;
  // A queued forward or back move.
  bool isPageChangePending() const { return pendingPush != -1 || pendingPop != -1; }
  // The state of the page on top of the history (PageState), -1 without one.
  int32_t getCurrentPageState() const;
  int32_t getTop() const { return m_top; }
  // history[position], -1 outside 0..49.
  int32_t getHistoryEntry(int32_t position) const {
    return position >= 0 && position < kHistorySize ? m_history[position] : -1;
  }

  // 1 adds a blocker, any other value takes one away while there is one; while blocked no page
  // gets its preUpdate (input) pass.
  void setInputBlock(int32_t on);
  bool isInputBlocked() const { return m_inputBlock > 0; }
  int32_t getInputBlock() const { return m_inputBlock; }
  // The next page change sends no exit/enter report; the game-state description is still set.
  void suppressNextPageReport() { m_suppressPageReport = 1; }
  // "mp_ingame_tutorial" with the tutorial, unless it is current already.
  void showInGameTutorial(int32_t tutorialId);
  bool isTutorialPending() const { return m_tutorialPending != 0; }
  int32_t getTutorialId() const { return m_tutorialId; }
  // Left by a back move, the tutorial page is no longer pending.
  void clearTutorialPending() { m_tutorialPending = 0; }

  // Queued moves, re-entry of a page that went off alone, then the pages' preUpdate (unless
  // input is blocked) and update passes.
  void update(float dt);
  // Empty histories, no queued move, no blocker (tests).
  void reset();

  // Without the UI's boot page (the page-less history): once "mp_boot" is shown, the boot
  // batches 0, 1 and 2, each after the one before has finished. The menu-page manager's boot
  // page loads the front-end groups itself.
  virtual void driveBootBatches(class FileGroupSystem* groups);
  // Asks the page of index to show its values again; the page-less history has none to ask.
  virtual void refreshPage(int32_t index) { (void)index; }

  // Read by the race flow (it pushes the pause page only when both are -1); the UI system drops
  // a queued push when a race resumes towards another page than "mp_game".
  int32_t pendingPop = -1;
  int32_t pendingPush = -1;

protected:
  // The derived manager becomes the instance while it lives.
  void makeCurrent();
  void clearCurrent();

  // The pages as the moves see them. The page-less history keeps a state per index: a page
  // comes on and goes off at once.
  virtual int32_t pageState(int32_t index) const;
  virtual void pageOn(int32_t index, int32_t from, int32_t forward);
  virtual void pageOff(int32_t index, int32_t to, int32_t forward);
  virtual void preUpdatePages() {}
  virtual void updatePages(float) {}
  // Cues: 1 confirm, 2 back; then the cue of the page pair.
  virtual void playMoveCue(int32_t) {}
  virtual void playPairCue(int32_t, int32_t) {}

private:
  bool validPage(int32_t index) const { return index >= 0 && index < kPages; }
  bool validStack(const int32_t* pages, int32_t count, const char* operation) const;
  void report(int32_t from, int32_t to);
  void applyQueuedPush();
  void applyQueuedPop();

  int32_t m_top = -1;
  int32_t m_history[kHistorySize];
  uint8_t m_pendingStackFlag = 0;
  int32_t m_pendingTop = -1;
  int32_t m_pendingHistory[kHistorySize];
  int32_t m_inputBlock = 0;
  uint8_t m_suppressPageReport = 0;
  int32_t m_tutorialId = kNoTutorial;
  uint8_t m_tutorialPending = 0;
  int32_t m_states[kPages] = {};  // the page-less history's pages
  int32_t m_bootBatch = -1;       // -1 until the boot page is first shown, 3 when all three are done
  bool m_bootBatchRequested = false;
};
