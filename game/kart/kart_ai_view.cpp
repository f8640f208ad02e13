// The AI's view of the karts: entrants, progress, power-ups and the race settings by kart index.
#include "kart/kart_ai_view.h"

#include "ai/ai_hint_set.h"
#include "ai/ai_world_system.h"
#include "framework/game_service_stand_ins.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_settings.h"
#include "track/track_space.h"
#include "track/track_space_property.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"

#include <cstddef>

// The AI manager reads the route a switch names at these offsets.
static_assert(offsetof(KartSwitchedRouteMessage, kart) == 8 && offsetof(KartSwitchedRouteMessage, to) == 28);

bool KartAIView::getKartState(int32_t kartIndex, AIKartState& out) const {
  const Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr;
  if (kart == nullptr) return false;
  out = AIKartState{};
  if (const Entrant* entrant = kart->entrant) {
    out.hasEntrant = true;
    out.controlledByPlayer = entrant->player != nullptr;
    out.remotePlayer = entrant->isRemote();
    out.aiFlag = entrant->player == nullptr;  // a computer driver's entrant has no player
    out.entrantId = entrant->id;
    out.team = entrant->team;
  }
  out.hasProgress = true;
  out.finished = kart->finished;
  out.raceDistance = kart->progress.raceDistance;
  out.inPits = kart->damage.isInPits();
  out.hasPowerupHolder = true;
  out.heldPowerup = kart->powerupModule.heldKind;
  return true;
}

bool KartAIView::fillKartSlot(int32_t kartIndex, AIWorldKartSlot& out) const {
  Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr;
  if (kart == nullptr) return false;
  out.kart = kart;
  out.powerupHolder = &kart->powerupModule;
  out.objectComponent = kart;
  out.startTransform = *kart->getWorldTransform();
  return true;
}

void KartAIView::getHints(int32_t kartIndex, AIHintSet& out) const {
  out.clear();
  const Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr;
  const TrackSpaceVolume* volume = kart != nullptr ? kart->progress.getCurrentVolume() : nullptr;
  if (volume == nullptr) return;
  for (uint32_t n = 0;; ++n) {
    const auto* hint = static_cast<const Property_AiHint*>(volume->findProperty(TrackSpaceProperty::kAiHint, n));
    if (hint == nullptr) break;
    out.set(hint->hint, hint->value);
  }
}

int32_t KartAIView::findKartIndex(const void* kart) const {
  if (m_system == nullptr || kart == nullptr) return -1;
  for (int32_t i = 0; i < m_system->getKartCount(); ++i)
    if (m_system->getKart(i) == kart) return i;
  return -1;
}

int32_t KartAIView::findEntrantKartIndex(const void* entrant) const {
  if (m_system == nullptr || entrant == nullptr) return -1;
  for (int32_t i = 0; i < m_system->getKartCount(); ++i)
    if (const Kart* kart = m_system->getKart(i); kart != nullptr && kart->entrant == entrant) return i;
  return -1;
}

void KartAIView::refreshClassParameters(int32_t kartIndex) {
  if (Kart* kart = m_system != nullptr && kartIndex >= 0 ? m_system->getKart(kartIndex) : nullptr) kart->loadParameters();
}

AIRaceSettings KartAIView::getRaceSettings() const {
  AIRaceSettings race;
  race.uiAutomation = UiAutomation::isRunning();
  if (const RaceSettingsStore* store = RaceSettingsStore::get()) {
    race.timeTrial = store->isMode(6);  // the "Time Trial" slot
    race.teamRace = store->teamKind != 0;
    race.laps = store->getCurrent().laps;
  }
  const TrackSpaceSystem* spaces = TrackSpaceSystem::getInstance();
  const TrackSpace* space = spaces != nullptr ? spaces->getTrackSpace(0) : nullptr;
  if (space != nullptr) race.lapLength = space->getVolumeListLength(0, 0);
  return race;
}
