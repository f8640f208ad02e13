// "mp_game": the page current while a race runs. It has no controls (the HUD draws the race):
// it reveals the race once the view's camera is live, starts the first event's tutorial or the
// controls-selection tutorial, and pauses a daily challenge that can no longer count.
#pragma once

#include "frontend/menu_page.h"

#include <cstdint>

// What the race page reads of the race and the tutorials; tests put a scripted one in its place.
class GamePageServices {
public:
  virtual ~GamePageServices() = default;
  static GamePageServices& get();
  static void set(GamePageServices* services);
  // The game's own services.
  static GamePageServices& game();

  virtual bool isViewportCameraActive() const = 0;
  // The first event's tutorial is enabled and not started.
  virtual bool isFirstEventTutorialPending() const = 0;
  virtual void beginFirstEventTutorial() = 0;
  virtual bool isControlsPromptDue() = 0;
  virtual void markControlsPromptDone() = 0;
  // A game pad drives the game, a second display is connected, or the game values skip it.
  virtual bool skipsControlsSelection() const = 0;
  virtual bool isChallengeRace() const = 0;
  // With a server time, the challenge can no longer count.
  virtual bool isChallengeUnavailable() const = 0;
};

class MP_Game : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  static constexpr float kRevealDelay = 0.005f;
  static constexpr int32_t kControlsTutorial = 1;

  MP_Game(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);
  void activate(int32_t from, int32_t forward) override;
  void update(float dt) override;
  bool isRevealed() const { return m_revealDelay <= 0.0f; }

private:
  void reveal();

  float m_revealDelay = kRevealDelay;
  uint8_t m_startFirstEventTutorial = 0;
};
