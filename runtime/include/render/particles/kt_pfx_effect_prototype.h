// An effect's template: simple and advanced emitter descriptions, the emitter order list, one
// effect setting, the name hash, and a user count whose release callback runs at zero.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "render/particles/kt_pfx_emitter_description.h"

#include <cstdint>

class KtPfxEffectPrototype {
public:
  using ReleaseCallback = KtDelegate<void(KtPfxEffectPrototype*)>;

  explicit KtPfxEffectPrototype(KtIAllocPool* pool);
  // Releases the descriptions.
  ~KtPfxEffectPrototype();
  KtPfxEffectPrototype(const KtPfxEffectPrototype&) = delete;
  KtPfxEffectPrototype& operator=(const KtPfxEffectPrototype&) = delete;

  // An effect without emitters.
  void setUp(int32_t nameHash);
  // Takes a user of every description's resource.
  void finalise();
  // Gives those users back, clears every description and empties the three lists.
  void releaseDescriptions();

  void addUser() { ++m_users; }
  // At zero the release callback runs.
  void removeUser();
  uint32_t getUserCount() const { return m_users; }
  void setReleaseCallback(const ReleaseCallback& callback) { m_onRelease = callback; }

  KtVector<KtPfxSimpleEmitterDescription>& simpleDescriptions() { return m_simple; }
  KtVector<KtPfxAdvancedEmitterDescription>& advancedDescriptions() { return m_advanced; }
  // Entry i names emitter i: below the simple count a simple position, from it upwards the
  // simple count plus an advanced position.
  KtVector<uint32_t>& order() { return m_order; }
  // The description an order position names; null when it names the other kind or nothing.
  KtPfxSimpleEmitterDescription* simpleAt(uint32_t orderPosition);
  KtPfxAdvancedEmitterDescription* advancedAt(uint32_t orderPosition);
  // Grows the three lists' capacities to at least these (no maxima); 12 leaves them as they were.
  [[nodiscard]] KtErrorCode reserve(uint32_t simple, uint32_t advanced, uint32_t order);

  uint8_t getSetting0() const { return m_setting0; }
  void setSetting0(uint8_t value) { m_setting0 = value; }
  int32_t getNameHash() const { return m_nameHash; }

private:
  KtVector<KtPfxSimpleEmitterDescription> m_simple;
  KtVector<KtPfxAdvancedEmitterDescription> m_advanced;
  KtVector<uint32_t> m_order;
  uint32_t m_users = 0;
  ReleaseCallback m_onRelease;
  int32_t m_nameHash = 0;
  uint8_t m_setting0 = 0;
};
