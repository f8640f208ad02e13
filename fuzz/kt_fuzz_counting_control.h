// An object control for the race-object fuzz targets: numbered handles that are never read, and
// a count of what is live, so a target can check that every object made was destroyed.
#pragma once

#include "weapons/spawning/race_object_control.h"

#include <cstdint>

class CountingControl : public RaceObjectControl {
public:
  KtWorldObjectHandle make(const char*, KtIValueContainer*) override {
    ++live;
    return reinterpret_cast<KtWorldObjectHandle>(static_cast<uintptr_t>(++made * 16));
  }
  void destroy(KtWorldObjectHandle) override { --live; }
  void setTransform(KtWorldObjectHandle, const KtMatrix4&) override {}
  KtMatrix4 getTransform(KtWorldObjectHandle) override { return KtMatrix4(); }
  uint32_t findComponents(KtWorldObjectHandle, const KtObjectTypeInfo*, KtGameComponent**, uint32_t) override { return 0; }
  int64_t live = 0;
  uint64_t made = 0;
};
