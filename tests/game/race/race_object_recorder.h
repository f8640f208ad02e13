// A world-object control for the race-world tests: objects are numbered handles that are never
// read, and every make, move and destroy is kept.
#pragma once

#include "base/math/kt_matrix4.h"
#include "race/placement/race_object_control.h"

#include <cstdint>
#include <string>
#include <vector>

class RaceObjectRecorder : public RaceObjectControl {
public:
  struct Made {
    std::string templateName;
    bool live = true;
    KtMatrix4 transform;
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
