// A moving walkway: every update what stands in its zone (karts) is shifted along the zone's
// forward axis at its speed, each rider once however many of its geometries touch.
#pragma once

#include "world/kt_game_component.h"

#include <cstdint>

class KtEventComponent;
class KtStaticPhysicsComponent;
class KtWorldObjectNode;
class MoverManagerSystem;

class TravellatorZoneComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kActivate = 0xb2923526u, kDeactivate = 0x9d90ffdfu;
  static constexpr uint32_t kChangeSpeed = 0x8cd07dcu, kSpeedData = 0xe1c1776u;
  // A stack pool of 1024 bytes holds the riders' listeners.
  static constexpr uint32_t kMaxListeners = 1024 / sizeof(void*);

  TravellatorZoneComponent(MoverManagerSystem* owner, KtIAllocPool* pool) : manager(owner) { (void)pool; }
  ~TravellatorZoneComponent() override;

  // The static physics (87 without one, nothing else set up), "ChangeSpeed", "EventActivated"
  // (true: waits for "ActivateTravellator"), "Speed" (87 when missing).
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override;
  KtErrorCode deactivate() override { return 0; }
  void update(double dt);
  KtErrorCode onEvent(uint32_t eventId, KtWorldObjectNode* sender);

  MoverManagerSystem* manager;
  uint8_t active = 1;
  KtStaticPhysicsComponent* staticPhysics = nullptr;
  float Speed = 0.0f;
  KtEventComponent* events = nullptr;
  uint32_t moved = 0;  // riders moved by the last update
  char name[32] = {};

private:
  bool m_listening = false;
};
