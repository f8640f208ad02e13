// One racer of the race, until the entrants system lands: the fields the karts read, and the
// link between an entrant and its kart that the entrants system keeps.
#pragma once

#include "progression/entrants/play_modifier_data.h"
#include "progression/perks/perk_process_machine.h"

#include <cstdint>

class DeviceInputContext;
class Kart;
class Player;

struct EntrantScoreRecord {
  int32_t position = 0;
  uint8_t chrome = 0;
};

struct EntrantPowerupDisplay {
  int32_t state = 0;
  int32_t kind = 19;  // none
  int32_t count = 0;
  uint8_t slipstream = 0;
  uint8_t blocked = 0;
  uint8_t blockMode = 0;
};

class Entrant {
public:
  // The entrants system's link: kart null tells the entrant it has no kart.
  void setKart(Kart* linked) {
    kart = linked;
    linkSerial = ++s_linkSerial;
  }
  bool isRemote() const;

  int32_t slotIndex = 0;  // 0-11
  uint32_t id = 0;
  Player* player = nullptr;  // null for a computer driver
  DeviceInputContext* inputContext = nullptr;
  char kartName[32] = {};  // the kart-table row the entrant races
  EntrantScoreRecord score;
  PlayModifierData playModifiers;
  uint8_t modifierFlags = 0;
  EntrantPowerupDisplay powerupDisplay;
  PerkProcessMachine perkMachine;
  uint64_t readablePerkFlags = 0;
  uint64_t writablePerkFlags = 0;
  Kart* kart = nullptr;
  uint32_t viewportMask = 0;  // bit n: shown in viewport n
  uint8_t idle = 0;
  uint32_t linkSerial = 0;  // the process's link count at this entrant's last link change

private:
  static inline uint32_t s_linkSerial = 0;
};
