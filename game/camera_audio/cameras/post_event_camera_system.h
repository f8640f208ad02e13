// After the player's finish viewport 0 becomes a television-style replay of the kart: a look from
// the front first, then the trackside cameras linked to the route sections the kart passes, with
// the chase view turning between rear and front in between; the results follow the best-placed
// local player on one screen.
#pragma once

#include "framework/game_stand_in_systems.h"
#include "framework/message_system.h"

#include <cstdint>

class CameraSystem;
class CameraTriggerComponent;
class Kart;
class KtViewportManagerModule;
class MultiplayerManagerSystem;
class PlayersSystem;
struct GameValueEntry;

class PostEventCameraSystem : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kViewports = 4;  // only entry 0 is used
  // The trackside camera linked to the kart's current route section, and that section; null when none.
  using RouteCamera = CameraTriggerComponent* (*)(const Kart& kart, const void** route, void* context);

  PostEventCameraSystem();
  ~PostEventCameraSystem() override;
  static GameSubsystem* make(KtIAllocPool* heap);

  // The "RaceToNext" handler with the UI system, when there is one.
  [[nodiscard]] KtErrorCode initialise() override;
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  void onRaceActivate() override;
  void onRaceDeactivate() override;
  // Results: one view of the best-placed local player; false when no local player races.
  bool onRaceToNext();
  // The game values' handles ("post_event_camera.*").
  void loadTweakables();

  // The route sections' cameras from the track space unless a test gives its own.
  static CameraTriggerComponent* trackRouteCamera(const Kart& kart, const void** route, void* context);
  RouteCamera routeCamera = &trackRouteCamera;
  void* routeCameraContext = nullptr;

  // From the owner at initialise; a test may set them.
  CameraSystem* cameras = nullptr;
  KtViewportManagerModule* viewports = nullptr;
  MultiplayerManagerSystem* multiplayer = nullptr;
  PlayersSystem* players = nullptr;

  Kart* followedKart[kViewports] = {};
  const void* lastRoute[kViewports] = {};
  float timer[kViewports] = {};
  bool lookBehindDone[kViewports] = {true, true, true, true};
  bool tracksideRunning[kViewports] = {};
  uint32_t tracksideCuts = 0;  // trackside cameras played to their end since the race began
  Kart* resultsKart = nullptr;
  bool nextLookBehind = true;
  bool raceFinished = false;
  bool followResultsKart = false;
  bool useStoredKart = false;
  Kart* storedKart = nullptr;

private:
  enum Value : uint32_t { kMaximumDistance, kObstructedTimeout, kMinimumDuration, kInitialLookBehind, kValueCount };
  void subscribe(bool on);
  void onFlowEvent(MessageRecord* record);
  void onFinished(MessageRecord* record);
  // A race (re)starts: the next finish opens with the look behind.
  void onRaceBegins(MessageRecord* record);
  void armOpening();
  void onUiRaceToNext(void* argument);
  void resetViewports();
  float value(Value which) const;
  // The replay once the opening look is over (c: viewport 0's chase camera).
  void replay(float dt, Entrant& entrant, bool fromKartList);

  const GameValueEntry* m_values[kValueCount] = {};
  MessageDelegate m_start{MessageDelegate::Callback::fromMember(this, &PostEventCameraSystem::onRaceBegins)};
  MessageDelegate m_restart{MessageDelegate::Callback::fromMember(this, &PostEventCameraSystem::onRaceBegins)};
  MessageDelegate m_finished{MessageDelegate::Callback::fromMember(this, &PostEventCameraSystem::onFinished)};
  MessageDelegate m_quit{MessageDelegate::Callback::fromMember(this, &PostEventCameraSystem::onFlowEvent)};
  bool m_uiHandlerAdded = false;
};
