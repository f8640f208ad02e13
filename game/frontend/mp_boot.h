// "mp_boot": the first page of every run. Behind the logos, the legal text and a spinner it waits
// for the front-end file groups, sound banks, perk data and game values, makes the lead player,
// loads the save, keeps the legal text up for its minimum time and chooses the first real page.
// Over loading and races it doubles as a logo watermark when the HUD asks for one.
#pragma once

#include "frontend/menu_page.h"

#include <cstdint>

struct GameValueEntry;

class MP_Boot : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  enum Child : int32_t { kLogoA = 0, kLogoAAnim, kLogoB, kLogoBAnim, kLegalAnim, kLegal, kSpinner, kChildren };
  static constexpr float kStallSeconds = 60.0f;
  static constexpr float kLoadingLeaveDelay = 0.5f;
  static constexpr float kBackdropWait = 0.25f;  // seconds the legal screen waits for the backdrop

  MP_Boot(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);

  void loadTweakables() override;
  void activate(int32_t from, int32_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void update(float dt) override;
  bool showsScreen() const override;

  int32_t getSubState() const { return m_subState; }
  // The last step code (0-14), also the spinner's colour.
  int32_t getStepCode() const { return m_stepCode; }
  // The boot watch: running, its seconds and step (1-4), and whether it has reported a stall.
  bool isWatchActive() const { return m_watchActive; }
  int32_t getWatchStep() const { return m_watchStep; }
  const char* getLegalText() const { return m_legalText; }
  UiControl* getChild(int32_t child) const { return child >= 0 && child < kChildren ? m_children[child] : nullptr; }

private:
  void updateWatermark(uint32_t appState);
  void updateSequence(float dt);
  void subStateShowLegal();
  void subStateLoadGroups();
  void subStateWaitSave();
  void subStateLegalTime();
  void subStateFadeOff();
  void leave();
  void showLogos();
  void setSpinnerStep(int32_t code);
  void startWatch(int32_t step);
  void prepareLegalText();
  static void onGemsGiftClosed(void* page);

  int32_t m_subState = 0;
  float m_subTimer = 0.0f;
  int32_t m_stepCode = 0;
  uint8_t m_toDriverSelect = 0;
  bool m_groupsRequested = false;
  bool m_saveReported = false;
  float m_backdropWait = 0.0f;
  bool m_screenBlack = false;  // the activation's black screen, until the legal screen clears it
  bool m_backdropLeft = false;  // the main-menu backdrop taken down for a race loaded under the boot
  float m_frameDt = 0.0f;
  bool m_watchActive = false;
  float m_watchTime = 0.0f;
  int32_t m_watchStep = 0;
  UiControl* m_children[kChildren] = {};
  char m_legalText[2048] = {};
  const GameValueEntry* m_minimumTimeOnLegal = nullptr;
  const GameValueEntry* m_transitionOffTime = nullptr;
};
