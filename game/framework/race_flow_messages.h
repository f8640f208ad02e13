// The race flow's "RACE_FLOW_ENTER" record: who entered the race and when the computer drivers start.
#pragma once

#include "message_system.h"

#include <cstdint>

class RaceManagerSystem;

struct RaceFlowEnterMessage {
  // 1: the drivers start at "RACE_FLOW_BEGIN" (a rolling start), 0: at "RACE_FLOW_START".
  static constexpr int32_t kStartAtBegin = 1, kStartAtStart = 0;
  MessageRecord header;
  RaceManagerSystem* manager = nullptr;
  int32_t startMode = kStartAtStart;
};
