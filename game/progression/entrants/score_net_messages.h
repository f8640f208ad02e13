// Race-mode scores between peers (category 13): the game host batches changed scores into award
// messages, at most one every 0.2 s; clients apply them and never score by themselves.
#pragma once

#include "base/core/kt_error.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"

#include <cstdint>

class NetworkMessageRouter;
struct NetworkMessage;

struct ScoreAwardMessage {
  static constexpr uint32_t kSlots = 4;
  static constexpr uint32_t kAwards = 6;
  static constexpr float kMaxTimeLeft = 2.0f;

  ScoreAwardMessage();
  NetMessageHeader header{14, 88, 0, 0};
  uint32_t kartIndex[kSlots];  // 12: an empty slot or an entrant without kart
  uint32_t total[kSlots] = {};
  int32_t awardPoints[kAwards] = {};  // 0: no award
  uint32_t awardSlot[kAwards] = {};
  float awardTimeLeft[kAwards] = {};
  static const NetField* schema();
};

// The other messages of the category: read and accepted, they change nothing.
struct ScoreNetOtherMessage {
  explicit ScoreNetOtherMessage(uint32_t id) : header{13, id, static_cast<uint8_t>(id == 83 ? 1 : 0), 0} {}
  NetMessageHeader header;
  uint16_t first = 0;
  uint16_t second = 0;
  uint8_t flag = 0;
  // The schema of id 82 to 85, null for another id.
  static const NetField* schema(uint32_t id);
};

class ScoreNetMessages {
public:
  static constexpr uint32_t kAward = 88;
  static constexpr float kSendInterval = 0.2f;

  // Receivers for ids 82 to 85 and 88; a taken id's code.
  [[nodiscard]] KtErrorCode registerHandlers(NetworkMessageRouter& router);
  void unregisterHandlers(NetworkMessageRouter& router);
  // The game host's award broadcast, dt seconds after the last frame.
  void update(float dt);

  void onScoreAwards(const NetworkMessage& message);
  void onOther(const NetworkMessage& message);

  float sendTimer = 0.0f;
};
