// "mp_ingame_tutorial": the page the race shows one of its thirteen tutorials on. The manager
// writes the tutorial and its pending flag; the page shows the tutorial's picture or points at
// the HUD's boost or power-up control, and leaves once the player has closed or used it.
#pragma once

#include "frontend/menu_page.h"

#include <cstdint>

// What the tutorial page drives outside the menus; tests put a scripted one in its place.
class InGameTutorialServices {
public:
  virtual ~InGameTutorialServices() = default;
  static InGameTutorialServices& get();
  static void set(InGameTutorialServices* services);
  static InGameTutorialServices& game();

  virtual void showImage(int32_t image) = 0;
  // Up and not yet finished by the player.
  virtual bool isImageShown() const = 0;
  virtual void hideImage() = 0;
  // The HUD control (3 boost, 4 power-up) focused for its hint, with the backing fade and the
  // hint pointing at it; off takes all three away.
  virtual void pointAtHud(int32_t tutorial, bool on) = 0;
  // A touch began inside that control's touch zone this frame.
  virtual bool touchedHud(int32_t tutorial) const = 0;
  // The power-up control's tutorial stage.
  virtual int32_t powerupStage() const = 0;
  virtual void setPowerupStage(int32_t stage) = 0;
  // The profile's analytics tutorial step, the analytics trigger (with a value), the step event.
  virtual void advanceTutorialStep(int32_t step) = 0;
  virtual void postTrigger(int32_t trigger, int32_t value) = 0;
  virtual void logTutorialStep(int32_t step, int32_t value) = 0;
  virtual int64_t nowMilliseconds() const = 0;
  // The first event's tutorial takes the player's kart back.
  virtual void releaseKart() = 0;
};

class MP_InGame_Tutorial : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  static constexpr int32_t kTutorials = 13;
  static constexpr float kMinimumTime = 0.5f;  // an image stays at least this long (not tutorial 1)
  static constexpr int32_t kMenuSelect = 0, kMenuBack = 1;

  using MenuPage::MenuPage;
  void activate(int32_t from, int32_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void update(float dt) override;
  int32_t getShownTutorial() const { return m_tutorial; }

private:
  bool leaveWanted(float dt);
  void leave();

  int32_t m_tutorial = kTutorials;  // the tutorial shown; 13 none
  float m_time = 0.0f;
  int64_t m_startTime = 0;  // tutorial 5's start, host milliseconds
  bool m_left = false;
  bool m_imageClosed = false;  // the player has finished the picture
};
