// The bus records the unlock monitors read, laid out as their posters write them (pointers are
// 64-bit, so a pointer takes the place of a 32-bit word and the padding after it). A monitor reads
// a record only when it is at least this long.
#pragma once

#include "framework/message_system.h"

#include <cstdint>

class Entrant;
class Kart;
class Player;

namespace unlock_records {
// "KARTTOKARTCOLLISION", "WHEELKARTCOLLISION", "OPPONENTLAPPED" (lapper, lapped),
// "OVERTAKEOPPONENT" (overtaker, overtaken), "ATTACKDEFENDED" (with value).
struct KartPair {
  MessageRecord header;
  Kart* first = nullptr;
  Kart* second = nullptr;
};
struct AttackDefended {
  MessageRecord header;
  Kart* kartA = nullptr;
  Kart* kartB = nullptr;
  float value = 0.0f;
};
// "HONKHORN", "KARTJUMP", "KARTRESETTRIGGERED", "KARTONROUGHGROUND",
// "RACE_EVENT_LAP_COUNT_CHANGED", "GATEMULTIPLIERLOST": the kart, then a word the monitors
// read as "ENDTELEPORT"'s value, "DISTANCEDRIVEN"'s distance or "FUELCHANGE"'s level.
struct KartOnly {
  MessageRecord header;
  Kart* kart = nullptr;
};
struct KartValue {
  MessageRecord header;
  Kart* kart = nullptr;
  float value = 0.0f;
};
// "DAMAGESTATECHANGED" (state), "KARTSHORTCUTCHAIN" (chain), "KARTELIMINATED" (value).
struct KartInt {
  MessageRecord header;
  Kart* kart = nullptr;
  int32_t value = 0;
};
struct DriftBoostCharged {
  MessageRecord header;
  Kart* kart = nullptr;
  int32_t level = 0;
  int32_t value = 0;
};
struct WeaponHit {
  MessageRecord header;
  int32_t kind = 0;
  Kart* attacker = nullptr;
  Kart* victim = nullptr;
  uint32_t altFire = 0;  // the low byte
  int32_t detailCount = 0;
  float detailLength = 0.0f;
  float shotStamp = 0.0f;
};
struct BoostApplied {
  MessageRecord header;
  uint32_t boostType = 0;
  Kart* kart = nullptr;
  uint8_t applied = 0;
};
struct PositionChanged {
  MessageRecord header;
  Kart* kart = nullptr;
  int32_t oldPosition = 0;
  int32_t newPosition = 0;
};
struct PowerupUsed {
  MessageRecord header;
  int32_t kind = 0;
  Kart* kart = nullptr;
};
struct TriggerNemesis {
  MessageRecord header;
  Entrant* first = nullptr;
  Entrant* second = nullptr;
  uint8_t flagA = 0;
  uint8_t flagB = 0;
};
struct Slipstreaming {
  MessageRecord header;
  uint32_t maskA = 0;
  uint32_t maskB = 0;
  uint8_t flagA = 0;
  uint8_t flagB = 0;
  Kart* kart = nullptr;
};
struct Pickup {
  MessageRecord header;
  int32_t kind = 0;
  uint8_t flag = 0;
  Kart* receiver = nullptr;
  Kart* giver = nullptr;  // null when nobody handed it on
  const void* pickup = nullptr;
};
struct HatShortcut {
  MessageRecord header;
  Kart* user = nullptr;
  Kart* owner = nullptr;
};
struct TimetrialLap {
  MessageRecord header;
  Entrant* racer = nullptr;
  uint32_t unread = 0;
  uint8_t flagA = 0;
  uint8_t flagB = 0;
  int32_t value = -1;
};
struct ScoreIncrease {
  MessageRecord header;
  Entrant* racer = nullptr;
  int32_t points = 0;
  Entrant* other = nullptr;
};
struct ChampionshipFinish {
  MessageRecord header;
  Entrant* racer = nullptr;
  int32_t key = 0;
  int32_t value = 0;
};
struct DriverFinished {
  MessageRecord header;
  const void* unread = nullptr;
  Entrant* racer = nullptr;
};
struct TrapBubbleFixed {
  MessageRecord header;
  Kart* kart = nullptr;
  float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct GateCollision {
  MessageRecord header;
  Kart* kart = nullptr;
  int32_t unread = 0;
  int32_t value = 0;
  uint8_t flag = 0;
  float time = 0.0f;
};
struct LevelChanged {
  MessageRecord header;
  Player* player = nullptr;
  int32_t driver = 0;
  int32_t level = 0;
};
struct LicenceChanged {
  MessageRecord header;
  Player* player = nullptr;
  int32_t licence = 0;
};
struct ItemBought {
  MessageRecord header;
  Player* player = nullptr;
  int32_t category = 0;
  int32_t item = 0;
};
// "GATEPURCHASED", "SHORTCUTGATEPURCHASED".
struct RacerOnly {
  MessageRecord header;
  Entrant* racer = nullptr;
};
struct ResourcePickedUp {
  MessageRecord header;
  Entrant* racer = nullptr;
  int32_t resource = 0;
  int32_t amount = 0;
};
struct DamagesDealt {
  MessageRecord header;
  Kart* victim = nullptr;
  Kart* dealer = nullptr;
  float damage = 0.0f;
};
struct PerkAcquired {
  MessageRecord header;
  Player* player = nullptr;
  int32_t perk = 0;
};
} // namespace unlock_records
