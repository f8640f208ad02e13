// The first event's boost release and its end with the race.
#include "race/first_event_tutorial.h"

#include "kart/kart.h"
#include "kart/kart_system.h"
#include "player.h"
#include "progression/entrants/entrant.h"

Kart* FirstEventTutorial::kartOf(const Player* player) {
  for (KartIterator it = KartIterator::first(); player != nullptr && it.current != nullptr; it.next())
    if (it.current->entrant != nullptr && it.current->entrant->player == player) return it.current;
  return nullptr;
}

void FirstEventTutorial::start(bool on, uint32_t at) {
  active = on ? 1 : 0;
  stage = on ? at : 0;
}

uint8_t FirstEventTutorial::checkFirstPickup(const Entrant* entrant, int32_t raceFlowState, bool networkSession) {
  constexpr int32_t kRaceRunning = 4;
  const Player* player = entrant != nullptr ? entrant->player : nullptr;
  // without a profile there is no flag to keep it to once: no prompt
  if (raceFlowState != kRaceRunning || player == nullptr || !player->isLocal() || player->profile == nullptr) return 0;
  ProfileTutorials& flags = player->profile->tutorials;
  if (flags.get(ProfileTutorials::kFirstWeaponPickedUp)) return 0;
  flags.set(ProfileTutorials::kFirstWeaponPickedUp, true);
  if (!networkSession) {
    if (active == 1) active = 2;
    shownPage = kFirstPickupPage;
  }
  return 1;
}

void FirstEventTutorial::update(Kart* leadKart, int32_t raceFlowState) {
  if (leadKart != nullptr) lastLap = leadKart->progress.lap;
  if (leadKart == nullptr || active == 0) return;
  if (stage == 6) {
    // The kart's stored boost goes off at its level (none at level 0) and the entrant is marked.
    leadKart->batteryPoint.discharge();
    start(true, 7);
  } else if (stage >= 8 || (stage == 7 && raceFlowState == kRaceFinished)) {
    start(false, 0);
  }
}
