// The payload of the race's driver-finished event, which the race posts and progression hears.
#pragma once

#include "framework/message_system.h"

#include <cstdint>

class Entrant;
struct RaceResult;

// The payload of "RACE_EVENT_DRIVER_FINISHED": the new result, its entrant, whether estimated.
struct RaceDriverFinishedEvent {
  MessageRecord header;
  const RaceResult* result = nullptr;
  Entrant* entrant = nullptr;
  uint8_t estimated = 0;
};
