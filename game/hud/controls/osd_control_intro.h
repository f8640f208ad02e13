// "intro" of op_hud: the HUD's part of a race start. It drives the start lights it carries
// ("starting_lights"), brings the racer's three equipped perks in one after another while the
// grid waits and takes them away just before the intro wait ends, and plays the "go" banner at
// the start. Nothing of it advances while a race mode's first-time tutorial image is up.
#pragma once

#include "hud/osd_page.h"

#include <cstdint>

class OsdControlStartLightBase;
struct GameValueEntry;

class OsdControlIntroBase : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OINC");
  enum Child : int32_t {
    kStartingLights, kGoAnim, kGo, kPerksTitle, kPerk00Anim, kPerk01Anim, kPerk02Anim, kPerk00, kPerk01, kPerk02,
    kSegmentAnim, kSegment, kSegmentText, kChildren
  };
  enum GoState : int32_t { kGoIdle = 0, kGoIn = 1, kGoHold = 2, kGoOut = 3 };
  enum PerksState : int32_t { kPerksIdle = 0, kPerksIn = 1, kPerksHold = 2, kPerksOut = 3 };
  static constexpr int32_t kSlots = 3;
  static constexpr float kGoInEnd = 0.33333334f;
  static constexpr float kGoOutStart = 1.6666667f;
  static constexpr float kGoOutEnd = 2.0f;
  static constexpr float kPerkIn = 0.6666667f;
  static constexpr float kPerkLeaveBefore = 0.66666675f;
  static constexpr float kPerkOutStart = 1.6666667f;
  static constexpr float kPerkOutEnd = 2.3333335f;

  explicit OsdControlIntroBase(KtIUIServices* provider) : OsdControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "OsdControlIntroBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t nameHash, UiControl* child) override;
  // Hiding passes to every child but the start lights (which keep their own visibility).
  void setShown(uint8_t shown) override;
  // With a second screen in use the intro is drawn there only.
  void setDrawEnabled(bool secondScreen) override { setDisplayMask(secondScreen ? 2 : 255); }
  void loadTweakables() override;

  void onPageReset() override;
  void onPageUpdate(float dt) override;
  void onRaceFlowInitialise() override;
  void onRaceFlowUninitialise() override;
  void onRaceFlowEnter() override;
  void onRaceFlowBegin() override;
  void onRaceFlowStart() override;
  void onRaceFlowRestart() override;
  int32_t getCycleState() const override { return m_cycle.state; }

  int32_t getGoState() const { return m_goState; }
  int32_t getPerksState() const { return m_perksState; }
  float getPerkFraction(int32_t slot) const { return slot >= 0 && slot < kSlots ? m_fraction[slot] : 0.0f; }
  bool isWaitingForTutorialImage() const { return m_imagePending; }
  OsdControlStartLightBase* getStartLights() const { return m_lights; }

private:
  // True while the tutorial image or the first event's early stages hold the intro.
  bool holdForTutorial();
  void updateGo(float dt);
  void updatePerks(float dt);
  void showPerks();

  OsdVisibilityCycle m_cycle;
  int32_t m_goState = kGoIdle;
  float m_goTimer = 0.0f;
  float m_goHold = 0.0f;
  int32_t m_perksState = kPerksIdle;
  float m_delay[kSlots] = {};
  float m_timer[kSlots] = {};
  float m_fraction[kSlots] = {};
  bool m_imagePending = false;
  bool m_imageLeavingSeen = false;
  UiControl* m_children[kChildren] = {};
  OsdControlStartLightBase* m_lights = nullptr;
  const GameValueEntry* m_totalLength = nullptr;
  const GameValueEntry* m_goDelay = nullptr;
};

OSD_CONTROL_CLASS(OsdControlIntroBase);
