// The race manager's driver-finished message (86) and the championship score (90) as a peer
// receives them offline: the first byte picks the message and its sender (the low bit: this
// device or another peer), the rest is the payload. Whatever arrives twice, the results table
// holds at most one result an entrant and the score table one entry a peer.
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_driver_finished_message.h"
#include "race/flow/race_manager.h"
#include "race/flow/race_score_system.h"

#include "base/core/memory/kt_memory_system.h"

#include <cstddef>
#include <cstdint>

namespace {
// A kart at rest, not on any track: the results read whether it was eliminated.
Kart* someKart() {
  static Kart kart(nullptr);
  return &kart;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  MessageSystem bus(&KtMemorySystem::getDefault());
  NetworkMessaging device;
  Entrant entrants[3];
  for (int i = 0; i < 3; ++i) {
    entrants[i].slotIndex = i * 5;  // 0, 5, 10
    entrants[i].kart = someKart();
    EntrantIterator::add(&entrants[i]);
  }
  RaceManager manager;
  manager.network = &device;
  RaceScoreSystem scores;
  scores.network = &device;
  if (manager.initialise() != 0 || scores.initialise() != 0) __builtin_trap();
  NetworkMessage message;
  message.id = (data[0] & 2) != 0 ? RaceScoreMessage::kId : RaceDriverFinishedMessage::kId;
  message.sender = (data[0] & 1) != 0 ? 7 : 0;
  message.payload.assign(data + 1, data + size);
  (void)device.router().dispatch(message);
  (void)device.router().dispatch(message);  // a repeat adds nothing
  if (manager.results.count() > 1 || scores.getPeerCount() > 1) __builtin_trap();
  for (Entrant& e : entrants) {
    e.kart = nullptr;
    EntrantIterator::remove(&e);
  }
  (void)scores.shutdown();
  (void)manager.shutdown();
  return 0;
}
