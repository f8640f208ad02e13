// "op_hud": the HUD of the racer shown in viewport 0. The page binds the screen's 24 named
// elements, registers the component types of the HUD control classes and hands every page event
// down to its elements in element order; each element reads the race for itself.
#pragma once

#include "hud/osd_page.h"

#include <cstdint>

class KtUIModule;

// The HUD control classes of op_hud, in registration order.
inline constexpr uint32_t kOsdHudControlTypes = 29;
extern const OsdControlType kOsdHudControlTypeTable[kOsdHudControlTypes];

class OP_Hud : public OsdPage {
public:
  static constexpr uint32_t kElements = 24;
  enum Element : int32_t { kScreenFade = 0, kPerk = 12, kPowerup = 16, kBoost = 19, kDailyTimer = 23 };
  static const UiPageName kName;
  static const UiPageName kElementNames[kElements];

  OP_Hud(OsdPageManager* manager, KtUIModule* uiModule, KtIAllocPool* allocator);
  ~OP_Hud() override;

  // The control classes' game values: each race info class's once, then the other elements'.
  void loadTweakables() override;
  // The 29 component types with no object reserved; a type that cannot register is reported and
  // the next still registers. The codes answered go to results when given.
  void onUiInit() override { registerComponentTypes(nullptr); }
  void registerComponentTypes(KtErrorCode* results);
  void onUiShutdown() override {}
  // The elements' reset; the page's own transition state is kept.
  void reset() override;
  void preUpdate() override;
  void update(float dt) override;
  // Binds a HUD control of an element's name to its slot; a control of another class is refused
  // with a log line.
  void registerControl(uint32_t nameHash, UiControl* control) override;
  // The element of index 0-23, null otherwise or while unbound.
  OsdControl* getControl(int32_t index) const;
  UiControl* getControlAt(uint32_t index) override { return getControl(static_cast<int32_t>(index)); }
  // The "boost" element's answers; nothing, false or null while it is not bound.
  void setBoostTutorialFocus(bool focus);
  const KtVector4* getBoostNodeScreenPosition(int32_t node);
  bool isBoostReady() const;

  // The in-game tutorial's hold on the power-up button; nothing (0, false) while it is unbound.
  void setPowerupTutorialFocus(bool focus);
  void setPowerupTutorialStage(int32_t stage);
  int32_t getPowerupTutorialStage() const;
  bool isPowerupReady() const;
  // Where the power-up button's node lies on screen (the in-game tutorial points at it); null
  // without the control.
  const KtVector4* getPowerupNodeScreenPosition(int32_t node);

  void onRaceFlowInitialise() override { forward(OsdNotification::kInitialise); }
  void onRaceFlowUninitialise() override { forward(OsdNotification::kUninitialise); }
  void onRaceFlowEnter() override { forward(OsdNotification::kEnter); }
  void onRaceFlowBegin() override { forward(OsdNotification::kBegin); }
  void onRaceFlowStart() override { forward(OsdNotification::kStart); }
  void onRaceFlowRestart() override { forward(OsdNotification::kRestart); }
  void onRaceFlowFinished() override { forward(OsdNotification::kFinished); }
  void onRaceFlowQuit() override { forward(OsdNotification::kQuit); }
  void onRacePause() override { forward(OsdNotification::kPause); }
  void onRaceUnpause() override { forward(OsdNotification::kUnpause); }

private:
  void forward(OsdNotification notification);

  OsdControl* m_elements[kElements] = {};
};
