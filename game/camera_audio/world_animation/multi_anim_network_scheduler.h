// Network agreement for multi-clip movers: offline a play event plays at once; in a networked
// race the host picks a start 0.2 s ahead, tells every peer (category 19) and each device plays
// the clip when its race time reaches the start.
#pragma once

#include "base/containers/kt_vector.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"
#include "world/kt_component_init_context.h"

#include <cstdint>

class KtIAllocPool;
class MoverMultiAnimComponent;
class NetworkMessageRouter;
struct NetworkMessage;

namespace MultiAnimMessageIds {
inline constexpr uint32_t kCategory = 19;
inline constexpr uint32_t kPlay = 110;
} // namespace MultiAnimMessageIds

// What travels: the start, the clip index and the object's 16-byte id as four words.
struct MultiAnimPlayMessage {
  NetMessageHeader header{MultiAnimMessageIds::kCategory, MultiAnimMessageIds::kPlay, 1, 0};
  float start = 0.0f;
  uint32_t clip = 0;
  uint32_t id[4] = {};
  static const NetField kSchema[];
};

class MultiAnimNetworkScheduler {
public:
  static constexpr float kLead = 0.2f;
  static constexpr uint32_t kMaxClip = 4;

  explicit MultiAnimNetworkScheduler(KtIAllocPool* pool);
  ~MultiAnimNetworkScheduler();

  // 1 when the scheduler takes the play over (networked), 0 when the caller plays at once.
  // role: 0 host, 1 client, 2 offline; now: the race time.
  int32_t schedule(const KtWorldObjectId& object, uint32_t clip, int32_t role, float now);
  // Plays every stored start the race time has reached, in the order they came.
  void update(float now);
  // A received play message: stored for its start (a start outside the race's range or from a
  // malformed payload is dropped with a log line).
  void onMessage(const NetworkMessage& message);
  [[nodiscard]] KtErrorCode registerHandler(NetworkMessageRouter& router);
  void unregisterHandler(NetworkMessageRouter& router);

  // The components that can be played, found by their object's id.
  [[nodiscard]] KtErrorCode add(MoverMultiAnimComponent* component);
  void remove(MoverMultiAnimComponent* component);
  MoverMultiAnimComponent* find(const KtWorldObjectId& object) const;
  uint32_t pendingCount() const { return m_pending.count(); }
  void clear();

private:
  struct Entry {
    float start;
    uint32_t clip;
    KtWorldObjectId object;
  };
  [[nodiscard]] KtErrorCode store(float start, uint32_t clip, const KtWorldObjectId& object);

  KtVector<Entry> m_pending;
  KtVector<MoverMultiAnimComponent*> m_components;
  NetworkMessageRouter* m_router = nullptr;
};
