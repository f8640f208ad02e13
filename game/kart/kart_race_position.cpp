// Kart race position: reports, ranking, laps over opponents and overtakes.
#include "kart/kart_race_position.h"

#include "base/core/kt_log.h"
#include "framework/message_system.h"
#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "kart/kart_system.h"
#include "track/track_space.h"
#include "track/track_space_system.h"

#include <cmath>

namespace {
// Holds a kart's reported lap and distance and turns them into its place in the race. Reports
// enter through applyProgress, or applyStandings when they carry a place; updateRanking then
// counts the karts ahead, and checkOvertakes compares each place with the one before. Places are
// counted from 0. Both ranking and overtakes read the other karts' state, so each step should be
// finished for every kart before the next begins.
struct KartLapMessage {
  MessageRecord header;
  Kart* kart = nullptr;
  int32_t lap = 0;
};

struct KartPositionMessage {
  MessageRecord header;
  Kart* kart = nullptr;
  int32_t previous = 0;
  int32_t current = 0;
};

// Guards lappedCount, which is indexed by the opponent's kart index.
bool indexed(const Kart& kart) {
  return kart.getIndex() >= 0 && kart.getIndex() < KartRacePosition::kMaxKarts;
}
} // namespace

void KartRacePosition::initialise(Kart* owner, TrackSpace* space) {
  kart = owner;
  if (space == nullptr) {
    TrackSpaceSystem* system = TrackSpaceSystem::getInstance();
    space = system != nullptr ? system->getTrackSpace(0) : nullptr;
  }
  trackSpace = space;
}

void KartRacePosition::reset() {
  // Back to zero so that reports of a restarted race, with smaller times, are not dropped as old.
  lastUpdateTime = 0.0f;
  volumeId = lap = highestLap = 0;
  lapDistance = raceDistance = previousRaceDistance = estimatedRaceDistance = 0.0f;
  previousPosition = kMaxKarts;
  position = estimatedPosition = 0;
  for (uint32_t& n : lappedCount) n = 0;
  lapPending = 0;
  standingsRequested = 1;
}

bool KartRacePosition::loaded() const {
  return trackSpace != nullptr && trackSpace->loaded != 0 && trackSpace->getMainLength() > 0.0f;
}

float KartRacePosition::lapLength() const { return loaded() ? trackSpace->getMainLength() : 0.0f; }

// Looked up from the reported id on each call; a negative id or an unloaded track gives null.
TrackSpaceVolume* KartRacePosition::getCurrentVolume() const {
  return loaded() && volumeId >= 0 ? trackSpace->findVolume(0, 0, static_cast<uint32_t>(volumeId)) : nullptr;
}

void KartRacePosition::applyProgress(float raceTime, int32_t newLap, uint8_t pending, float newLapDistance,
                                     int32_t newVolumeId) {
  // Late reports are dropped, while one with the same time is still applied.
  if (raceTime < lastUpdateTime) return;
  lap = newLap;
  lapPending = pending;
  lapDistance = newLapDistance;
  volumeId = newVolumeId;
  previousRaceDistance = raceDistance;
  // Worked out here from lap and lap distance rather than taken from the report.
  raceDistance = loaded() ? lapLength() * static_cast<float>(lap) + lapDistance : 0.0f;
  lastUpdateTime = raceTime;
  // Announces a lap the first time it is reached. Laps reported as 2, 1, 2 post one message for
  // lap 2, so backing over the line and returning is not announced twice.
  if (lap > highestLap) {
    if (followedInLog())
      KtLog::outputArgs("GAME", "Kart %d: lap %d, lap distance %.1f m\n", kart != nullptr ? kart->getIndex() : -1, lap,
                        static_cast<double>(lapDistance));
    if (MessageSystem* bus = MessageSystem::get()) {
      KartLapMessage message;
      message.kart = kart;
      message.lap = lap;
      bus->post(&message.header, "RACE_EVENT_LAP_COUNT_CHANGED", sizeof(message));
    }
    highestLap = lap;
    standingsRequested = 1;
  } else if (lap != highestLap) {
    standingsRequested = 1;
  }
}

void KartRacePosition::applyStandings(float raceTime, int32_t newPosition, int32_t newLap, uint8_t pending,
                                      float newLapDistance, int32_t newVolumeId) {
  // Tested here as well as in applyProgress, since the place is changed before that call.
  if (raceTime < lastUpdateTime) return;
  previousPosition = position;
  position = newPosition;
  applyProgress(raceTime, newLap, pending, newLapDistance, newVolumeId);
  // Comes after the progress, so receivers of the message find the lap and distance that belong to
  // the new place.
  if (position != previousPosition) postPositionChanged();
}

// Corrects the last reported race distance by how far the kart's own progress has moved since.
void KartRacePosition::updateEstimate() {
  float delta = kart->getProgress().lapDistance - lapDistance;
  if (loaded()) {
    const float length = lapLength();
    // Takes the shorter way round the line. On a 1000 m lap, reported at 990 and now at 5, the
    // difference of -985 becomes 15.
    if (delta > length * 0.5f) delta -= length;
    else if (delta < -length * 0.5f) delta += length;
  }
  // A difference of 100 or more is not trusted as movement, and the reported distance stands.
  estimatedRaceDistance = std::fabs(delta) < 100.0f ? raceDistance + delta : raceDistance;
}

