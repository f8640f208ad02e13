// Kart progress: volumes, laps, wrong way, stuck detection and the timed reset.
#include "kart/kart_progress.h"

#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/osd_screen_fade_data.h"
#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"

#include <cmath>

namespace {
// Follows one kart along the track's volumes and turns its place there into laps, distances,
// warnings and resets. Each update first advances a running reset and stops there while one is
// under way; otherwise it finds the kart's volume, hands it to setVolume for marks and laps,
// derives the distances, then runs the checks that may request a reset. The visited marks, one for
// each main-route volume, decide whether crossing the line counts. They are sized in initialise,
// so that has to come before reset, which fills them.
struct KartFlagMessage {
  MessageRecord header;
  Kart* kart = nullptr;
  uint32_t flag = 0;
};

// Addressed to the racer who is to see it, as every on-screen message is.
struct KartScreenMessage {
  MessageRecord header;
  const Entrant* entrant = nullptr;
  uint32_t kind = 0;
  uint32_t flag = 0;
};


// The reset's fade of the kart's own HUD: from where it stands to target over time.
void postResetFade(const Kart& kart, float target, float time) {
  OsdScreenFadeData fade;
  fade.entrant = kart.getEntrant();
  fade.startOpacity = OsdScreenFadeData::kFromCurrent;
  fade.targetOpacity = target;
  fade.duration = time;
  postScreenFadeRequest(fade);
}

float readFloat(const char* name) { return GameValueFloat::read(GameValueDatabase::findValue(name)->value); }

// Steps along a route (wrapping on the main route) to the first volume allowing resets, at most
// a route's worth of steps; null when none does.
TrackSpaceVolume* resettable(TrackSpaceVolume* from, bool forward) {
  // The starting volume is tested first, so one that allows resets is returned as it is. The step
  // limit ends the walk on a main route whose volumes all refuse resets, where wrapping would
  // otherwise circle forever. On any other route the walk ends with null at the last link.
  TrackSpaceVolume* v = from;
  for (int i = 0; v != nullptr && i < 500; ++i) {
    if (v->getNoReset() == 0) return v;
    TrackSpaceVolume* step = forward ? v->next : v->prev;
    if (step == nullptr && v->list != nullptr && v->list->isMainRoute() && v->list->volumes.count() != 0)
      step = forward ? v->list->volumes[0] : v->list->volumes[v->list->volumes.count() - 1];
    v = step;
  }
  return nullptr;
}

// One step forward with the same wrap as resettable, but without looking at the reset flag. Null
// in gives null out, so calls can be nested, as resetAhead does.
TrackSpaceVolume* following(TrackSpaceVolume* v) {
  if (v == nullptr) return nullptr;
  if (v->next != nullptr) return v->next;
  if (v->list != nullptr && v->list->isMainRoute() && v->list->volumes.count() != 0) return v->list->volumes[0];
  return nullptr;
}
} // namespace

void KartProgressTuning::load() {
  ignoreLapPercentTest = GameValueBool::read(GameValueDatabase::findValue("kart.progress.ignoreLapPercentTest")->value);
  useDebugReset = GameValueBool::read(GameValueDatabase::findValue("kart.progress.useDebugReset")->value);
  resetWidthOffset = readFloat("kart.progress.resetWidthOffset");
  resetHeightOffset = readFloat("kart.progress.resetHeightOffset");
  resetFadeOutTime = readFloat("kart.progress.resetFadeOutTime");
  resetGhostedTime = readFloat("kart.progress.resetGhostedTime");
  resetFadeInTime = readFloat("kart.progress.resetFadeInTime");
  resetInvincibilityTime = readFloat("kart.progress.resetInvincibilityTime");
  badStateResetTime = readFloat("kart.progress.badStateResetTime");
  stuckResetTime = readFloat("kart.progress.stuckResetTime");
  stuckDistanceThreshold = readFloat("kart.progress.stuckDistanceThreshold");
}

void KartRouteRecord::set(const TrackSpaceVolume& v) {
  type = v.getRouteType();
  index = v.getRouteIndex();
  // A volume without a route leaves the flags at the values they had, zero in a fresh record.
  if (const TrackSpaceVolumeList* route = v.list) flags[0] = route->boost, flags[1] = route->boost2, flags[2] = route->vip;
}

KartProgress::KartProgress(KtIAllocPool* allocator) : visited(allocator) {}

