// The kart spawner's objects through the race world's object control: each racer's helmet,
// add-on, body and kart made from their templates with the property maps they are spawned with.
#pragma once

#include "race/flow/kart_spawn_system.h"
#include "weapons/spawning/race_object_control.h"
#include "world/kt_world_object_module.h"

class KartSpawnObjectMaker final : public KartSpawnSystem::ObjectMaker {
public:
  static constexpr uint32_t kMaxObjects = 4 * KartSpawnSystem::kGridSlots;

  // control may be null: nothing is made then.
  explicit KartSpawnObjectMaker(RaceObjectControl* control) : m_control(control) {}
  // "WorldObject" "transform", "Model" "uri" (the asset id of the model's name; none for "", which
  // keeps the template's model), and for the kart "KartSkinTest" naming the body, helmet and
  // add-on made for it with the asset ids of its livery's materials, and "Kart" "racerPointer".
  // 0 when nothing was made (logged) or every id is taken.
  uint32_t make(const KartSpawnSystem::ObjectSpec& request) override;
  void destroy(uint32_t id) override;
  // The object an id names, null when none.
  KtWorldObjectHandle handleOf(uint32_t id) const { return id != 0 && id <= kMaxObjects ? m_objects[id - 1] : nullptr; }

private:
  RaceObjectControl* m_control;
  KtWorldObjectHandle m_objects[kMaxObjects] = {};
};

// The maker the game's kart spawner keeps: over the engine's world-object control.
struct KartSpawnWorldObjects {
  explicit KartSpawnWorldObjects(KtWorldObjectControlModule* module) : control(module) {}
  RaceWorldObjectControl control;
  KartSpawnObjectMaker maker{&control};
};
