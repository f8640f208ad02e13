// The script nodes' network messages (category 19): a kart index agreed by the host (106), a
// reserved message (107), a mover's animation change due at a race time (108) and a networked
// trigger (109); and the handler that hands them to the keyed nodes and the mover sync.
#pragma once

#include "base/containers/kt_vector.h"
#include "framework/network/net_field_schema.h"
#include "framework/network/net_message_send_policy.h"

#include <cstdint>

class KtIAllocPool;
class NetworkMessageRouter;
struct NetworkMessage;

namespace game {
class MoverAnimationSync;
class VisualScriptingSystemNode;
struct MoverAnimationEntry;
} // namespace game

namespace VisualScriptMessageIds {
inline constexpr uint32_t kCategory = 19;
inline constexpr uint32_t kKartId = 106;
inline constexpr uint32_t kReserved = 107;
inline constexpr uint32_t kMoverAnimation = 108;
inline constexpr uint32_t kNetSync = 109;
} // namespace VisualScriptMessageIds

struct KartIDSyncMessage {
  NetMessageHeader header{VisualScriptMessageIds::kCategory, VisualScriptMessageIds::kKartId, 0, 0};
  uint8_t kartIndex = 255;
  uint32_t nodeKey = 0;
  static const NetField kSchema[];
};

struct VisualScriptReservedMessage {
  NetMessageHeader header{VisualScriptMessageIds::kCategory, VisualScriptMessageIds::kReserved, 0, 0};
  uint8_t flag = 0;
  uint64_t first = 0;
  uint64_t second = 0;
  uint32_t kind = 0;
  static const NetField kSchema[];
};

struct MoverAnimationMessage {
  NetMessageHeader header{VisualScriptMessageIds::kCategory, VisualScriptMessageIds::kMoverAnimation, 0, 0};
  float dueTime = 0.0f;
  uint32_t animationIndex = 0;
  uint64_t objectId[2] = {};  // the world-object id's 16 bytes as two raw halves
  static const NetField kSchema[];
};

struct NetSyncMessage {
  NetMessageHeader header{VisualScriptMessageIds::kCategory, VisualScriptMessageIds::kNetSync, 1, 0};
  uint32_t nodeKey = 0;
  static const NetField kSchema[];
};

// Keyed nodes: those with a key (a NetSyncEventNode's "NetID", a kart-id sync node's derived key).
class VisualScriptingNetHandler {
public:
  VisualScriptingNetHandler(KtIAllocPool* pool, game::MoverAnimationSync* sync);
  ~VisualScriptingNetHandler();

  // Takes 106 to 109 on the router (through category 19's group when it has a registry).
  [[nodiscard]] KtErrorCode registerHandlers(NetworkMessageRouter& router);
  void unregisterHandlers();

  // Nothing for a node without a key; 12 with the node unkeyed when the list cannot grow.
  KtErrorCode addNode(game::VisualScriptingSystemNode* node);
  // 2 when a keyed node is not listed.
  KtErrorCode removeNode(game::VisualScriptingSystemNode* node);
  uint32_t keyedCount() const { return m_keyed.count(); }

  static void sendKartId(const NetMessageSendPolicy& policy, uint32_t key, uint8_t kartIndex);
  static void sendMoverAnimation(const NetMessageSendPolicy& policy, const game::MoverAnimationEntry& entry);
  // To every peer and to this device.
  static void sendNetSync(uint32_t key);

  // A received message of the category; what does not decode or names nothing is dropped.
  void onMessage(const NetworkMessage& message);

private:
  game::VisualScriptingSystemNode* find(uint32_t key, bool kartSync) const;

  KtVector<game::VisualScriptingSystemNode*> m_keyed;
  game::MoverAnimationSync* m_sync;
  NetworkMessageRouter* m_router = nullptr;
};
