// "op_hud_main": the part of the HUD that belongs to the whole screen, the start lights and a
// progress element, each in a single-view and a split-screen form. Every frame the pair that fits
// the local player count is updated and the other pair hidden.
#pragma once

#include "hud/osd_page.h"

#include <cstdint>

class OP_HudMain : public OsdPage {
public:
  static constexpr uint32_t kElements = 4;
  enum Element : int32_t { kLightsSingle = 0, kLightsSplit = 1, kProgressSingle = 2, kProgressSplit = 3 };
  static const UiPageName kName;
  static const UiPageName kElementNames[kElements];
  // The start lights' two control classes: the row and its lights.
  static const OsdControlType kStartLightTypes[2];

  OP_HudMain(OsdPageManager* manager, KtUIModule* uiModule, KtIAllocPool* allocator)
      : OsdPage(manager, uiModule, allocator, &kName) {}

  void registerControl(uint32_t nameHash, UiControl* control) override;
  // "OSLB" and "OSLN" with no object reserved; codes to results (two) when given.
  void onUiInit() override { registerComponentTypes(nullptr); }
  void registerComponentTypes(KtErrorCode* results);
  // The start lights' shared values.
  void loadTweakables() override;
  void reset() override;
  // The single pair while fewer than two players share the screen, else the split pair; the
  // other pair is hidden.
  void update(float dt) override;
  OsdControl* getControl(int32_t index) const;
  UiControl* getControlAt(uint32_t index) override { return getControl(static_cast<int32_t>(index)); }

  void onRaceFlowInitialise() override { forward(OsdNotification::kInitialise); }
  void onRaceFlowUninitialise() override { forward(OsdNotification::kUninitialise); }
  void onRaceFlowBegin() override { forward(OsdNotification::kBegin); }
  void onRaceFlowStart() override { forward(OsdNotification::kStart); }
  void onRaceFlowRestart() override { forward(OsdNotification::kRestart); }
  void onRaceFlowFinished() override { forward(OsdNotification::kFinished); }
  void onRaceFlowQuit() override { forward(OsdNotification::kQuit); }
  void onRacePause() override { forward(OsdNotification::kPause); }
  void onRaceUnpause() override { forward(OsdNotification::kUnpause); }

  // Whether the whole screen shows one view (the players system's local count below 2).
  static bool isSingleView();

private:
  void forward(OsdNotification notification);

  OsdControl* m_elements[kElements] = {};
};
