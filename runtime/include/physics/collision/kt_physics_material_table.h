// Surface materials: the record every geometry refers to, the table that holds them and the
// mixing of two materials for a touching pair.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtPhysicsSimulation;
struct KtPhysicsBroadphasePair;

// A material's swept-contact veto, called with the pair and the material's userWordB:
// non-zero drops the pair's swept contacts of the step.
using KtPhysicsSweptVeto = int32_t (*)(const KtPhysicsBroadphasePair* pair, uintptr_t user);

struct KtPhysicsMaterial {
  uint32_t name = 0;  // four-character tag
  float restitution = 0.0f;
  float friction = 0.4f;
  float cfm = 0.01f;
  float correctionVel = 1.0f;
  float minBounceVel = 0.0f;
  float minSoftK = 0.0f;
  float minSoftS = 0.0f;
  float maxSoftK = 0.0f;
  float maxSoftS = 0.0f;
  float speedForMaxSoftness = 0.0f;
  float dynamicScale = 0.0f;
  float dynamicThreshold = 10.0f;
  uint32_t colour = 0xb4ffffffu;  // red low byte, then green, blue, alpha on top
  uint32_t sheet = 0;
  uintptr_t userWordA = 0;  // the game's
  uintptr_t userWordB = 0;
  KtPhysicsSweptVeto sweptVeto = nullptr;
};

// One block of fixed-stride entries, a material then the registered extension space each,
// set up once and looked up by tag.
class KtPhysicsMaterialTable {
public:
  explicit KtPhysicsMaterialTable(KtPhysicsSimulation* owner) : m_owner(owner) {}
  ~KtPhysicsMaterialTable();
  KtPhysicsMaterialTable(const KtPhysicsMaterialTable&) = delete;
  KtPhysicsMaterialTable& operator=(const KtPhysicsMaterialTable&) = delete;

  static uint32_t getEntrySize(uint32_t alignment);
  // Only the first successful call counts; later calls answer 0 and change nothing.
  // 12 (reported, table left unset) when the block cannot be allocated.
  [[nodiscard]] KtErrorCode init(uint32_t count, uint32_t extraSize, uint32_t alignment);
  // Null before init or for index >= count.
  KtPhysicsMaterial* get(uint32_t index) const;
  // The first entry named tag; an unknown tag gives the first (default) entry, with code 2
  // recorded unless the tag is 0; null when the table has no entries.
  KtPhysicsMaterial* find(uint32_t tag) const;
  void setUserWordA(uint32_t tag, uintptr_t value);
  void setUserWordB(uint32_t tag, uintptr_t value);

  uint32_t getCount() const { return m_count; }
  uint32_t getStride() const { return m_stride; }
  bool isInitialised() const { return m_initialised != 0; }

private:
  KtPhysicsSimulation* m_owner;
  uint8_t* m_entries = nullptr;
  uint32_t m_count = 0;
  uint32_t m_stride = 0;
  uint8_t m_initialised = 0;
};

// The two materials of a contact and their mixed values, kept in the contact's record.
struct KtPhysicsMaterialPair {
  const KtPhysicsMaterial* materialA = nullptr;
  const KtPhysicsMaterial* materialB = nullptr;
  KtPhysicsMaterial combined;

  // a itself when a and b are one entry; the cached values when the pair already holds
  // {a, b} in either order; else the geometric-mean mix, stored in pair.
  static const KtPhysicsMaterial* combine(const KtPhysicsMaterial* a, const KtPhysicsMaterial* b,
                                          KtPhysicsMaterialPair& pair);
};