// Answers whether the other kart ranks ahead of this one. Karts still racing come before
// eliminated ones, and two eliminated karts are not ahead of each other, so they can share a
// place.
bool KartRacePosition::isAhead(const Kart& other, float mine, float theirs) const {
  const bool meOut = kart->getProgress().eliminated != 0;
  const bool themOut = other.getProgress().eliminated != 0;
  if (meOut) return !themOut;
  if (themOut) return false;
  // On equal distance the higher kart index ranks ahead.
  return mine < theirs || (mine == theirs && kart->getIndex() < other.getIndex());
}

bool KartRacePosition::followedInLog() const {
  // --log follows kart 0 (the lead player's); the field's every lap and place come with --log-frames,
  // each kart's place at each lap's end is in the race's own lines
  return KtLog::frameTraces() || kart == nullptr || kart->getIndex() == 0;
}

void KartRacePosition::postPositionChanged() {
  // counted from 1 in the log, as players count places
  if (followedInLog())
    KtLog::outputArgs("GAME", "Kart %d: position %d (was %d)\n", kart != nullptr ? kart->getIndex() : -1, position + 1,
                      previousPosition + 1);
  if (MessageSystem* bus = MessageSystem::get()) {
    KartPositionMessage message;
    message.kart = kart;
    message.previous = previousPosition;
    message.current = position;
    bus->post(&message.header, "TRACKPOSITIONCHANGED", sizeof(message));
  }
}

// The place is the number of karts ahead. The host works it out from reported distances, while a
// client keeps the place it was given and computes the estimate alone.
void KartRacePosition::updateRanking() {
  if (!loaded() || kart == nullptr || KartSystem::get() == nullptr) return;
  const float length = lapLength();
  const bool host = !networkClient;
  if (host) {
    previousPosition = position;
    position = 0;
  }
  estimatedPosition = 0;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    const Kart& other = *it.current;
    if (&other == kart) continue;
    const KartRacePosition& theirs = other.getRacePosition();
    if (host && isAhead(other, raceDistance, theirs.raceDistance)) ++position;
    if (isAhead(other, estimatedRaceDistance, theirs.estimatedRaceDistance)) ++estimatedPosition;
    // Lapping is counted on the host, between karts that are both still in the race.
    if (!host || kart->getProgress().eliminated != 0 || other.getProgress().eliminated != 0) continue;
    if (!indexed(other)) {
      KtLog::warning("GAME", "Kart %d: opponent index %d is outside the lap table; not counted\n", kart->getIndex(),
                     other.getIndex());
      continue;
    }
    uint32_t& n = lappedCount[other.getIndex()];
    // The lead must exceed one more lap than already counted. With 1000 m laps, 2500 against 1400
    // makes the first, as 2500 is above 2400; the next needs a lead of over 2000. One call adds at
    // most one per opponent.
    if (raceDistance - length * static_cast<float>(n) > theirs.raceDistance + length) {
      ++n;
      KartNetMessages::sendOpponentLapped(kart, const_cast<Kart*>(&other));
    }
  }
  // Compared after the whole count, so the temporary 0 set above is not taken for a change.
  if (host && position != previousPosition) {
    postPositionChanged();
    standingsRequested = 1;
  }
}

void KartRacePosition::checkOvertakes() {
  // Needs a gained place, and nothing is sent before the first lap is counted.
  if (position >= previousPosition || lap <= 0 || kart->getEntrant() == nullptr) return;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    Kart* other = it.current;
    if (other == kart || other->getEntrant() == nullptr) continue;
    if (!indexed(*other)) {
      KtLog::warning("GAME", "Kart %d: opponent index %d is outside the overtake table; not told\n", kart->getIndex(),
                     other->getIndex());
      continue;
    }
    // The other kart is behind now and was ahead before. Moving from 3 to 2 while the other goes
    // from 2 to 3 passes both tests.
    if (position < other->getRacePosition().position && other->getRacePosition().previousPosition < previousPosition)
      KartNetMessages::sendOvertake(kart, other);
  }
}

void KartRacePosition::logStandings() {
  KartSystem* system = KartSystem::get();
  if (system == nullptr) return;
  KtLog::outputArgs("GAME", "Standings of %d karts:\n", system->getKartCount());
  // Goes through all karts for each place, so karts sharing a place are all listed and a place
  // nobody holds is left out.
  for (int32_t place = 0; place < system->getKartCount(); ++place)
    for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
      const KartRacePosition& p = it.current->getRacePosition();
      if (p.position != place) continue;
      KtLog::outputArgs("GAME", "  %d. kart %d: lap %d, lap distance %.1f m\n", place + 1, it.current->getIndex(), p.lap,
                        static_cast<double>(p.lapDistance));
    }
}
