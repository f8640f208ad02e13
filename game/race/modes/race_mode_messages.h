// The race modes' network messages: elimination 50-51 (category 1), trophies 52-56 (category 8)
// and points gates 72-75 (category 11); their field schemas and checked decoding.
#pragma once

#include "base/core/kt_error.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"

#include <cstdint>
#include <vector>

struct NetworkMessage;

struct RaceModeMessage {
  enum Id : uint32_t {
    kEliminationStart = 50, kKartEliminated = 51,
    kTrophyStartTimer = 52, kTrophySpawned = 53, kTrophyDropped = 54, kTrophyCollect = 55, kTrophiesDropped = 56,
    kGateTouched = 72, kGateScored = 73, kMultiplierLost = 74, kStarPlaced = 75,
  };
  static constexpr uint32_t kNoKart = 12;
  static constexpr uint32_t kChannel = 5;
  static constexpr uint32_t kMaxTimes = 12;  // the start timer's list (unused by its handler)

  explicit RaceModeMessage(uint32_t id = kEliminationStart);
  RaceModeMessage(const RaceModeMessage& other);
  RaceModeMessage& operator=(const RaceModeMessage& other);

  NetMessageHeader header;
  uint32_t kartIndex = kNoKart;
  uint32_t otherKartIndex = kNoKart;  // 56: the attacker (12 none); 51: the karts ahead
  float raceTime = 0.0f;              // 50, 52
  uint8_t flag = 0;                   // 52
  uint32_t ownerId = 0;               // 53-55
  uint32_t sequence = 0;              // 53-55
  uint32_t points = 0;                // 56
  uint32_t count = 0;                 // 56
  int32_t gateId = -1;                // 72, 73, 75
  uint32_t multiplier = 0;            // 73
  int32_t basePoints = 0;             // 73
  int32_t totalPoints = 0;            // 73
  uint8_t star = 0;                   // 73
  uint8_t multiplierReset = 0;        // 73
  float timeLeft = 0.0f;              // 73
  NetFieldList times;                 // 52
  uint32_t timeValues[kMaxTimes] = {};

  // The schema of an id of the three groups, null for another.
  static const NetField* schema(uint32_t id);
};

namespace RaceModeMessages {
// 5 for a payload that does not hold the message or carries another id; 22 for a kart index past
// the message's range (12 for a kart, 13 where 56 allows it). Logged.
[[nodiscard]] KtErrorCode decode(const NetworkMessage& message, RaceModeMessage& out);
std::vector<uint8_t> encode(const RaceModeMessage& message);
} // namespace RaceModeMessages
