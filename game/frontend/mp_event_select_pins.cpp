// The event-select page's pins: the event locations built from the cup, the daily challenge or
// the multiplayer race set-up, overlapping pins spread on a circle, and each pin's place, scale,
// flag, number and marks every frame.
#include "frontend/mp_event_select.h"

#include "framework/database/database.h"
#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/race_mode_table.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "frontend/mp_event_select_cups.h"
#include "frontend/mp_event_select_values.h"
#include "network/network_race_setup.h"
#include "overlays/overlay_page_manager.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/controls/ui_event_select_node.h"
#include "ui/system/ui_debug_options.h"
#include "ui/system/ui_tutorial_flags.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
namespace values = event_select_values;
using event_select_cups::cupOf;

// With no options object this answers false, so the normal locking rules apply.
bool eventsUnlocked() {
  const UiDebugOptions* options = UiDebugOptions::instance();
  return options != nullptr && options->eventsUnlocked != 0;
}

const TrackDatabaseEntry* trackRow(int32_t row) { return databaseRow<TrackDatabaseEntry>(row); }

// Answers -1 when the database is not there. That value goes on into trackRow and is stored as the
// location's eventId, so readers of eventId must allow for a negative row.
int32_t trackRowOf(const char* name) {
  const Database* database = Database::instance();
  return database != nullptr ? database->findRowIndex(&TrackDatabaseEntry::s_typeInfo, name) : -1;
}

// Each link from track to base to country to override id may be null. A break anywhere leaves the
// id empty and the name is just the prefix "LocationFlagOff.". snprintf cuts an id that is too
// long for flagName and still ends the string.
void countryFlag(EventLocation& location) {
  const BaseDatabaseEntry* base = location.track != nullptr ? location.track->base : nullptr;
  const CountryDatabaseEntry* country = base != nullptr ? base->country : nullptr;
  const char* id = country != nullptr && country->override_id != nullptr ? GameValueString::readEntry(country->override_id) : "";
  std::snprintf(location.flagName, sizeof(location.flagName), "LocationFlagOff.%s", id);
}

