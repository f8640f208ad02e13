// Multi-animation movers that switch animation at the same race time on every device: offline the
// mover switches itself; in a network game the host picks a time 0.2 s ahead, tells every peer
// (message 108) and each device switches when its race time passes it.
#pragma once

#include "base/containers/kt_vector.h"
#include "world/kt_component_init_context.h"

#include <cstdint>

class KtIAllocPool;

namespace game {

class MoverAnimationTarget;

struct MoverAnimationEntry {
  float dueTime = 0.0f;  // race time
  uint32_t animationIndex = 0;
  KtWorldObjectId worldObjectId;
};

class MoverAnimationSync {
public:
  static constexpr float kLead = 0.2f;
  static constexpr uint32_t kMaxAnimation = 4;
  // A peer may send any number of requests; past this many waiting ones they are dropped.
  static constexpr uint32_t kMaxQueued = 64;

  explicit MoverAnimationSync(KtIAllocPool* pool);
  ~MoverAnimationSync();
  // The queue's storage from pool (16 entries); 12 when it cannot be had.
  [[nodiscard]] KtErrorCode initialise();
  void shutdown();

  // 0: the caller switches at once (no network game); 1: the sync switches it (a client waits
  // for the host's message, the host queues and sends its own).
  int32_t requestAnimation(const KtWorldObjectId& id, uint32_t animationIndex);
  // A received entry: queued while its time is ahead, else applied at once.
  void onMessage(const MoverAnimationEntry& entry);
  // Applies, in order, every queued entry whose time the race has passed.
  void update();

  // The movers that can be switched, found by their object's id.
  [[nodiscard]] KtErrorCode add(MoverAnimationTarget* component);
  void remove(MoverAnimationTarget* component);
  MoverAnimationTarget* find(const KtWorldObjectId& id) const;

  uint32_t queuedCount() const { return m_queue.count(); }
  const MoverAnimationEntry& queued(uint32_t i) const { return m_queue[i]; }
  // The race time: the race flow's, or the given one (tests, tools) when not negative.
  float raceTime() const;
  float raceTimeOverride = -1.0f;

private:
  void apply(const MoverAnimationEntry& entry);
  [[nodiscard]] KtErrorCode enqueue(const MoverAnimationEntry& entry);

  KtVector<MoverAnimationEntry> m_queue;
  KtVector<MoverAnimationTarget*> m_components;
};

} // namespace game
