// The HUD controls' race: the race fixture cut to four racers (kart 0 the player's, viewed in
// viewport 0), a HUD page manager over it whose op_hud binds the controls a test makes, and
// child parts that keep what the controls hand them.
#pragma once

#include "game/race/race_test_world.h"
#include "game/ui/ui_test_parts.h"

#include "base/config/kt_config_store.h"
#include "hud/op_hud.h"
#include "hud/osd_page_manager.h"

#include <memory>
#include <string>
#include <vector>

// A part with a node matrix, as the anchors and the bar's ends are.
class OsdNodePart : public UiTestPart {
public:
  const KtMatrix4* getNodeWorldMatrix(int32_t) override { return &node; }
  KtMatrix4 node;
};

class OsdRaceTestWorld : public RaceTestWorld {
public:
  static constexpr int kRacers = 4;
  // Four racers on the roster; a HUD with "Hud.visible" and the given switches ("key=value").
  void SetUp() override;
  void TearDown() override;
  // The HUD manager (again) with these configuration switches.
  void makeHud(const std::vector<std::string>& switches = {});
  // Racers 0 .. count-1 on the roster, in order.
  void keepRacers(int count);
  // The race flow walked to running (enter, loaded, starting, running).
  void runRace();
  // Binds control under its element name in op_hud.
  void bind(const char* element, OsdControl& control);
  // One HUD frame of dt.
  void hudFrame(float dt = kStep) { hud->update(dt); }
  void hudFrames(int n, float dt = kStep) {
    for (int i = 0; i < n; ++i) hudFrame(dt);
  }
  // The race-mode table's index of a known mode's name.
  void setMode(const char* name);
  OP_Hud& page() { return *hud->getHud(); }

  KtConfigStore config;
  std::unique_ptr<OsdPageManager> hud;
  int keptRacers = kRaceKarts;
};

class UiSystem;
// A second display plugged in for the scope: the UI system's flag, with a UI system of its own
// when the game has none.
class OsdSecondDisplay {
public:
  OsdSecondDisplay();
  ~OsdSecondDisplay();

private:
  std::unique_ptr<UiSystem> m_own;
  UiSystem* m_ui = nullptr;
};
