// The settings of a moving race object: its trigger, loop behaviour, what a kart's touch does,
// its speed and network control; it remembers where the object started and carries what rides
// on it through its broadcaster.
#pragma once

#include "base/math/kt_matrix4.h"
#include "camera_audio/world_animation/parent_transform_broadcaster.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_component.h"

#include <cstdint>

class KtWorldObjectComponent;

class MoverBaseComponent : public KtGameComponent, public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  enum LoopBehaviour : int32_t { kReset = 0, kStop = 1, kLoop = 2, kPingPong = 3 };
  static constexpr uint32_t kNameCapacity = 64;

  void* getInterface(const KtObjectTypeInfo* type) override;
  // The name, then "AnimTrigger" (also running), "LoopBehaviour", "DestroyOnCollision",
  // "GhostOnCollision", "SlowOnCollision", "PushBackStrength", "StartSpeed", "StartDisabled",
  // "NetworkHostControlled": each missing one keeps its default and gives 87 (the last at once).
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // The object's transform becomes the start transform and, quietly, the broadcaster's; the
  // static body's geometries point at the object (probes and contacts find the mover by it).
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  // The object moved: riders are told through the broadcaster.
  void onTransformChanged(const KtMatrix4& transform) override { broadcaster.setTransform(transform); }
  // 0 "reset", 1 "stop", 2 "loop", 3 "ping pong"; any other text reads as "reset".
  int32_t getLoopBehaviour() const;
  // Points the geometries of object's static body at object, so probes and contacts find the
  // platform by them; nothing without a body.
  static void pointBodyAt(KtGameComponentHierarchy* object);
  // The world object this component belongs to, null when it has none.
  KtWorldObjectComponent* getObject() const;

  ParentTransformBroadcaster broadcaster;
  KtMatrix4 startTransform;
  char name[kNameCapacity] = {};  // the object's instance name; movers are known on the network by its hash
  char LoopBehaviour[16] = "reset";
  uint8_t DestroyOnCollision = 0;
  uint8_t GhostOnCollision = 0;
  uint8_t SlowOnCollision = 0;
  uint8_t StartDisabled = 0;
  float PushBackStrength = 0.0f;
  float StartSpeed = 1.0f;
  uint8_t NetworkHostControlled = 1;
  uint8_t running = 0;  // 1 while the mover advances
  uint8_t AnimTrigger = 0;
};
