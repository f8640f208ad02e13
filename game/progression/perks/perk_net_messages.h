// The perk messages (category 16): the device that simulates an entrant keeps the other devices'
// copies of its perk flags, readable values and property values in step (91 to 94), and perk
// operations reach the machine of the entrant they concern (95 to 97). Each is read through its
// field schema; one that does not read, names an unknown entrant or perk, carries an index past
// its block or comes from a device that does not own the entrant is dropped.
#pragma once

#include "base/core/kt_error.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"

#include <cstdint>

class Entrant;
class NetworkMessageRouter;
class NetworkMessaging;
struct NetworkMessage;

struct PerkNetMessage {
  static constexpr uint32_t kCategory = 16;
  static constexpr uint32_t kNoPerk = 65536;  // message 96 without a perk
  explicit PerkNetMessage(uint32_t id) : header{kCategory, id, 0, 0} {}
  NetMessageHeader header;
  uint32_t entrant = 0;   // the entrant's id (0-12)
  uint32_t index = 0;     // 91, 92: the flag; 94: the property slot
  uint8_t flag = 0;       // 91, 92: the flag's value; 96: the event's flag
  float values[5] = {};   // 93: the readable values
  float value = 0.0f;     // 94: the property's value; 96: the time
  uint32_t perk = 0;      // 95 to 97
  uint32_t other = 0;     // 95, 97: the other entrant's id
  uint32_t amount = 0;    // 95: the value (0-8)
  // The schema of 91 to 97, null for any other id.
  static const NetField* schema(uint32_t id);
};

namespace PerkNetMessages {
enum Id : uint32_t { kFlag = 91, kRemoteFlag = 92, kReadableValues = 93, kPropertyValue = 94, kApplyFrom = 95, kTimed = 96, kTarget = 97 };
// The order in which the handlers are taken and given back.
constexpr uint32_t kIds[] = {91, 92, 93, 94, 95, 97, 96};
// Channel 3 carries the reliable ones, 0 the periodic readable values.
constexpr uint32_t kReliableChannel = 3;
constexpr uint32_t kValuesChannel = 0;

// Every id on the router (through the category's group when there is one); on a taken id its
// code, with the ids before it given back.
[[nodiscard]] KtErrorCode registerHandlers(NetworkMessageRouter& router);
void unregisterHandlers(NetworkMessageRouter& router);
void onMessage(const NetworkMessage& message);

// Senders, through messaging (the process's when null).
void sendFlag(const Entrant& entrant, uint32_t index, bool on, NetworkMessaging* messaging = nullptr);
void sendRemoteFlag(const Entrant& entrant, uint32_t index, bool on, NetworkMessaging* messaging = nullptr);
void sendReadableValues(const Entrant& entrant, NetworkMessaging* messaging = nullptr);
void sendPropertyValue(const Entrant& entrant, uint32_t slot, float value, NetworkMessaging* messaging = nullptr);
// To the device that owns the entrant.
void sendApplyFrom(const Entrant& entrant, uint32_t perk, const Entrant& other, uint32_t amount, NetworkMessaging* messaging = nullptr);
void sendTimed(const Entrant& entrant, uint32_t perk, float time, bool flag, NetworkMessaging* messaging = nullptr);
void sendTarget(const Entrant& entrant, const Entrant& other, uint32_t perk, NetworkMessaging* messaging = nullptr);
} // namespace PerkNetMessages
