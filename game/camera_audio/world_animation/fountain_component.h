// Two small race objects the mover manager steps past eRaceIdle: a fountain that fires its 24
// jets in pairs every half second while on, and a lily pad that sinks while a kart is on it and
// rises again after it is left.
#pragma once

#include "base/math/kt_vector4.h"
#include "camera_audio/world_animation/parent_transform_broadcaster.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"

#include <cstdint>

class KtEventComponent;
class KtWorldObjectNode;
class MoverManagerSystem;

namespace FountainEvents {
inline constexpr uint32_t kStart = 0xe1e39b3u, kStop = 0x7c8c8f2bu;
// The event of jet slot k (0 to 23): djb2 of "Jet01" .. "Jet24".
uint32_t jet(uint32_t slot);
} // namespace FountainEvents

class FountainComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kJets = 24;

  // Listed with the manager from creation to destruction.
  FountainComponent(MoverManagerSystem* owner, KtIAllocPool* pool);
  ~FountainComponent() override;
  // Finds the events and listens to "Start" and "Stop"; without them it never switches on.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // While on: every half second of race time the next jet fires with the one 12 further on.
  void update(double dt);

  KtEventComponent* events = nullptr;
  uint8_t active = 0;
  double time = 0.0;  // race seconds while on; never reset

private:
  KtErrorCode onEvent(uint32_t eventId, KtWorldObjectNode* sender);
  MoverManagerSystem* m_manager;
};

class LillypadComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  enum State : int32_t { kUp = 0, kLowering = 1, kDownWaiting = 2, kRising = 3 };
  static constexpr uint32_t kPadTriggered = 0xb97ea657u;

  LillypadComponent(MoverManagerSystem* owner, KtIAllocPool* pool) : m_manager(owner) { (void)pool; }
  // "timeToLower", "distanceToLower", "delayBeforeRise", "timeToRise": a missing one is 0 and gives 87.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Listed with the manager; the rest position is where the object stands; the static body's
  // geometries point at the object so kart probes find the pad.
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  void update(float dt);
  // Whether a kart (not a weapon) is registered with the broadcaster.
  bool hasKart() const;

  ParentTransformBroadcaster broadcaster;
  float timeToLower = 0.0f;
  float distanceToLower = 0.0f;
  float delayBeforeRise = 0.0f;
  float timeToRise = 0.0f;
  KtVector4 restPosition;
  int32_t state = kUp;
  float stateTime = 0.0f;
  KtEventComponent* events = nullptr;

private:
  // Only y moves: the pad goes straight down in the world whatever its rotation.
  void placeAtDepth(float depth);
  MoverManagerSystem* m_manager;
};
