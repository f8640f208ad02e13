// The two settings panels: "mp_fe_my_stuff" from the main menu (terms, report, rate with its
// one-time reward, gender, sound, music, steering, tilt sensitivity, social posting, purchase
// gates, the player's name) and "mp_controls" from the pause page (sound, music, steering).
// Both edit the lead player's profile, slide in and out over "ui.mp_my_stuff.transitionTime"
// and close on a tap outside the panel.
#pragma once

#include "frontend/menu_page.h"

#include <cstdint>

struct GameValueEntry;
struct PlayerProfile;
class UiButton;
class UiButtonControls;
class UiButtonOverride;
class UiButtonSlider;
class UiButtonSliderToggle;

// The slider's scroll ticks: one whenever the value has moved more than 0.1 from the last tick,
// so a drag never ticks more than once per tenth.
class SettingsSliderTicks {
public:
  // The drag's value this frame; true when it ticks.
  bool drag(float value);
  // The drag ended; true when one was in progress (the closing tick).
  bool release();
  float getLast() const { return m_last; }

private:
  float m_last = -1.0f;  // -1: no drag in progress
};

// What both panels share: the back, audio and steering buttons, their refresh from the profile
// and their presses.
class SettingsPanel {
public:
  // The button ids of the shared actions in each page.
  struct Ids {
    uint8_t back, sound, music, slider, tilt, analogueFlip, analogue, digitalFlip, digital;
  };
  // Indices in the page's child table of the controls the panel drives.
  struct Children {
    int32_t hitbox, anim, exit, audio, music, tilt, slider, analogue, analogueFlip, digital, digitalFlip, gamepadBase,
        gamepadPanel, gamepadIcon, gamepadText;
  };
  // inRace: the controls page over a paused race (audio applied to the race, no slider ticks).
  SettingsPanel(UiPage* page, UiControl** controls, const Ids& ids, const Children& children, bool inRace);
  void create();
  void destroy();
  void bind();
  void unbind();
  // The options' looks from the profile (see the cpp for the game-pad case).
  void refresh(const PlayerProfile& profile, float disabledAlpha);
  // Back pressed: the panel closes; true when it did.
  bool handleBack();
  // The first pressed audio or steering button acts; true when one did.
  bool handleOptions(PlayerProfile& profile);
  SettingsSliderTicks& ticks() { return m_ticks; }
  UiButtonSlider* getSlider() const { return m_slider; }
  UiButtonControls* getTilt() const { return m_tilt; }
  UiButtonControls* getAnalogue() const { return m_analogue; }
  UiButtonControls* getDigital() const { return m_digital; }
  UiButton* getAnalogueFlip() const { return m_analogueFlip; }
  UiButton* getDigitalFlip() const { return m_digitalFlip; }

private:
  UiPage* m_page;
  UiControl** m_controls;
  Ids m_ids;
  Children m_children;
  bool m_inRace;
  UiButton* m_back = nullptr;
  UiButtonOverride* m_sound = nullptr;
  UiButtonOverride* m_music = nullptr;
  UiButtonSlider* m_slider = nullptr;
  UiButtonControls* m_tilt = nullptr;
  UiButton* m_analogueFlip = nullptr;
  UiButtonControls* m_analogue = nullptr;
  UiButton* m_digitalFlip = nullptr;
  UiButtonControls* m_digital = nullptr;
  SettingsSliderTicks m_ticks;
};

class MP_MyStuff : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  enum Child : int32_t {
    kScreenHitbox, kTransitionAnim, kStringTitle, kStringControls, kStringDriverName, kStringFacebook, kStringGates,
    kStringAudio, kStringGender, kButtonExit, kButtonTerms, kButtonReport, kButtonRate, kButtonMale, kButtonFemale,
    kButtonAudio, kButtonMusic, kButtonTilt, kButtonTiltSensitivity, kButtonAnalogue, kButtonAnalogueFlip,
    kButtonDigital, kButtonDigitalFlip, kButtonFacebookToggle, kButtonGatesToggle, kButtonDriverName, kRateGemsBadge,
    kGamepadBase, kGamepadPanel, kGamepadIcon, kGamepadText, kChildren
  };
  MP_MyStuff(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);
  ~MP_MyStuff() override;
  void init() override;
  void shutdown() override;
  void loadTweakables() override;
  void activate(int32_t previousPage, int32_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void preUpdate() override;
  void update(float dt) override;
  SettingsPanel& getPanel() { return m_panel; }
  // The rate button's action: the rating page, and the reward the first time only.
  void rate(PlayerProfile& profile);

private:
  bool handleOwnPress(PlayerProfile& profile);

  UiControl* m_controls[kChildren] = {};
  SettingsPanel m_panel;
  UiButton* m_terms = nullptr;
  UiButton* m_report = nullptr;
  UiButton* m_rate = nullptr;
  UiButtonOverride* m_male = nullptr;
  UiButtonOverride* m_female = nullptr;
  UiButtonSliderToggle* m_social = nullptr;
  UiButtonSliderToggle* m_gates = nullptr;
  UiButton* m_name = nullptr;
  char m_nameText[32] = {};
  const GameValueEntry* m_transitionTime = nullptr;
  const GameValueEntry* m_disabledAlpha = nullptr;
  const GameValueEntry* m_rateGems = nullptr;
};

class MP_Controls : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  enum Child : int32_t {
    kScreenHitbox, kTransitionAnim, kStringAudio, kStringControls, kButtonExit, kButtonAudio, kButtonMusic,
    kButtonTilt, kButtonTiltSensitivity, kButtonAnalogue, kButtonAnalogueFlip, kButtonDigital, kButtonDigitalFlip,
    kGamepadBase, kGamepadPanel, kGamepadIcon, kGamepadText, kChildren
  };
  MP_Controls(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);
  ~MP_Controls() override;
  void init() override;
  void shutdown() override;
  void loadTweakables() override;
  void activate(int32_t previousPage, int32_t forward) override;
  void transitionOff(int32_t nextPage, uint8_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void preUpdate() override;
  void update(float dt) override;
  SettingsPanel& getPanel() { return m_panel; }

private:
  UiControl* m_controls[kChildren] = {};
  SettingsPanel m_panel;
  const GameValueEntry* m_transitionTime = nullptr;
  const GameValueEntry* m_disabledAlpha = nullptr;
};
