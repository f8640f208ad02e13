// The split-screen side of local multiplayer: how many local players share the screen, the
// viewport layout, which camera layer objects are on and which entrant each viewport follows.
#pragma once

#include "base/text/kt_interned_name.h"
#include "game_subsystem.h"
#include "message_system.h"

#include <cstdint>
#include <string>
#include <vector>

class KtInputActionSource;
class ViewportCameraBinder;
struct RaceEntrantSlot;

// The bus event of a viewport changing hands.
struct ViewportChangedRecord : MessageRecord {
  RaceEntrantSlot* entrant = nullptr;
  RaceEntrantSlot* previous = nullptr;
  uint32_t viewport = 0;
};

class MultiplayerManagerSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // The viewport manager's layouts used here.
  static constexpr int32_t kSingleView = 0;
  static constexpr int32_t kTwoViews = 2;
  static constexpr int32_t kFourViews = 4;
  static constexpr uint32_t kMaxViewports = 4;

  // Registers the console commands, takes the input system from the owner and enables the system.
  [[nodiscard]] KtErrorCode initialise() override;
  // The debug viewport mode: players 0-3 toggle it ("DebugCamera Fov Decrease" or "Arrow Down");
  // while it is on each player moves viewport i to the next or previous entrant.
  [[nodiscard]] KtErrorCode update(float dt) override;
  void setInput(KtInputActionSource* input);

  // Stores count and sets the layout: single when forced, else 0, 2, 4 for 1, 2, 3-4 players;
  // above 4 the count becomes 0 and the layout 4.
  void setPlayerCount(uint32_t count, bool forceSingleView);
  // single: one player on one view; else the local players' layout, and the camera layer
  // objects of viewports 0 to n-1 enabled (all four for three players).
  void applyViewportLayout(bool single);
  // Layout 0 and one player; answers 1.
  int32_t resetToSingleView();
  // The entrant shown in viewport loses it, entrant gains it, "VIEWPORTCHANGED" is posted.
  void assignViewport(RaceEntrantSlot* entrant, uint32_t viewport);
  // The race set-up's first step, once the karts stand: the local players' entrants take the
  // viewports 0, 1, ... in the order of the local players.
  void assignLocalPlayerViewports();
  // Its second step: each viewport 0-3 whose camera layer object exists shows that object's
  // camera. Nothing without a binder.
  void bindViewportCameras();
  void setCameraBinder(ViewportCameraBinder* binder) { m_cameraBinder = binder; }
  // The "setviewport" command over its integer arguments: 88 and the error line unless there
  // are exactly two.
  int32_t setViewportCommand(uint32_t count, const int32_t* arguments);

  uint32_t getPlayerCount() const { return m_playerCount; }
  int32_t getLayout() const { return m_layout; }
  bool isDebugViewports() const { return m_debugViewports != 0; }
  // The camera layer objects enabled by the last layout, in viewport order.
  const std::vector<std::string>& getEnabledCameraLayers() const { return m_enabledCameraLayers; }
  // "MainLayer_GameCamera" for viewport 0, "MainLayer_GameCamera_<n>" for the others.
  static std::string cameraLayerName(uint32_t viewport);

private:
  void setLayout(int32_t layout);
  void enableCameraLayers(uint32_t count);
  // The debug input actions, interned once: each pair's two names do the same.
  enum DebugAction : uint32_t { kToggle, kNext, kPrevious, kActionPairs };
  bool pressed(uint32_t player, DebugAction action) const;
  void stepViewportEntrant(uint32_t viewport, int32_t step);

  ViewportCameraBinder* m_cameraBinder = nullptr;
  KtInputActionSource* m_input = nullptr;
  KtInternedName m_actions[kActionPairs][2];
  uint8_t m_debugViewports = 0;
  uint32_t m_playerCount = 1;
  int32_t m_layout = kSingleView;
  std::vector<std::string> m_enabledCameraLayers;
};
