// "perk": a marker over each racer's kart while one of its perk effects runs (grows in, shows a
// countdown for timed effects, wobbles when an instant effect fires, shrinks out), telling the
// kart's effects as an icon arrives and leaves. "perk_icons": the racer's three equipped perks,
// shown on the device while the race is on a second display.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "framework/message_system.h"
#include "hud/osd_page.h"

#include <cstdint>

class Entrant;
class PerkEffect;

class alignas(16) OsdControlPerkNode : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OPKN");
  enum Child : int32_t { kAnim, kIcon, kTimerGreen, kTimerYellow, kTimerRed, kTimerGrey, kNoTimer, kChildren = kNoTimer };
  enum MarkerState : int32_t { kHidden = 0, kGrowing = 1, kShowing = 2, kShrinking = 3 };
  static constexpr int32_t kNoInstant = 12;
  static constexpr int32_t kWreckInstant = 10;
  static constexpr int32_t kNoColour = 4;
  explicit OsdControlPerkNode(KtIUIServices* provider) : OsdControl(provider, kTypeCode) { onPageReset(); }
  const char* getClassName() const override { return "OsdControlPerkNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t nameHash, UiControl* child) override;
  // Passed on to "anim" and "icon".
  void setShown(uint8_t shown) override;
  void setOverrideName(const char* name) override { m_overrideName = name; }
  const char* getOverrideName() const override { return m_overrideName; }
  void setMatrix(const KtMatrix4& matrix) override { m_matrix = matrix; }
  const KtMatrix4* getMatrix() const override { return &m_matrix; }
  void onPageReset() override;
  void onPageUpdate(float dt) override;
  // An instant effect for the marker's racer: it waits until the marker can show it.
  void queueInstant(int32_t kind, int32_t colour) { pendingKind = kind, pendingColour = colour, pendingFlag = 1; }
  // The image of an instant kind ("" for none).
  static const char* instantImage(int32_t kind);
  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }

  Entrant* entrant = nullptr;
  int32_t state = kHidden;
  const PerkEffect* timed = nullptr;
  int32_t pendingKind = kNoInstant, pendingColour = kNoColour;
  uint8_t pendingFlag = 1;
  int32_t currentKind = kNoInstant, currentColour = kNoColour;
  uint8_t currentFlag = 1;
  float instantTimer = 0.0f;
  int32_t lastInstantKind = kNoInstant;
  int32_t timerChild = kNoTimer;
  float frame = 0.0f;
  float scaleTimer = 0.0f;
  float cooldown = 0.0f;
  float wobbleTimer = 0.0f;
  float wobbleScale = 1.0f;
  bool quickFinish = false;
  KtVector4 screenPoint{10.0f, 10.0f, 0.0f, 0.0f};
  float distance = 0.0f;
  float centreDistance = 0.0f;
  float markerScale = 0.0f;
  float opacity = 0.0f;
  float weight = 0.0f;
  float targetWeight = 0.0f;
  float heightOffset = 0.0f;

private:
  void takeTimedEffect();
  void checkWreck();
  void takePendingInstant();
  void stepInstant(float dt);
  void stepWobble(float dt);
  void stepState(float dt);
  void finish();
  void draw();
  int32_t glowColour() const;
  void postIcon(bool arrived) const;
  bool timedStillRunning() const;

  const char* m_overrideName = nullptr;
  KtMatrix4 m_matrix;
  UiControl* m_children[kChildren] = {};
};

class OsdControlPerkBase : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OPKC");
  static constexpr int32_t kMarkers = 8;
  static constexpr int32_t kNearest = 4;  // markers drawn at once, nearest first
  explicit OsdControlPerkBase(KtIUIServices* provider);
  const char* getClassName() const override { return "OsdControlPerkBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The "osd.perkeffect." values, looked up once.
  static void loadClassTweakables();
  void registerChild(uint32_t nameHash, UiControl* child) override;
  // The markers show themselves.
  void setShown(uint8_t shown) override { OsdControl::setShown(shown); }
  void setDrawEnabled(bool secondScreen) override { setDisplayMask(secondScreen ? 2 : 255); }
  void onPageReset() override;
  void onPageUpdate(float dt) override;
  void onRaceFlowInitialise() override;
  void onRaceFlowUninitialise() override;
  int32_t getCycleState() const override { return m_cycle.state; }
  OsdControlPerkNode* getMarker(int32_t i) const { return i >= 0 && i < kMarkers ? m_markers[i] : nullptr; }

private:
  void onInstantEffect(MessageRecord* record);
  void projectMarkers(float dt);

  OsdVisibilityCycle m_cycle;
  MessageDelegate m_instant;
  OsdControlPerkNode* m_markers[kMarkers] = {};
};

class OsdControlPerkIconsBase : public OsdControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OKNC");
  static constexpr int32_t kSlots = 3;
  explicit OsdControlPerkIconsBase(KtIUIServices* provider) : OsdControl(provider, kTypeCode) {}
  const char* getClassName() const override { return "OsdControlPerkIconsBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t nameHash, UiControl* child) override;
  void setShown(uint8_t shown) override;
  // The device screen while a second screen is in use, else nowhere.
  void setDrawEnabled(bool secondScreen) override { setDisplayMask(secondScreen ? 1 : 0); }
  void onPageReset() override { m_cycle.state = OsdVisibilityCycle::kHidden; }
  void onPageUpdate(float dt) override;
  int32_t getCycleState() const override { return m_cycle.state; }

private:
  OsdVisibilityCycle m_cycle;
  UiControl* m_children[kSlots] = {};
};

OSD_CONTROL_CLASS(OsdControlPerkBase);
OSD_CONTROL_CLASS(OsdControlPerkNode);
OSD_CONTROL_CLASS(OsdControlPerkIconsBase);