void KartProgress::initialise(Kart* owner, TrackSpace* space) {
  kart = owner;
  TrackSpaceSystem* system = TrackSpaceSystem::getInstance();
  if (space == nullptr) space = system != nullptr ? system->getTrackSpace(0) : nullptr;
  trackSpace = space;
  // The art space is number 1 even when the caller passes its own main space.
  artTrackSpace = system != nullptr ? system->getTrackSpace(1) : nullptr;
  artVolume = lastArtVolume = nullptr;
  tuning.load();
  if (const KartSystem* karts = KartSystem::get(); karts != nullptr && karts->config != nullptr) {
    bool on = infiniteResetCatch != 0;
    (void)karts->config->getBool("Game.EnableInfiniteResetCatch", on, on);  // missing or unreadable: kept
    infiniteResetCatch = on ? 1 : 0;
  }
  // One mark per main-route volume, so an index from mainIndex is also an index into visited.
  const uint32_t count = space != nullptr ? space->getVolumeCount(TrackSpaceVolumeList::kMain, 0) : 0;
  visited.clear();
  if (visited.setCapacity(count, count) != 0) {
    KtLog::warning("GAME", "Kart progress: no memory for %u visited marks; no lap will count\n", count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) (void)visited.append(0);  // within the capacity just set
}

// Drops the marks and the stuck samples; volume pointers and lap values stay until reset.
void KartProgress::shutdown() {
  (void)visited.setCapacity(0, 0);
  stuckCount = 0;
  stuckHead = 0;
}

void KartProgress::reset() {
  lap = 0;
  lapPending = 0;
  // With every mark set, a kart that starts in the last volume and drives over the line gets its
  // first lap at once, though it has driven almost nothing.
  for (uint8_t& v : visited) v = 1;
  // With no previous volume, the next setVolume sees neither a route switch nor a line crossing.
  currentVolume = lastVolume = mainVolume = previousMainVolume = shortcutVolume = nullptr;
  artVolume = lastArtVolume = nullptr;
  resetPhase = kNone;
  resetTimer = 0.0f;
  resetTransform = KtMatrix4();
  lastResetRouteType = lastResetRouteIndex = 0;
  repeatedResetCount = 0;
  eliminated = wrongWayShown = wrongWayReported = frozen = onRacingLineRun = 0;
  racingLineRunValue = -1.0f;
  badStateTimer = stuckSampleTimer = wrongWayCheckTimer = 0.0f;
  lapDistance = maxLapDistance = raceDistance = maxRaceDistance = previousRaceDistance = 0.0f;
  sendRequested = 1;
  trackUp = {0.0f, 1.0f, 0.0f, 0.0f};
  stuckCount = stuckHead = 0;
}

// Most work here waits for this: a positive length is needed for the half-lap comparisons, and a
// main route for the marks.
bool KartProgress::loaded() const {
  return trackSpace != nullptr && trackSpace->loaded != 0 && trackSpace->getMainRoute() != nullptr && trackSpace->getMainLength() > 0.0f;
}

// Linear search by pointer. The -1 for null, branch volumes or an unloaded track is what callers
// test to skip lap logic.
int32_t KartProgress::mainIndex(const TrackSpaceVolume* volume) const {
  const TrackSpaceVolumeList* route = loaded() ? trackSpace->getMainRoute() : nullptr;
  if (route == nullptr || volume == nullptr || volume->list != route) return -1;
  for (uint32_t i = 0; i < route->volumes.count(); ++i)
    if (route->volumes[i] == volume) return static_cast<int32_t>(i);
  return -1;
}

// Lets a kart on a branch go on making lap progress, since setVolume marks and counts by the main
// volume returned here.
TrackSpaceVolume* KartProgress::mainVolumeFor(TrackSpaceVolume* volume) const {
  if (volume == nullptr || !loaded()) return nullptr;
  if (volume->list == trackSpace->getMainRoute()) return volume;
  // A branch maps onto the main-route volume whose span holds its track distance at the kart.
  const float d = volume->getTrackDistance(kart->worldTransform);
  return trackSpace->findVolumeAtDistance(d, nullptr);
}

uint32_t KartProgress::visitedCount() const {
  uint32_t n = 0;
  for (uint8_t v : visited) n += v != 0 ? 1u : 0u;
  return n;
}

// Clears the marks ahead of the kart, so driving back and forth over a stretch gains nothing. With
// 8 marks and index 3, marks 0 to 2 are kept, 3 is set and 4 to 7 are cleared. An index outside
// the marks, -1 included, changes nothing.
void KartProgress::markFrom(int32_t index) {
  if (index < 0 || static_cast<uint32_t>(index) >= visited.count()) return;
  for (uint32_t i = static_cast<uint32_t>(index); i < visited.count(); ++i) visited[i] = 0;
  visited[static_cast<uint32_t>(index)] = 1;
}

// Rewrites every mark: those below index are set, the rest cleared. Index -1 therefore clears them
// all.
void KartProgress::markBefore(int32_t index) {
  for (uint32_t i = 0; i < visited.count(); ++i) visited[i] = static_cast<int32_t>(i) < index ? 1 : 0;
}

// Shared by driven and placed crossings. The best lap distance starts again with the lap, and a
// pending lap is used up.
void KartProgress::countLap() {
  ++lap;
  maxLapDistance = 0.0f;
  lapPending = 0;
  sendRequested = 1;
}

// Works in two stages: first the volume the kart is in, which may be null, then the main-route
// volume that stands for it. Marks and laps change in the second stage, and only when that main
// volume changes.
void KartProgress::setVolume(TrackSpaceVolume* volume, int32_t mode) {
  if (lastVolume == nullptr) lastVolume = volume;
  if (volume != currentVolume) {
    TrackSpaceVolume* old = currentVolume;
    // Only a real volume is remembered, so getCurrentVolume still has an answer after the kart has
    // left every volume.
    if (old != nullptr) lastVolume = old;
    // Both volumes must exist, so leaving one route and entering another by way of no volume posts
    // no switch.
    if (old != nullptr && volume != nullptr &&
        (old->getRouteType() != volume->getRouteType() || old->getRouteIndex() != volume->getRouteIndex()))
      if (MessageSystem* bus = MessageSystem::get()) {
        KartSwitchedRouteMessage message;
        message.kart = kart;
        message.from.set(*old);
        message.to.set(*volume);
        bus->post(&message.header, "KARTSWITCHEDROUTE", sizeof(message));
      }
    currentVolume = volume;
  }
  TrackSpaceVolume* m = mainVolumeFor(volume);
  // Outside every volume, or still in the same main volume, marks and laps stay untouched.
  if (m == nullptr || m == mainVolume) return;
  TrackSpaceVolume* previous = mainVolume;
  if (previous != nullptr) previousMainVolume = previous;
  mainVolume = m;
  const int32_t now = mainIndex(m);
  const int32_t last = static_cast<int32_t>(visited.count()) - 1;
  // This is -1 on the first placement and after the main volumes were dropped, which rules out a
  // crossing.
  const int32_t before = mainIndex(previous);
  if (mode == 0) {
    if (before >= 0) {
      // A driven crossing is a direct step from the last main volume to the first.
      if (now == 0 && before == last) {
        // More than half of the marks are needed, exactly half being too few. On a route of 10, a
        // kart that jumps from volume 2 to 8 arrives with 0, 1, 2, 8 and 9 marked: 500 is not
        // above 500, so no lap.
        const bool enough = !visited.isEmpty() && visitedCount() * 100u > visited.count() * 50u;
        // A pending lap passes without the marks, because it was already earned before the kart
        // backed over the line.
        if (lapPending != 0 || enough || tuning.ignoreLapPercentTest) countLap();
      } else if (now == last && before == 0 && lapPending == 0 && lap > 0 && !tuning.ignoreLapPercentTest) {
        // Backing over the line takes one lap and notes that it is owed. From lap 2 the kart drops
        // to 1, and driving forward again restores 2. While the lap is pending, further backward
        // crossings take nothing more.
        lapPending = 1;
        --lap;
      }
    }
    // Has to follow the crossing test: at index 0 it wipes the very marks that test counts.
    markFrom(now);
  } else if (before >= 0 && now < before) {
    // Placed by a reset: the shorter way from the previous volume says whether the line was crossed.
    const TrackSpaceVolumeList* route = trackSpace->getMainRoute();
    // A lower index means either a placement further back or one past the line. On 10 volumes of
    // 20 m, going from 8 to 1 is 60 m forward and 140 m backward, so the line was crossed.
    float forward = 0.0f, backward = 0.0f;
    for (int32_t i = before; i != now; i = (i + 1) % static_cast<int32_t>(route->volumes.count()))
      forward += route->volumes[static_cast<uint32_t>(i)]->length;
    // Adding last modulo the count steps one index back, wrapping from 0 to the last volume.
    for (int32_t i = before; i != now; i = (i + last) % (last + 1)) backward += route->volumes[static_cast<uint32_t>(i)]->length;
    if (forward < backward) {
      // The skipped stretch up to the line counts as driven, so it has to be marked before the
      // count is taken.
      for (int32_t i = before; i <= last; ++i) visited[static_cast<uint32_t>(i)] = 1;
      const bool enough = visitedCount() * 100u > visited.count() * 50u;
      if (lapPending != 0 || enough || tuning.ignoreLapPercentTest) countLap();
      // The new lap begins with everything up to and including the kart's volume marked, whether
      // or not the old lap counted.
      markBefore(now + 1);
    } else {
      // Moved back within the lap: the stretch between is marked and the lap stays as it is.
      for (int32_t i = now; i <= before; ++i) visited[static_cast<uint32_t>(i)] = 1;
    }
  } else if (before >= 0) {
    for (int32_t i = before; i <= now; ++i) visited[static_cast<uint32_t>(i)] = 1;
  }
  sendRequested = 1;
}

// Takes the transform as given, without the height and width offsets that requestReset adds, and
// restarts a reset that is already running.
void KartProgress::beginResetAt(const KtMatrix4& transform) {
  resetTransform = transform;
  resetPhase = kGhosted;
  resetTimer = tuning.resetGhostedTime;
}

void KartProgress::requestResetAt(const KtMatrix4& transform) {
  // The protected phase does not count as under way, so a new reset can begin during it.
  if (resetUnderWay()) return;
  beginResetAt(transform);
}

void KartProgress::debugResetAt(TrackSpaceVolume* from) {
  // The search starts one volume beyond from, and a null from ends in no reset.
  TrackSpaceVolume* v = resettable(following(from), true);
  if (v == nullptr) return;
  Utils::interpolateTransform(kart->lastSafeTransform, v->getStartTransform(), v->getEndTransform(), 0.5f);
  kart->snapToGround();
  kart->notePlacement(Kart::kTrackReset);
}

// Picks a volume, works out a place in it on the kart's side of the track and starts the ghosted
// phase; the kart itself moves later, when advancePhases reaches kTeleport. A running reset is not
// checked for here, so a call during one starts its phases again.
void KartProgress::requestReset(TrackSpaceVolume* volume, int32_t flag) {
  (void)flag;
  TrackSpaceVolume* from = volume != nullptr ? volume : getCurrentVolume();
  if (tuning.useDebugReset) {
    debugResetAt(from);  // no phases
    return;
  }
  // Searches backward, so a volume that refuses resets does not win the kart ground.
  TrackSpaceVolume* v = resettable(from, false);
  if (v == nullptr) return;  // nowhere to go: the phase stays
  bool moved = false;
  if (infiniteResetCatch != 0) {
    // A request from the idle phase starts a new series; those made while protection still runs
    // continue it.
    if (resetPhase == kNone) repeatedResetCount = 0;
    // resetTimer holds the protection time left, so this branch needs a configured protection of
    // at least 10 seconds.
    if (resetPhase == kProtected && resetTimer >= 10.0f) {
      v = resettable(following(v), true);
      moved = true;
    } else if (v->getRouteType() == lastResetRouteType && static_cast<int32_t>(v->getRouteIndex()) == lastResetRouteIndex) {
      // Repeats are counted by route, not by volume. If the route matches the last one throughout,
      // the count goes 1, 2, 3, 4 and the fourth request is placed one volume ahead, or further if
      // that one refuses resets.
      if (++repeatedResetCount >= 4) {
        v = resettable(following(v), true);
        moved = true;
      }
    }
    // A branch can end before a volume ahead allows a reset.
    if (v == nullptr) return;
  }
  // Local copies, because the offsets below are written into them.
  KtMatrix4 ends[2] = {v->getStartTransform(), v->getEndTransform()};
  const KtVector4 position = kart->worldTransform.col[3];
  // Side planes face inward (inside is negative): the nearer side is the larger distance.
  const bool positiveSide = Utils::planeDistance(v->getTrackSidePlane(0), position) >=
                            Utils::planeDistance(v->getTrackSidePlane(1), position);
  const uint32_t slot = positiveSide ? 1u : 0u;  // width slot 1 is the positive lateral side
  // The sign of a stored width is dropped; the side comes from positiveSide alone.
  const float halfWidths[2] = {std::fabs(v->getTrackWidth(slot)), std::fabs(v->getEndTrackWidth(slot))};
  for (int i = 0; i < 2; ++i) {
    KtVector4& p = ends[i].col[3];
    const KtVector4& up = ends[i].col[1];
    const KtVector4& lateral = ends[i].col[0];
    p.x += up.x * tuning.resetHeightOffset, p.y += up.y * tuning.resetHeightOffset, p.z += up.z * tuning.resetHeightOffset;
    // Keeps the kart resetWidthOffset inside the edge. With a half width of 8 and an offset of 3
    // it shifts 5 towards its side; with a half width of 2 that end is not shifted at all.
    if (halfWidths[i] > tuning.resetWidthOffset) {
      const float shift = (halfWidths[i] - tuning.resetWidthOffset) * (positiveSide ? 1.0f : -1.0f);
      p.x += lateral.x * shift, p.y += lateral.y * shift, p.z += lateral.z * shift;
    }
  }
  float t = 0.5f;
  // Share of the volume already covered: starting at 120 with length 40, a lap distance of 130
  // gives 0.25. After a step back the distance lies past the volume and clamps to its end. For a
  // kart outside every volume update has set the distance to 0, which gives the start. A volume
  // moved ahead keeps the middle, as the distance belongs to the old place.
  if (!moved) t = v->length > 0.0f ? std::fmin(1.0f, std::fmax(0.0f, (lapDistance - v->startDistance) / v->length)) : 0.0f;
  Utils::interpolateTransform(resetTransform, ends[0], ends[1], t);
  resetPhase = kGhosted;
  resetTimer = tuning.resetGhostedTime;
  // Remembered for the repeat test of the next request.
  lastResetRouteType = v->getRouteType();
  lastResetRouteIndex = static_cast<int32_t>(v->getRouteIndex());
}

void KartProgress::resetAhead() {
  // Stricter than requestResetAt: the protected phase blocks this too.
  if (resetPhase != kNone) return;
  TrackSpaceVolume* ahead = resettable(following(following(getCurrentVolume())), true);
  if (ahead != nullptr) requestReset(ahead, 0);
}

void KartProgress::setLapAtCurrentPosition(int32_t newLap) {
  lap = newLap;
  if (!loaded()) return;
  TrackSpaceVolume* v = trackSpace->findVolumeAt(kart->worldTransform.col[3], getCurrentVolume(), 1);
  // Everything before the kart counts as driven, so the lap it has been given can be finished at
  // the line.
  markBefore(mainIndex(mainVolumeFor(v)));
  // Without a previous main volume setVolume cannot take this placement for a crossing and change
  // the lap just set.
  mainVolume = previousMainVolume = nullptr;
  setVolume(v, 0);
}

// Makes at most one phase change per call and carries no leftover time over, so even with zero
// durations a reset takes three calls from ghosted to the teleport. Sets teleported in the call
// that moves the kart.
void KartProgress::advancePhases(float dt, bool& teleported) {
  if (resetPhase == kNone) {
    resetTimer = 0.0f;
    return;
  }
  resetTimer -= dt;
  switch (resetPhase) {
  case kGhosted:
    if (resetTimer > 0.0f) return;
    resetPhase = kFadingOut;
    resetTimer = tuning.resetFadeOutTime;
    postResetFade(*kart, 1.0f, tuning.resetFadeOutTime);
    return;
  case kFadingOut:
    // The move waits for the next call, after the fade-out time has run out.
    if (resetTimer <= 0.0f) resetPhase = kTeleport;
    return;
  case kTeleport: {
    resetPhase = kProtected;
    resetTimer = tuning.resetInvincibilityTime;
    kart->lastSafeTransform = resetTransform;
    kart->snapToGround();
    kart->notePlacement(Kart::kTrackReset);
    sendRequested = 1;
    postResetFade(*kart, 0.0f, tuning.resetFadeInTime);
    // The phase is now kProtected, which is not under way, so update goes on in this same call and
    // restarts the maximum distances from the new place.
    teleported = true;
    return;
  }
  // Protection running out, the last step back to idle.
  default:
    if (resetTimer <= 0.0f) resetPhase = kNone;
    return;
  }
}

void KartProgress::postWrongWay(uint32_t flag) {
  KtLog::outputArgs("GAME", "Kart %d: %s\n", kart->getIndex(), flag != 0 ? "wrong way" : "right way again");
  if (MessageSystem* bus = MessageSystem::get()) {
    KartFlagMessage message;
    message.kart = kart;
    message.flag = flag;
    bus->post(&message.header, "WRONGWAY", sizeof(message));
  }
}

// Two independent tests: the heading drives the on-screen message each frame, while the race
// distance, sampled every half second, drives the WRONGWAY message. Either one keeps the bad-state
// timer running.
void KartProgress::checkWrongWay(float dt) {
  TrackSpaceVolume* v = getCurrentVolume();
  // For unit vectors a dot product below -0.5 means the kart points more than 120 degrees away
  // from the volume's direction.
  const bool facingBack = v != nullptr && v->getNoWrongWay() == 0 && v->length > 0.0f &&
                          Utils::dot(kart->worldTransform.col[2], v->getStartTransform().col[2]) < -0.5f;
  if (facingBack != (wrongWayShown != 0)) {
    wrongWayShown = facingBack ? 1 : 0;
    if (MessageSystem* bus = MessageSystem::get()) {
      KartScreenMessage message;
      message.entrant = kart->getEntrant();
      message.kind = 3;
      message.flag = wrongWayShown;
      bus->post(&message.header, "OSDONSCREENMESSAGE", sizeof(message));
    }
  }
  wrongWayCheckTimer += dt;
  if (wrongWayCheckTimer >= 0.5f) {
    wrongWayCheckTimer = 0.0f;
    const float halfLap = trackSpace->getMainLength() * 0.5f;
    const float speed = std::fabs(kart->getSpeed());
    // A change of half a lap or more is a jump at the line, not driving. On a 1000 m track in lap
    // 1, crossing without enough marks takes the distance from 1995 to 1005; that fall of 990 is
    // ignored.
    if (raceDistance < previousRaceDistance && previousRaceDistance - raceDistance < halfLap) {
      // A kart slower than this is not reported, but the report is withdrawn at any speed, even
      // when standing still.
      if (wrongWayReported == 0 && speed >= 1.0f) {
        wrongWayReported = 1;
        postWrongWay(1);
      }
    } else if (raceDistance >= previousRaceDistance && wrongWayReported != 0 &&
               raceDistance - previousRaceDistance < halfLap) {
      wrongWayReported = 0;
      postWrongWay(0);
    }
    previousRaceDistance = raceDistance;
  }
  // Other machines' karts still get the messages above, but no reset from here.
  if (!kart->isLocal()) return;
  if (wrongWayShown != 0 || wrongWayReported != 0) {
    badStateTimer += dt;
    // Without a configured time (0) the bad state never resets: else every frame would.
    if (tuning.badStateResetTime > 0.0f && badStateTimer >= tuning.badStateResetTime) {
      requestReset(nullptr, 0);
      // The next reset needs the full time in the bad state again.
      badStateTimer = 0.0f;
    }
  } else {
    badStateTimer = 0.0f;
  }
}

// Measures how far the kart is through the unbroken run of racing-line volumes around it. Outside
// such a run, or off the main route, the result stays at 0 and -1.
void KartProgress::followRacingLine() {
  onRacingLineRun = 0;
  racingLineRunValue = -1.0f;
  TrackSpaceVolume* v = currentVolume;
  if (v == nullptr || v->getRacingLine() == 0 || v->list != trackSpace->getMainRoute()) return;
  const uint32_t count = v->list->volumes.count();
  // The run's ends: a run covering the whole route has none.
  TrackSpaceVolume* first = v;
  uint32_t steps = 0;
  while (first->prev != nullptr && first->prev->getRacingLine() != 0 && ++steps < count) first = first->prev;
  if (first->prev == nullptr || steps >= count) return;
  float before = 0.0f;
  // Length of the run's volumes that lie wholly behind the kart's own.
  for (TrackSpaceVolume* w = first; w != v; w = w->next) before += w->length;
  float total = before;
  steps = 0;
  TrackSpaceVolume* last = v;
  while (last->next != nullptr && last->next->getRacingLine() != 0 && ++steps < count) last = last->next;
  if (last->next == nullptr || steps >= count) return;
  for (TrackSpaceVolume* w = v; w != last->next; w = w->next) total += w->length;
  if (!(total > 0.0f)) return;
  // With volumes of 30, 50 and 20 m and the kart 10 m into the second, this is 40 of 100, a value
  // of 0.4.
  const float into = before + v->getLocalDistance(kart->worldTransform);
  onRacingLineRun = 1;
  racingLineRunValue = std::fmin(1.0f, std::fmax(0.0f, into / total));
}

// Keeps a ring of eight positions and asks for a reset when the newest lies too close to the
// oldest while the throttle is held.
void KartProgress::checkStuck(float dt) {
  // A kart without an entrant is treated as a player's.
  const bool player = kart->getEntrant() == nullptr || kart->getEntrant()->player != nullptr;
  if (!kart->isLocal() || !player || !kart->raceStarted) return;
  // Letting go of the throttle, or any reset phase including protection, throws the samples away,
  // so the wait starts over.
  if (kart->getHandling().throttleInput <= 0.0f || resetPhase != kNone) {
    stuckCount = stuckHead = 0;
    stuckSampleTimer = 0.0f;
    return;
  }
  stuckSampleTimer += dt;
  // An eighth of the stuck time per sample: 4 seconds gives one every 0.5 s. The ring is full
  // after 4 s and its ends are then 3.5 s apart.
  const float period = tuning.stuckResetTime * 0.125f;
  if (stuckSampleTimer < period) return;
  stuckSampleTimer = 0.0f;
  stuckSamples[stuckHead] = kart->worldTransform.col[3];
  stuckHead = (stuckHead + 1) % kStuckSamples;
  if (stuckCount < kStuckSamples) ++stuckCount;
  if (stuckCount < kStuckSamples) return;
  const KtVector4& newest = stuckSamples[(stuckHead + kStuckSamples - 1) % kStuckSamples];
  // Once the ring is full, the slot to be written next holds the oldest sample.
  const KtVector4& oldest = stuckSamples[stuckHead];
  const KtVector4 d{newest.x - oldest.x, newest.y - oldest.y, newest.z - oldest.z, 0.0f};
  // Squared lengths spare the square root. A threshold of 0 can never be undercut, so it turns the
  // reset off.
  if (Utils::dot(d, d) < tuning.stuckDistanceThreshold * tuning.stuckDistanceThreshold) {
    requestReset(nullptr, 0);
    stuckCount = stuckHead = 0;
  }
}

void KartProgress::locateArtVolume(const KtVector4& position) {
  if (artTrackSpace == nullptr) return;
  // Saved before the lookup, which may find nothing, so getArtVolume can still answer.
  if (artVolume != nullptr) lastArtVolume = artVolume;
  artVolume = artTrackSpace->findVolumeAt(position, getArtVolume(), 0);
}

// Either follows a shortcut already entered, volume by volume, or looks for one to enter. Reaching
// the route's last volume completes the chain; straying outside the volume and its neighbours
// drops it without a message.
void KartProgress::followShortcut(const KtVector4& position) {
  if (shortcutVolume != nullptr) {
    // the chain stays on its own route: the ends link back onto the main route
    const TrackSpaceVolumeList* route = shortcutVolume->list;
    TrackSpaceVolume* next = shortcutVolume->next != nullptr && shortcutVolume->next->list == route ? shortcutVolume->next : nullptr;
    if (trackSpace->isInsideVolume(position, shortcutVolume)) return;
    if (next != nullptr && trackSpace->isInsideVolume(position, next)) {
      shortcutVolume = next;
      // the route's last volume hands over to the main route (its connector is no step of it)
      if (next->next == nullptr || next->next->list != route) {
        if (MessageSystem* bus = MessageSystem::get()) {
          KartFlagMessage message;
          message.kart = kart;
          message.flag = route->index;
          bus->post(&message.header, "KARTSHORTCUTCHAIN", sizeof(message));
        }
        // Ends the chain on entering the last volume, so the message goes out once per passage.
        shortcutVolume = nullptr;
      }
      return;
    }
    TrackSpaceVolume* prev = shortcutVolume->prev;
    // One step back along the same route is allowed before the chain is given up.
    shortcutVolume = prev != nullptr && prev->list == route && trackSpace->isInsideVolume(position, prev) ? prev : nullptr;
    return;
  }
  const int32_t m = mainIndex(getMainVolume());
  if (m < 0) return;
  const uint32_t at = static_cast<uint32_t>(m);
  // The span on the main route rules branches out before the inside test. It may wrap: with start
  // 8 and end 1, main volumes 9 and 0 fit and 5 does not.
  for (TrackSpaceVolumeList* route : trackSpace->routes) {
    if (route->type != TrackSpaceVolumeList::kShortcut || route->boost != 0 || route->boost2 != 0 || route->vip != 0 ||
        route->volumes.isEmpty())
      continue;
    // the branch's span on the main route, wrapping past its end
    const bool within = route->startVolume <= route->endVolume ? at >= route->startVolume && at <= route->endVolume
                                                               : at >= route->startVolume || at <= route->endVolume;
    // Entry is by the first volume; joining the branch further along starts no chain.
    if (within && trackSpace->isInsideVolume(position, route->volumes[0])) {
      shortcutVolume = route->volumes[0];
      return;
    }
  }
}

void KartProgress::placeAfterTeleport() {
  if (!loaded() || kart == nullptr) return;
  // Has to come before update, which would take the jump for driving and clear or miss marks. Once
  // placed, update finds the same main volume and leaves the lap alone.
  if (TrackSpaceVolume* found = trackSpace->findVolumeAt(kart->worldTransform.col[3], getCurrentVolume(), 0)) setVolume(found, 1);
  update(0.0f, true);
}

void KartProgress::forceRoute(uint32_t type, int32_t index) {
  if (!loaded() || kart == nullptr || frozen != 0 || resetUnderWay()) return;
  const KtVector4 position = kart->worldTransform.col[3];
  if (artTrackSpace != nullptr)
    if (TrackSpaceVolume* art = artTrackSpace->findVolumeAtInRoute(position, getArtVolume(), type, index)) {
      if (artVolume != nullptr) lastArtVolume = artVolume;
      artVolume = art;
    }
  // no volume of that route here: the kart stays on the one it is on
  if (TrackSpaceVolume* found = trackSpace->findVolumeAtInRoute(position, getCurrentVolume(), type, index)) setVolume(found, 0);
  // Zero time: distances are refreshed while the timers stand still.
  update(0.0f, false);
}

// The order matters: phases first because they may move the kart, then the volume, then the
// distances that the later checks read. During a reset nothing is tracked or reported.
void KartProgress::update(float dt, bool teleported) {
  if (!loaded() || frozen != 0 || kart == nullptr) return;
  advancePhases(dt, teleported);
  if (resetUnderWay()) return;
  const KtVector4 position = kart->worldTransform.col[3];
  TrackSpaceVolume* found = trackSpace->findVolumeAt(position, getCurrentVolume(), 0);
  setVolume(found, 0);
  locateArtVolume(position);
  TrackSpaceVolume* v = getCurrentVolume();
  // Uses the last volume when the kart is outside all of them, so the up direction does not jump.
  if (v != nullptr) trackUp = Utils::normalise(v->getEndTransform().col[1]);
  const float length = trackSpace->getMainLength();
  lapDistance = currentVolume != nullptr ? currentVolume->getTrackDistance(kart->worldTransform) : 0.0f;
  // After a teleport the old maximum would belong to another place, so it restarts here.
  maxLapDistance = teleported ? lapDistance : std::fmax(maxLapDistance, lapDistance);
  // Whole laps plus the part driven: lap 2 at 250 m on a 1000 m track gives 2250.
  raceDistance = currentVolume != nullptr ? length * static_cast<float>(lap) + lapDistance : 0.0f;
  maxRaceDistance = teleported ? raceDistance : std::fmax(maxRaceDistance, raceDistance);
  followShortcut(position);
  // A locally simulated kart outside every volume goes back to the last one it was in; with the
  // debug reset, one behind its volume's end plane goes back to that volume.
  if (kart->isLocal()) {
    if (tuning.useDebugReset && currentVolume != nullptr &&
        Utils::planeDistance(currentVolume->getPlane(TrackSpaceVolume::kEndFace), position) < 1e-05f)
      requestReset(currentVolume, 0);
    else if (currentVolume == nullptr)
      requestReset(lastVolume, 0);
  }
  // A reset begun just above already shows in resetPhase, which makes checkStuck drop its samples.
  checkWrongWay(dt);
  followRacingLine();
  checkStuck(dt);
  // Reports of locally simulated karts: applied at once offline and on the host, sent to the
  // host by a client (every frame: the rate-limit manager grants each request).
  if (kart->isLocal()) {
    const TrackSpaceVolume* main = getMainVolume();
    KartNetMessages::sendProgress(kart, lap, lapPending, lapDistance, main != nullptr ? static_cast<int32_t>(main->id) : 0);
    sendRequested = 0;
  }
}
