// The kart system's handlers of the race's kart messages: weapon and hazard hits, power-ups used,
// the horn, the end of wet weather, overtakes and finishes (kart_hits.cpp).
#pragma once

#include "framework/message_system.h"

#include <cstdint>

class Kart;

// "USEWHILESTUCK": the use button of kart while its power-up status is locked; only the bubbles
// of that kart answer it.
struct UseWhileStuckMessage {
  MessageRecord header;
  Kart* kart;
};

// "WEAPONHIT": flags bit 0 from a Tailwind kart, bit 1 from a bottle rocket.
struct WeaponHitMessage {
  MessageRecord header;
  uint32_t kind;
  Kart* attacker;
  Kart* victim;
  uint32_t altFire;
  uint32_t words[3];
  uint32_t flags;
};

// "ACTUALWEAPONHIT": the accepted hit.
struct ActualWeaponHitMessage {
  MessageRecord header;
  uint32_t kind;
  Kart* attacker;
  Kart* victim;
  uint32_t altFire;
  uint32_t words[3];
};

struct KartHits {
  static void onWeaponHit(MessageRecord* record);
  static void onCollisionHit(MessageRecord* record);
  static void onPowerupUsed(MessageRecord* record);
  static void onHonkHorn(MessageRecord* record);
  static void onWetWeatherEnd(MessageRecord* record);
  static void onOvertake(MessageRecord* record);
  static void onKartFinish(MessageRecord* record);
  // "POWERUPUSED" {kind, kart}.
  static void postPowerupUsed(int32_t kind, Kart* kart);
  // "HONKHORN" {kart}: a local horn, or a peer's heard in its kart's state.
  static void postHonkHorn(Kart* kart);
};
