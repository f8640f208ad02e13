// "mp_pause": pushed over "mp_game" to pause the race: resume, restart (paid in Gems when the
// driver has no energy left), quit, or the in-race settings. Pushing it pauses the race (the UI
// event "RacePause"); popping it always resumes ("RaceUnpause").
#pragma once

#include "frontend/menu_page.h"
#include "ui/controls/ui_button.h"
#include "ui/framework/ui_list.h"

#include <cstdint>

struct GameValueEntry;

// What the pause page reads and starts; tests put a scripted one in its place.
class PauseServices {
public:
  using Answer = void (*)(void* page);
  virtual ~PauseServices() = default;
  static PauseServices& get();
  static void set(PauseServices* services);
  static PauseServices& game();

  virtual bool hasMultiplayerLink() const = 0;
  // The driver-unlock tutorial is done, the current driver has no energy left and the event counts.
  virtual bool restartNeedsEnergy() const = 0;
  virtual int32_t gems() const = 0;
  // "unlocks.parameters.costSpecialEventCreate".
  virtual int32_t restartPrice() const = 0;
  // Spends all of price (never part of it), reports the change with reason 21 and plays the cues.
  virtual void spendGems(int32_t price) = 0;
  // The driver's energy recharged, then one unit of it taken.
  virtual void rechargeAndConsumeEnergy() = 0;
  // One unit of energy for a counted event, else the free-restart byte.
  virtual void consumeRestartEnergy() = 0;
  virtual void saveGame() = 0;
  virtual void requestRestart() = 0;
  // "Retry" as the analytics context, then the not-enough-gems pop-up for the shortfall.
  virtual void showNotEnoughGems(int32_t shortfall) = 0;
  // The pop-ups; answer is called (with page) when their confirming button is pressed.
  virtual void askRestart(Answer answer, void* page) = 0;
  virtual void askRestartWithoutEnergy(Answer answer, void* page) = 0;
  virtual void askQuit(Answer answer, void* page) = 0;
  // The event counts for progression (not a practice race).
  virtual bool countsForProgression() const = 0;
  virtual bool isFirstTutorialDone() const = 0;
  virtual bool isChallengeRace() const = 0;
  // The three goal slots' new marks cleared: the player has seen them here.
  virtual void markGoalsSeen() = 0;
};

class MP_Pause : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  enum Row : int32_t { kQuit = 0, kRestart = 1, kResume = 2, kSettings = 3, kRows };
  static constexpr int32_t kChildren = 12;

  MP_Pause(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);

  void loadTweakables() override;
  void activate(int32_t from, int32_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void preUpdate() override;
  void update(float dt) override;
  // What a press of the row's button does (preUpdate calls it for the first press).
  void onRow(int32_t row);

  UiButton& getButton(int32_t row) { return m_buttons[row]; }
  // The screen's buttons are this list's rows, by their button id (the row).
  UiList* getActiveList() override { return &m_list; }
  bool isGoalAnimating() const { return m_goalAnimating != 0; }
  int32_t getGoalIndex() const { return m_goalIndex; }

private:
  static void onRestartConfirmed(void* page);
  static void onRestartPaid(void* page);
  static void onQuitConfirmed(void* page);
  // The event's goals, the title alone (first run or a daily challenge) or a practice race's rules.
  void showEventPanel();
  // A goal pill whose skip was taken animates; the buttons wait until it has exchanged its goal.
  bool updateGoals();

  UiButton m_buttons[kRows] = {UiButton(this, kQuit, "lng_pausemenu_quitevent", true),
                               UiButton(this, kRestart, "lng_pausemenu_restart", true),
                               UiButton(this, kResume, "lng_pausemenu_resume", true), UiButton(this, kSettings)};
  UiList m_list;
  UiControl* m_children[kChildren] = {};
  const GameValueEntry* m_boxTime = nullptr;
  int32_t m_goalAnimating = 0;
  int32_t m_goalIndex = -1;
};
