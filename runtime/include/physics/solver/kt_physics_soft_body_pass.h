// The soft-body hooks of one island solve: per-contact limits before the velocity solve and
// batch values after it, run inline or as jobs on a worker set.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtPhysicsContactConstraint;
class KtPhysicsSimBody;
class KtPhysicsSoftBodyJob;
class KtWaitable;
class KtWorkerSet;

inline constexpr uint32_t kPhysicsMaxSoftBodies = 32;     // per island; more are logged and left out
inline constexpr uint32_t kPhysicsSoftBatchContacts = 80;  // contacts handed to one batch hook
inline constexpr uint32_t kPhysicsSoftPairEntries = 240;   // soft-against-soft values waiting for the other side

class KtPhysicsSoftBodyPass {
public:
  // With a worker set, the batch jobs are made here from heap (check isReady).
  KtPhysicsSoftBodyPass(KtIAllocPool* heap, KtWorkerSet* workers);
  ~KtPhysicsSoftBodyPass();
  KtPhysicsSoftBodyPass(const KtPhysicsSoftBodyPass&) = delete;
  KtPhysicsSoftBodyPass& operator=(const KtPhysicsSoftBodyPass&) = delete;

  bool isReady() const { return m_ready; }
  // The contacts of the solve: pair contacts first, then world contacts (one body each).
  void setContacts(KtPhysicsContactConstraint* const* contacts, uint32_t pairCount, uint32_t worldCount);
  // Distinct soft bodies among the contacts, in contact order; 0 skips the hooks.
  uint32_t gatherSoftBodies();
  // Per-contact hooks: each contact's soft limit falls to the smallest answer.
  void initialise(float dt);
  // Batch hooks in an order reversed on every other call; their values merged into the
  // contacts' adjustment.
  void batch(float dt);
  uint32_t getSoftBodyCount() const { return m_softCount; }
  // The batch jobs' signals; a full list answers 33.
  uint32_t getWaitCount() const { return m_waitCount; }

  // Calls of body's per-contact hook over the contacts it belongs to, at most limit of them.
  static void runContactHooks(KtPhysicsSimBody* body, KtPhysicsContactConstraint* const* contacts, uint32_t pairCount,
                              uint32_t worldCount, float dt, uint32_t limit);

private:
  uint32_t gatherBatch(KtPhysicsSimBody* body, KtPhysicsContactConstraint** out) const;
  void merge(KtPhysicsSimBody* body, KtPhysicsContactConstraint* const* contacts, uint32_t count, const float* values);
  [[nodiscard]] KtErrorCode addWait(KtWaitable* signal);
  void removeWait(KtWaitable* signal);

  KtIAllocPool* m_heap;
  KtWorkerSet* m_workers;
  KtPhysicsSoftBodyJob* m_jobs = nullptr;
  uint32_t m_jobCount = 0;
  KtWaitable* m_waitList[64] = {};
  uint32_t m_waitCount = 0;
  bool m_ready = true;
  KtPhysicsContactConstraint* const* m_contacts = nullptr;
  uint32_t m_pairCount = 0;
  uint32_t m_worldCount = 0;
  KtPhysicsSimBody* m_soft[kPhysicsMaxSoftBodies] = {};
  uint32_t m_softCount = 0;
  // Soft-against-soft contacts whose first value waits for the second.
  KtPhysicsContactConstraint* m_pairContact[kPhysicsSoftPairEntries] = {};
  float m_pairValue[kPhysicsSoftPairEntries] = {};
  uint32_t m_pairEntries = 0;
};
