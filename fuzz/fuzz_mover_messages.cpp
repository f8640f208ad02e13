// The movers' messages as peers send them: the first byte picks the id (98 to 103, or the
// multi-clip switch message 108) and the sender (the host or another peer), the rest is the
// payload, read through the field schemas by the mover manager, which drives one named mover,
// and by the script messages' handler, whose mover sync switches due entries in the frame after.
#include "base/core/memory/kt_memory_system.h"
#include "camera_audio/world_animation/mover_base_component.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "camera_audio/world_animation/node_movers.h"
#include "framework/network/network_messaging.h"
#include "ui/scripting/mover_animation_sync.h"
#include "ui/scripting/visual_scripting_net_handler.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static LoopbackNetworkHub hub(1);
  static NetworkMessaging client(&hub, 2);
  NetworkMessaging::install(data[0] & 0x80 ? &client : nullptr);
  MoverManagerSystem manager;
  manager.setRaceTime(1.0f);
  game::MoverAnimationSync sync(&KtMemorySystem::getDefault());
  if (sync.initialise() != 0) __builtin_trap();
  sync.raceTimeOverride = 1.0f;
  manager.animationSync = &sync;
  VisualScriptingNetHandler net(&KtMemorySystem::getDefault(), &sync);
  BasicMoverComponent mover(&manager, nullptr);
  MoverBaseComponent settings;
  std::snprintf(settings.name, sizeof(settings.name), "gate");
  mover.settings = &settings;
  if (mover.activate() != 0) __builtin_trap();
  NetworkMessage message;
  const uint32_t pick = (data[0] & 0x7f) % 7;
  message.id = pick < 6 ? 98 + pick : VisualScriptMessageIds::kMoverAnimation;
  message.sender = data[0] & 0x40 ? 3 : 1;
  message.payload.assign(data + 1, data + size);
  if (pick < 6) manager.onMessage(message);
  else net.onMessage(message);
  // the manager's frame after the message, with a step that ends any start
  if (manager.update(1.0f / 60.0f) != 0) __builtin_trap();
  sync.raceTimeOverride = 1.0f + 1.0f / 60.0f;
  sync.update();
  (void)mover.deactivate();
  NetworkMessaging::install(nullptr);
  return 0;
}