float dot(const KtVector4& a, const KtVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The result is at right angles to both inputs and its length shrinks to zero as they become
// parallel. spreadPins divides by that length, so it has to choose inputs that are well apart.
KtVector4 cross(const KtVector4& a, const KtVector4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
KtVector4 scaled(const KtVector4& a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
KtVector4 sum(const KtVector4& a, const KtVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
KtVector4 difference(const KtVector4& a, const KtVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
float length(const KtVector4& a) { return std::sqrt(dot(a, a)); }

// The rest position of a location on the globe (the globe's centre when the globe lacks it).
KtVector4 restPosition(uint32_t pinKey) {
  KtMatrix4 placed;
  OverlayPageManager::get().getGlobeLocationPosition(pinKey, placed);
  return {placed.col[3].x, placed.col[3].y, placed.col[3].z, 0.0f};
}
} // namespace

// A missing cup or event gives level 0, the same answer as an event whose difficulty is 0.
float MP_EventSelect::eventLevel(int32_t index) const {
  const CupEvent* event = event_select_cups::eventOf(cupOf(currentCup), index);
  return event != nullptr ? GameValueFloat::readEntryNumber(event->difficulty) : 0.0f;
}

bool MP_EventSelect::isDailyChallengeAvailable() {
  // offered once the first-run tutorials are over and the daily tutorial has been reached
  return UiCommon::isFirstTutorialDone() && (UiTutorials::shouldShow(17) != 0 || UiTutorials::isDone(17));
}

// A race session has at most one event, so only the first record of set A is ever filled. The set
// is cleared before the set-up is looked at, so a missing set-up leaves no pins instead of stale
// ones.
void MP_EventSelect::buildNetworkLocations() {
  for (EventLocation& location : m_setA) location.reset();
  const NetworkRaceSetup* setup = NetworkRaceSetup::get();
  if (setup == nullptr) return;
  const NetworkRaceSetupEvent& event = setup->getEvent();
  // the set-up writes "none" either as -1 or as its own past-the-end values
  const bool hasEvent = event.getTrack() >= 0 && event.getTrack() != NetworkRaceSetupEvent::kNoTrack &&
                        event.getRaceMode() >= 0 && event.getRaceMode() != NetworkRaceSetupEvent::kNoRaceMode;
  if (hasEvent) {
    EventLocation& location = m_setA[0];
    location.valid = 1;
    location.eventId = event.getTrack();
    location.track = trackRow(event.getTrack());
    location.raceMode = event.getRaceMode();
    countryFlag(location);
  }
  UiCommon* common = UiCommon::instance();
  // A remembered track of -1 means no event has been seen yet, so the first one to arrive does not
  // count as a change. After that a different track or a different race mode is enough.
  const bool changed = rememberedNetworkTrack != -1 &&
                       (event.getTrack() != rememberedNetworkTrack || event.getRaceMode() != rememberedNetworkMode);
  // The flag is only raised here, and only when the event changes while a veto is pending. Without
  // the pending test an ordinary change of event would count as a used veto.
  if (changed && common != nullptr && common->vetoPending != 0) common->vetoUsed = 1;
  // Only a real event is remembered. If the set-up goes back to none for a while, the next event
  // is still compared with the last real one.
  if (hasEvent) rememberedNetworkTrack = event.getTrack(), rememberedNetworkMode = event.getRaceMode();
}

// Fills one set from currentCup, so the caller must set that first. When the second set is asked
// for, set A is left as it is and its pins can stay on the globe while the new ones are prepared.
// A cup that yields no event and no daily pin still gets one placeholder record.
void MP_EventSelect::buildCupLocations(uint8_t intoSecondSet) {
  if (intoSecondSet == 0) for (EventLocation& location : m_setA) location.reset();
  EventLocation* set = intoSecondSet != 0 ? m_setB : m_setA;
  for (int32_t i = 0; i < kLocations; ++i) set[i].reset();
  const int32_t cup = currentCup;
  const CupDatabaseEntry* entry = cupOf(cup);
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const int32_t profileCup = profile != nullptr ? profile->unlocks.getCurrentCup() : 0;
  // A cup after the profile's current one gives no events, since the loop below stops at its first
  // step, and no daily pin. The debug option lifts the first limit but not the second.
  const bool beyond = cup > profileCup;
  const bool unlockedByDebug = eventsUnlocked();
  int32_t filled = 0;
  if (entry != nullptr && !isComingSoonCup(cup)) {
    int32_t base = 0;
    // Event numbers run on from cup to cup, with one record of each earlier cup left out of the
    // count. With two earlier cups of 8 and 10 records the base is 7 + 9 = 16, so the first event
    // here has number 16 and markPin shows 17.
    for (int32_t c = 0; c < cup; ++c)
      if (const CupDatabaseEntry* earlier = cupOf(c)) base += static_cast<int32_t>(earlier->events.count()) - 1;
    const int32_t next = profile != nullptr ? profile->unlocks.getNextEventInCup(cup) : -1;
    const float required = GameValueFloat::readEntryNumber(entry->star_requirement);
    bool earlierWithout = false;  // an earlier event of the cup has no trophy
    // At most ten records are filled, and events past the tenth are dropped. The daily challenge
    // obeys the same limit, so it gets no pin when the events have used all ten.
    for (int32_t j = 0; j < static_cast<int32_t>(entry->events.count()) && filled < 10; ++j) {
      if (beyond && !unlockedByDebug) break;
      const bool boss = event_select_cups::isBossRace(entry, j);
      const uint32_t trophies = profile != nullptr ? profile->unlocks.getEventStars(cup, j) : 0;
      // The flag is read before this event updates it, so the first event without a trophy stays
      // open and those after it are locked. With trophies 3, 1, 0, 0 the first three events are
      // open and the fourth is locked.
      bool locked = earlierWithout;
      // A boss race has a second condition, the total of cup stars, which is looked at only when
      // the earlier events have not locked it already. Having exactly the required number is
      // enough.
      if (boss && !locked && profile != nullptr) locked = static_cast<float>(profile->unlocks.getTotalCupStars()) < required;
      if (unlockedByDebug) locked = false;
      // A boss race without a trophy does not lock what follows it; only ordinary events count
      // here.
      if (!boss && trophies == 0) earlierWithout = true;
      EventLocation& location = set[filled++];
      const CupEvent& event = entry->events[static_cast<uint32_t>(j)];
      const char* trackName = event.track != nullptr ? GameValueString::readEntry(event.track) : "";
      location.index = j, location.number = base + j;
      location.valid = 1, location.locked = locked ? 1 : 0;
      location.isNext = cup == profileCup && j == next ? 1 : 0;
      location.eventId = trackRowOf(trackName);
      location.track = trackRow(location.eventId);
      location.raceMode = RaceModeTable::findIndex(event_select_cups::eventRaceMode(entry, j));
      location.boss = boss ? 1 : 0, location.special = location.boss;
      if (boss) std::snprintf(location.flagName, sizeof(location.flagName), "LocationFlagOff.Blank");
      else countryFlag(location);
      const bool bossBeaten = profile != nullptr && profile->unlocks.isCupBossBeaten(cup);
      // The count means different things by kind: 0 or 1 for a boss race, 0 to the stars earned
      // for an open event, and 0 for a locked one. markPin therefore tests for more than 0 on a
      // boss and for exactly 3 on other events.
      location.trophies = boss ? (bossBeaten ? 1 : 0) : locked ? 0 : static_cast<int32_t>(trophies);
      location.trophySlots = !boss && !locked ? 3 : 0;
    }
    if (isDailyChallengeAvailable() && filled < 10 && !beyond) {
      EventLocation& daily = set[filled++];
      // The daily pin is not an event of the cup, so its index is its place in the set.
      daily.index = filled - 1;
      daily.valid = 1, daily.daily = 1;
      daily.eventId = dailyPrizeTrack();
      daily.track = trackRow(daily.eventId);
      daily.raceMode = RaceModeTable::findIndex("Challenge");
      // No flag is needed, because markPin picks the daily icon itself.
      daily.flagName[0] = 0;
    }
  }
  // The placeholder is marked valid so that a set built from a cup is never empty and code that
  // wants a location finds one at index 0. placePins tests the placeholder mark and keeps it off
  // the globe.
  if (filled == 0) {
    EventLocation& placeholder = set[0];
    placeholder.valid = 1, placeholder.placeholder = 1;
    placeholder.eventId = 0, placeholder.track = trackRow(0);
    placeholder.raceMode = RaceModeTable::kNone;
  }
}

int32_t MP_EventSelect::dailyPrizeTrack() { return UiCommon::getDailyTrack(); }

// Joins pins that are too close into clusters, then sets the members of each cluster evenly on a
// circle round their common centre. It starts from the rest positions every time and writes only
// the offsets, so running it every frame does not make pins drift.
void MP_EventSelect::spreadPins(EventLocation* set) const {
  const float minDistance = value(values::kPinMinDistance);
  KtVector4 position[kLocations];
  int32_t cluster[kLocations];  // each record's cluster, by its lowest member; -1 not valid
  for (int32_t i = 0; i < kLocations; ++i) {
    cluster[i] = set[i].valid != 0 ? i : -1;
    if (set[i].valid != 0) position[i] = restPosition(set[i].getPinKey());
  }
  // fixed arrays rather than a growing list: eleven records at most, nothing allocated per frame
  for (int32_t i = 0; i < kLocations; ++i)
    for (int32_t j = i + 1; j < kLocations; ++j) {
      // Closeness is passed on through neighbours. If pin 0 is near 1 and 1 is near 2, all three
      // end in cluster 0 even when 0 and 2 are far apart: the first pair relabels 1 as 0, the
      // second relabels 2 as 0.
      if (cluster[i] < 0 || cluster[j] < 0 || cluster[i] == cluster[j]) continue;
      if (!(length(difference(position[i], position[j])) < minDistance)) continue;
      // Merging into the lower label keeps each label equal to its cluster's lowest member. The
      // loop over heads below relies on that to meet every cluster exactly once.
      const int32_t from = std::max(cluster[i], cluster[j]), to = std::min(cluster[i], cluster[j]);
      for (int32_t& c : cluster)
        if (c == from) c = to;
    }
  for (int32_t head = 0; head < kLocations; ++head) {
    int32_t members[kLocations];
    int32_t n = 0;
    for (int32_t i = 0; i < kLocations; ++i)
      if (cluster[i] == head) members[n++] = i;
    if (n == 0) continue;
    if (n == 1) {
      // A pin with no close neighbour must have its offset cleared, or it would keep the one from
      // a time when it was in a cluster.
      set[members[0]].offset = {0.0f, 0.0f, 0.0f, 0.0f};
      continue;
    }
    KtVector4 centre{0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t k = 0; k < n; ++k) centre = sum(centre, position[members[k]]);
    centre = scaled(centre, 1.0f / static_cast<float>(n));
    // a plane across the centre's direction: the circle lies in it
    const float centreLength = length(centre);
    // Members on opposite sides can cancel out and leave the centre at the origin, which has no
    // direction. The z axis then stands in and the division by zero is avoided.
    const KtVector4 normal = centreLength > 0.0f ? scaled(centre, 1.0f / centreLength) : KtVector4{0.0f, 0.0f, 1.0f, 0.0f};
    // The helper axis must not be nearly parallel to the normal, since their cross product would
    // be close to zero and the division by its length would fail. A normal with y of 0.95
    // therefore takes the x axis.
    const KtVector4 up = std::fabs(normal.y) < 0.9f ? KtVector4{0.0f, 1.0f, 0.0f, 0.0f} : KtVector4{1.0f, 0.0f, 0.0f, 0.0f};
    KtVector4 u = cross(up, normal);
    u = scaled(u, 1.0f / length(u));
    const KtVector4 v = cross(normal, u);
    float angle[kLocations];
    for (int32_t k = 0; k < n; ++k) {
      const KtVector4 d = difference(position[members[k]], centre);
      // Angles are stored by record index, not by place in the cluster, so the sort below can look
      // them up while it moves the members around.
      angle[members[k]] = std::atan2(dot(d, v), dot(d, u));
    }
    // Giving out places in order of angle keeps the pins in the same order round the centre, so
    // they do not cross each other. The stable sort keeps equal angles in record order, so such
    // pins do not swap places between frames.
    std::stable_sort(members, members + n, [&](int32_t a, int32_t b) { return angle[a] < angle[b]; });
    const float step = EventSelectGlobe::kTwoPi / static_cast<float>(n);
    // Two pins need a case of their own: the step is then pi, whose sine is almost zero, and the
    // division would throw them far out. Half the minimum distance on each side of the centre sets
    // them that distance apart on the circle.
    const float radius = n == 2 ? minDistance / 2.0f : minDistance / (2.0f * std::sin(step));
    for (int32_t k = 0; k < n; ++k) {
      EventLocation& location = set[members[k]];
      // The circle starts at the first member's own angle, so that pin only moves in or out along
      // its own direction.
      const float a = angle[members[0]] + step * static_cast<float>(k);
      const KtVector4 place = sum(centre, sum(scaled(u, radius * std::cos(a)), scaled(v, radius * std::sin(a))));
      // The old offset is cleared before the nudge so that nothing of the last frame's result is
      // carried into the new one.
      location.offset = {0.0f, 0.0f, 0.0f, 0.0f};
      location.nudgeOnSphere(difference(place, position[members[k]]), position[members[k]]);
    }
  }
}

// Scales by the angle between the pin and the z axis: full size up to a set angle, then falling in
// a straight line to the edge scale at 90 degrees. With a maximum of 1, an edge scale of 0.4 and
// full size up to 30 degrees, a pin at 60 degrees gets 1 - 0.6 * 30 / 60 = 0.7.
float MP_EventSelect::pinBaseScale(const KtVector4& p) const {
  const float maxScale = value(values::kPinMaxScale), edge = value(values::kPinScaleAtEdge);
  const KtVector4 view{0.0f, 0.0f, 1.0f, 0.0f};
  const float angle = std::atan2(length(cross(p, view)), dot(p, view)) * 180.0f / EventSelectGlobe::kPi;
  const float full = value(values::kAngleToRemainFullScale);
  if (angle <= 90.0f) {
    // The test on the set angle also keeps 90 - full above zero for the division below.
    if (angle <= full || full >= 90.0f) return maxScale;
    return maxScale + (edge - maxScale) * (angle - full) / (90.0f - full);
  }
  // behind the globe the pin rides the outline at its height and shrinks as it passes the centre
  const float r = length(p);
  // Rounding can make the difference slightly negative for a pin near the top or bottom, and the
  // max keeps the square root valid. For r 10 and height 8, x is 6; with a ratio of 1 the result
  // is 0.6 of the edge scale.
  const float x = std::sqrt(std::max(0.0f, r * r - p.y * p.y));
  const float ratio = value(values::kXRatioBehindGlobe);
  return ratio > 0.0f && r > 0.0f ? edge * std::min(1.0f, x / (r * ratio)) : edge;
}

// Besides giving a factor this changes state: a finished shrink clears the record's valid mark and
// a pop may play a cue. It should be called once per pin and frame, as placePins does.
float MP_EventSelect::pinAnimationFactor(int32_t k, uint8_t shrink, uint8_t pop) {
  float factor = 1.0f;
  if (shrink != 0) {
    const float hide = value(values::kPinsHideTime);
    // A hide time of zero fails this test at once, so nothing is divided by it. After the hide
    // time the record is no longer valid, and later frames take the hidden path in placePins.
    if (subStateTime < hide) factor *= 1.0f - subStateTime / hide;
    else m_setA[k].valid = 0;
  }
  if (pop != 0) {
    // Pins pop one after another, pin k starting k stagger times into the state. Sub-state 9 works
    // out its length from the same two values, so a change here must be made there too.
    const float s0 = static_cast<float>(k) * value(values::kPopPinsOnStaggerTime);
    const float P = value(values::kPopPinsOnPinTime);
    // The peak may not be below 1: the square root two lines down needs it, and the curve could
    // not end at normal size.
    const float M = std::max(1.0f, value(values::kBounceMax));
    const float u = subStateTime - s0;
    // This is the moment of the peak, chosen so that the parabola starts at 0, rises to M and
    // comes back to exactly 1 at time P. For M = 4/3 the peak is at 2/3 of P; at P the bracket is
    // 1 - 1/4, and 4/3 * 3/4 = 1, so the pin does not jump when the pop ends.
    const float a = P * (M - std::sqrt(M * (M - 1.0f)));
    if (u < 0.0f) factor = 0.0f;
    else if (u < P && a > 0.0f) factor *= M * (1.0f - ((u - a) / a) * ((u - a) / a));
    // Comparing with the previous time makes the cue sound in the one frame that passes the pin's
    // start, not in each frame after it.
    if (previousSubStateTime < s0 && subStateTime >= s0)
      if (UiAudioCues* c = UiAudioCues::get()) c->playCue296();
  }
  return factor;
}

// Draws set A only. Record k belongs to button k + 1, and the rest position used for the scale is
// turned by the globe's matrix so that the size follows where the pin faces now.
void MP_EventSelect::placePins(uint8_t shrink, uint8_t pop, uint8_t hidden) {
  OverlayPageManager& overlays = OverlayPageManager::get();
  const KtMatrix4* orientation = overlays.getGlobeMatrix0();
  const float pulseT = value(values::kBounceTime);
  for (int32_t k = 0; k < kLocations; ++k) {
    auto* pin = dynamic_cast<UiButtonEventSelectNode*>(getButton(k + 1));
    if (pin == nullptr) continue;
    EventLocation& location = m_setA[k];
    KtMatrix4 world;
    // The tests run from left to right, so the globe is asked for a transform only for a record
    // that may be shown. world can be used only after that call has succeeded.
    const bool placed = location.valid != 0 && location.placeholder == 0 && hidden == 0 &&
                        overlays.getGlobeNodeTransform(static_cast<int32_t>(location.getPinKey()), world, &location.offset) != 0;
    if (!placed) {
      pin->setShown(false), pin->setEnabled(false);
      // The pin controls are used again for other records, so a hidden pin drops each mark it may
      // still carry before the change is applied.
      pin->setOverrideName("DefaultPosition");
      pin->setStars(false, 0), pin->setTick(false, 0.0f, 0.0f), pin->setEventNumber(false, 0);
      pin->ringShown = false, pin->timeText = nullptr;
      pin->setLocked(false), pin->setGloss(false), pin->clearStarFlashes();
      pin->applyToControl();
      continue;
    }
    KtVector4 rest = sum(restPosition(location.getPinKey()), location.offset);
    if (orientation != nullptr) {
      const KtMatrix4& m = *orientation;
      rest = {m.col[0].x * rest.x + m.col[1].x * rest.y + m.col[2].x * rest.z,
              m.col[0].y * rest.x + m.col[1].y * rest.y + m.col[2].y * rest.z,
              m.col[0].z * rest.x + m.col[1].z * rest.y + m.col[2].z * rest.z, 0.0f};
    }
    float scale = pinBaseScale(rest);
    const bool cardState = subState == 19 || subState == 20 || subState == 21;
    const bool bouncing = cardState && k == selectedEvent;
    if (UiControlEventSelectNode* node = pin->getNodeControl()) node->setSelected(bouncing);
    if (bouncing && pulseT > 0.0f) {
      const float lo = value(values::kBounceMin), hi = value(values::kBounceMax);
      // The cosine starts at -1, so the pulse begins at the low value, reaches the high one after
      // half a period and returns. With limits 0.9 and 1.1 the factor goes 0.9, 1.1, 0.9.
      scale *= lo + (hi - lo) * (1.0f + std::cos(EventSelectGlobe::kTwoPi * pulseTime / pulseT - EventSelectGlobe::kPi)) / 2.0f;
    }
    scale *= pinAnimationFactor(k, shrink, pop);
    // Only the three axis columns are scaled. The fourth holds the position, and scaling it would
    // move the pin across the globe.
    for (int32_t c = 0; c < 3; ++c) world.col[c] = scaled(world.col[c], scale);
    pin->setShown(true), pin->setEnabled(true);
    pin->setOverrideName("DefaultPosition");
    pin->setMatrix(world);
    const float wiggle = value(values::kWiggleLength);
    // Only the next event's pin wiggles; the others are held at frame 0 so that none stays stopped
    // halfway.
    pin->setAnimationFrame(location.isNext != 0 && wiggleActive != 0 && wiggle > 0.0f ? std::clamp(wiggleTime / wiggle, 0.0f, 1.0f) : 0.0f);
    markPin(*pin, k);
  }
}

// Picks the pin's look by kind, daily before boss before ordinary. Each branch sets icon, head and
// number, so nothing remains from the record that used the pin before.
void MP_EventSelect::markPin(UiButtonEventSelectNode& node, int32_t k) {
  UiButtonEventSelectNode* pin = &node;
  const EventLocation& location = m_setA[k];
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const UiCommon* common = UiCommon::instance();
  const bool serverTime = common != nullptr && common->hasServerTime();
  // Clamping comes first because a float outside the byte range has no defined conversion. 0.5
  // becomes 127, as the fraction is dropped.
  const auto byte = [](float f) { return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f); };
  // The first three channels carry desaturation, lightness and overlay rather than a colour, so
  // zeros mean no change for an open event.
  const KtColourRgba tint = location.locked != 0 ? KtColourRgba{byte(value(values::kBossLockedDesaturation)),
                                                                 byte(value(values::kBossLockedLightness)),
                                                                 byte(value(values::kBossLockedOverlay)), 255}
                                                  : KtColourRgba{0, 0, 0, 255};
  bool highlighted = false;
  pin->timeText = nullptr;
  if (location.daily != 0) {
    // Without server time the prize is never treated as due, and the pin shows its off icon.
    const bool due = serverTime && profile != nullptr && profile->stats.getTimeToNextDailyPrize() <= 0.0f;
    pin->setIcon(due ? "LocationFlagOff.Daily" : "LocationFlagOff.DailyOff", tint);
    highlighted = due;
    const bool caption = serverTime && profile != nullptr &&
                         ((due && profile->stats.canCollectDailyPrize()) || profile->stats.currentDay == 0);
    // This is a pointer into the page's own string, so the text must not change or go away before
    // the pin has been applied.
    if (caption) pin->timeText = dailyCountdownText.c_str();
    pin->setEventNumber(false, 0);
    pin->setHead(false, tint, nullptr, nullptr, nullptr, nullptr);
  } else if (location.boss != 0) {
    pin->setIcon(location.flagName, tint);
    UiImageRef portrait;
    const CupDatabaseEntry* cup = cupOf(currentCup);
    const Database* database = Database::instance();
    const char* bossName = cup != nullptr && cup->boss != nullptr ? GameValueString::readEntry(cup->boss) : "";
    UiCommon::getDriverPortraitImage(database != nullptr ? database->findDriverInfo(bossName) : nullptr, portrait);
    pin->setHead(true, tint, nullptr, portrait.silhouette, portrait.folder, portrait.image);
    pin->setEventNumber(false, 0);
    highlighted = location.locked == 0 && location.trophies == 0;
  } else {
    pin->setIcon(location.flagName, tint);
    pin->setHead(false, tint, nullptr, nullptr, nullptr, nullptr);
    pin->setEventNumber(true, location.number + 1);
  }
  pin->setLocked(location.locked != 0);
  pin->setSparkles(location.special != 0 && location.locked == 0);  // the upgraded marker
  // The ring is held back while the boss award is pending, because updateTrophyAward shows it as
  // part of the award.
  pin->ringShown = location.boss != 0 && location.trophies > 0 && specialAwardPending == 0;
  const bool awarding = trophyAwardPending != 0 && k == selectedEvent;
  // During an award the pin shows the trophies handed out so far instead of the full count. The
  // max matters because a negative index would turn into a huge unsigned number.
  pin->setStars(location.trophySlots > 0, static_cast<uint32_t>(awarding ? std::max(trophyAwardIndex, 0) : location.trophies));
  bool tick = false;
  // For the pin being awarded, the tick waits for sub-state 18. Other pins are ticked when the
  // boss is beaten or all three trophies are held, and the daily pin has no tick.
  if (k == selectedEvent && (awarding || (specialAwardPending != 0 && location.boss != 0)))
    tick = subState == 18 && (!awarding || trophyAwardIndex == 3);
  else if (location.daily == 0)
    tick = (location.boss != 0 && location.trophies > 0) || (location.boss == 0 && location.trophies == 3);
  pin->setTick(tick, 0.0f, 1.0f);
  pin->setGloss(highlighted);
  // Flashes are cleared on every refresh, so updateTrophyAward has to set its flash after the
  // refresh and apply the pin again.
  pin->clearStarFlashes();
  pin->applyToControl();
}

// The order matters: records are built first, then spread, then placed with the new offsets.
// During a session the network set-up is used and the choice of set is ignored.
void MP_EventSelect::refreshEventPins(uint8_t rebuild, uint8_t intoSecondSet, uint8_t shrink, uint8_t pop, uint8_t hidden) {
  m_lastPins = PinRefresh{rebuild, intoSecondSet, shrink, pop, hidden};
  if (rebuild != 0) {
    if (NetworkMessaging::get().isSessionActive()) buildNetworkLocations();
    else buildCupLocations(intoSecondSet);
  }
  spreadPins(m_setA);
  // Set B is spread as well, so its records already have their offsets before they are copied into
  // set A.
  spreadPins(m_setB);
  placePins(shrink, pop, hidden);
}

// Copies whole records, offsets included, and leaves set B reset.
void MP_EventSelect::adoptSecondLocationSet() {
  for (int32_t i = 0; i < kLocations; ++i) {
    m_setA[i] = m_setB[i];
    m_setB[i].reset();
  }
}
