// A world-object control for the race-world and kart tests: objects are numbered handles that are never
// read, and every make, move and destroy is kept.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/core/kt_error.h"
#include "base/value/kt_ivalue_container.h"
#include "base/value/kt_value.h"
#include "weapons/spawning/race_object_control.h"
#include "world/kt_game_component.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class RaceObjectRecorder : public RaceObjectControl {
public:
  struct Made {
    std::string templateName;
    bool live = true;
    KtMatrix4 transform;
    int32_t autoStart = -1;  // -1: no particle effect
    std::vector<KtGameComponent*> components;
  };
  KtWorldObjectHandle make(const char* templateName, KtIValueContainer* overrides) override;
  void destroy(KtWorldObjectHandle object) override;
  void setTransform(KtWorldObjectHandle object, const KtMatrix4& transform) override;
  KtMatrix4 getTransform(KtWorldObjectHandle object) override {
    Made* record = find(object);
    return record != nullptr ? record->transform : KtMatrix4();
  }
  uint32_t findComponents(KtWorldObjectHandle object, const KtObjectTypeInfo* type, KtGameComponent** out,
                          uint32_t max) override;

  // The record of a handle this recorder made; null for any other.
  Made* find(KtWorldObjectHandle object);
  uint32_t liveCount() const;
  static uint32_t indexOf(KtWorldObjectHandle object) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object) / 16) - 1; }

  std::vector<Made> made;
  uint32_t failFrom = 0xFFFFFFFFu;  // makes from this count on fail
  uint32_t moves = 0;
  // Components to hand to the next objects made (one list per object, in order).
  std::vector<std::vector<KtGameComponent*>> nextComponents;
};

inline KtWorldObjectHandle RaceObjectRecorder::make(const char* templateName, KtIValueContainer* overrides) {
  if (made.size() >= failFrom) {
    KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  Made record;
  record.templateName = templateName;
  // what the tests look at: the made transform and a particle effect's start flag
  KtIValueContainer* object = overrides != nullptr ? overrides->findContainer(KtShortName("WorldObject")) : nullptr;
  if (KtValue* transform = object != nullptr ? object->findValue(KtShortName("transform")) : nullptr)
    std::memcpy(static_cast<void*>(&record.transform), transform->getConstData(), sizeof(KtMatrix4));
  KtIValueContainer* effect = overrides != nullptr ? overrides->findContainer(KtShortName("ParticleEffect")) : nullptr;
  if (KtValue* start = effect != nullptr ? effect->findValue(KtShortName("autoStart")) : nullptr)
    record.autoStart = *static_cast<const uint8_t*>(start->getConstData());
  if (!nextComponents.empty()) {
    record.components = nextComponents.front();
    nextComponents.erase(nextComponents.begin());
  }
  made.push_back(record);
  return reinterpret_cast<KtWorldObjectHandle>(static_cast<uintptr_t>(made.size() * 16));
}

inline RaceObjectRecorder::Made* RaceObjectRecorder::find(KtWorldObjectHandle object) {
  if (object == nullptr) return nullptr;
  const uint32_t i = indexOf(object);
  return i < made.size() ? &made[i] : nullptr;
}

inline void RaceObjectRecorder::destroy(KtWorldObjectHandle object) {
  if (Made* record = find(object)) record->live = false;
}

inline void RaceObjectRecorder::setTransform(KtWorldObjectHandle object, const KtMatrix4& transform) {
  if (Made* record = find(object)) record->transform = transform, ++moves;
}

inline uint32_t RaceObjectRecorder::findComponents(KtWorldObjectHandle object, const KtObjectTypeInfo* type,
                                            KtGameComponent** out, uint32_t max) {
  Made* record = find(object);
  uint32_t n = 0;
  if (record == nullptr) return 0;
  for (KtGameComponent* c : record->components)
    if (n < max && KtObjectTypeInfo::isA(c->getType(), type)) out[n++] = c;
  return n;
}

inline uint32_t RaceObjectRecorder::liveCount() const {
  uint32_t n = 0;
  for (const Made& m : made) n += m.live ? 1 : 0;
  return n;
}
