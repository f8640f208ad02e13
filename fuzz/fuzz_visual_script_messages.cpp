// The script nodes' messages (category 19) as peers send them: the first byte picks the id (106 to
// 109) and the sender, the rest is the payload, decoded through the field schemas by the handler
// into a keyed kart-id sync node, a keyed trigger node and the mover sync, whose due switches run
// in the frame after.
#include "base/core/memory/kt_memory_system.h"
#include "framework/network/network_messaging.h"
#include "race/scripting/kart_id_event_nodes.h"
#include "ui/scripting/mover_animation_sync.h"
#include "ui/scripting/script_flow_nodes.h"
#include "ui/scripting/visual_scripting_net_handler.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  game::MoverAnimationSync sync(pool);
  if (sync.initialise() != 0) __builtin_trap();
  sync.raceTimeOverride = 1.0f;
  VisualScriptingNetHandler net(pool, &sync);
  game::KartIDSyncEventNode kart;
  game::NetSyncEventNode trigger;
  kart.netKey = 7;
  trigger.netKey = 7;
  if (net.addNode(&kart) != 0 || net.addNode(&trigger) != 0) __builtin_trap();
  NetworkMessage message;
  message.id = VisualScriptMessageIds::kKartId + (data[0] & 3u);
  message.sender = data[0] & 0x40 ? 3 : 1;
  message.payload.assign(data + 1, data + size);
  net.onMessage(message);
  if (sync.queuedCount() > game::MoverAnimationSync::kMaxQueued) __builtin_trap();
  sync.raceTimeOverride = 1.0f + 1.0f / 60.0f;
  sync.update();
  if (net.removeNode(&kart) != 0 || net.removeNode(&trigger) != 0) __builtin_trap();
  return 0;
}
