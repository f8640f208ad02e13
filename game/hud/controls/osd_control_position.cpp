// The position and lap indicators.
#include "hud/controls/osd_control_position.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "hud/controls/osd_race_view.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_manager.h"
#include "framework/race_settings.h"
#include "race/modes/race_system_elimination.h"
#include "ui/controls/ui_control_children.h"

#include <algorithm>
#include <cstdio>

namespace {
// Each update, both indicators turn the race flow and mode into a visibility state, pass it to
// their children, and format text for the viewed racer only while visible. The place comes from
// the racer's score, or from the race manager's finishing list once it has finished. The position
// indicator steps its pill last, because the pill reads the place and total worked out just
// before. The elimination tuning entries sit in one struct shared by all instances, filled by
// loadClassTweakables and read by updatePill.
const char* const kOsdPositionChildren[OsdControlPositionBase::kChildren] = {"pill", "title", "number"};
// Both name lists follow the order of their Child enum, because the index slotOf finds is used
// directly as the index into m_children.
const char* const kOsdLapChildren[OsdControlLapBase::kChildren] = {"pill",  "lap",           "lap_title", "lap_number",
                                                                   "score", "score_current", "score_total"};
struct OsdPositionValues {
  const GameValueEntry* speedMin = nullptr;
  const GameValueEntry* speedMax = nullptr;
  const GameValueEntry* maxTime = nullptr;
} g_osdPositionValues;

// The place the race manager's finishing list gives the entrant (the last entry naming it wins).
int32_t osdFinishedPlace(const RaceManager* manager, const Entrant& entrant, int32_t fallback) {
  // Without a manager there is no finishing list to search, so the caller's fallback stands.
  if (manager == nullptr) return fallback;
  int32_t place = fallback;
  const int32_t count = std::min<int32_t>(manager->finishedCount, RaceManagerSystem::kMaxOrder);
  // Places are zero-based: with a finishing order of 4, 1, 6, slot 6 gets place 2, which the
  // indicator prints as 3. A slot that is not listed keeps the fallback.
  for (int32_t i = 0; i < count; ++i)
    if (manager->finishingOrder[i] == entrant.slotIndex) place = i;
  return place;
}
}  // namespace

void OsdControlPositionBase::loadClassTweakables() {
  g_osdPositionValues.speedMin = GameValueDatabase::findValue("osd.elimination.pills.speedmin");
  g_osdPositionValues.speedMax = GameValueDatabase::findValue("osd.elimination.pills.speedmax");
  g_osdPositionValues.maxTime = GameValueDatabase::findValue("osd.elimination.pills.maxtime");
}

void OsdControlPositionBase::registerChild(uint32_t nameHash, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kOsdPositionChildren, kChildren, nameHash);
  // A name outside the list gives a negative slot and is ignored, which keeps the array index
  // valid.
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

void OsdControlPositionBase::setShown(uint8_t shown) {
  OsdControl::setShown(shown);
  for (UiControl* child : m_children) ui_children::show(child, shown != 0);
}

void OsdControlPositionBase::onPageReset() {
  m_cycle.state = OsdVisibilityCycle::kHidden;
  m_flashPhase = 0.0f;
}

void OsdControlPositionBase::onPageUpdate(float dt) {
  const int32_t flow = osd_race::flowState();
  // The two conditions are not opposites: in a running Challenge both are false, while leaving the
  // running flow makes the second true in every mode.
  m_cycle.step(flow == osd_race::kRunning && !osd_race::isMode(osd_race::kChallenge), flow != osd_race::kRunning);
  // Cleared on each update, so without a target entrant the text reads place 1 instead of keeping
  // the previous racer's place.
  m_position = 0;
  const RaceManager* manager = RaceManager::get();
  const bool elimination = osd_race::isMode(osd_race::kElimination);
  if (m_cycle.visible()) {
    m_total = static_cast<int32_t>(osd_race::entrantCount());
    // Elimination replaces the full field with the manager's own count; updatePill compares
    // against this total to tell whether the racer is last.
    if (elimination && manager != nullptr) m_total = static_cast<int32_t>(manager->eliminationCount);
    const Entrant* target = getOsdPage() != nullptr ? getOsdPage()->getTargetEntrant() : nullptr;
    if (target != nullptr)
      m_position = target->score.finished != 0 ? osdFinishedPlace(manager, *target, target->score.position)
                                               : target->score.position;
  }
  // Passed on before the early return, so the children are also hidden on updates that draw
  // nothing.
  setShown(m_cycle.visible() ? 1 : 0);
  if (!m_cycle.visible()) return;
  ui_children::text(m_children[kTitle], "lng_pos", true);
  std::snprintf(m_number, sizeof(m_number), "%d/%d", m_position + 1, m_total);
  ui_children::text(m_children[kNumber], m_number, false);
  updatePill(dt);
}

void OsdControlPositionBase::updatePill(float dt) {
  OsdControlPill* pill = dynamic_cast<OsdControlPill*>(m_children[kPill]);
  const RaceManager* manager = RaceManager::get();
  const auto* rounds = manager != nullptr ? dynamic_cast<const RaceSystemElimination*>(
                                                manager->systems[RaceManager::kElimination])
                                          : nullptr;
  // The -1 used without a manager fails the countdown >= 0 test below, so the pill stays off.
  const float countdown = manager != nullptr ? manager->eliminationCountdown : -1.0f;
  // With 5 racers in, position 4 gives 4 + 1 >= 5 and flashes, while position 3 does not. The null
  // test on rounds also covers the roundLength call further down.
  const bool flashing = rounds != nullptr && osd_race::isMode(osd_race::kElimination) && countdown >= 0.0f &&
                        m_position + 1 >= m_total;
  if (!flashing) {
    // Starting again from zero lets the next flash begin at the start of the loop.
    m_flashPhase = 0.0f;
    if (pill != nullptr) pill->setPillStyle(OsdControlPill::kNone), pill->setPillAnimationFrame(0.0f);
    return;
  }
  const float length = rounds->roundLength(rounds->roundIndex);
  const float slowFor = GameValueFloat::readEntryNumber(g_osdPositionValues.maxTime);
  // The faster speed applies once the countdown has dropped to the round length less maxTime: with
  // a length of 30 and a maxTime of 20, from 10 downwards.
  const float speed = countdown <= length - slowFor ? GameValueFloat::readEntryNumber(g_osdPositionValues.speedMax)
                                                    : GameValueFloat::readEntryNumber(g_osdPositionValues.speedMin);
  m_flashPhase += speed * dt;
  // Subtracting the loop length instead of setting zero keeps the overshoot, so the flash rate
  // stays even: a phase of 0.85 carries on from about 0.017.
  if (m_flashPhase >= kPillLoop) m_flashPhase -= kPillLoop;
  if (pill != nullptr) pill->setPillStyle(OsdControlPill::kRed), pill->setPillAnimationFrame(m_flashPhase);
}

void OsdControlLapBase::registerChild(uint32_t nameHash, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kOsdLapChildren, kChildren, nameHash);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

void OsdControlLapBase::setShown(uint8_t shown) {
  OsdControl::setShown(shown);
  for (UiControl* child : m_children) ui_children::show(child, shown != 0);
}

void OsdControlLapBase::onPageReset() {
  m_cycle.state = OsdVisibilityCycle::kHidden;
  // Empties the text so getLapText does not return the previous race's lap after a reset.
  m_lapText[0] = '\0';
}

void OsdControlLapBase::onPageUpdate(float) {
  const int32_t flow = osd_race::flowState();
  // The four modes named here do not use the lap text, so the indicator is not asked for in them.
  const bool lapRace = !osd_race::isMode(osd_race::kPointsGate) && !osd_race::isMode(osd_race::kPolePosition) &&
                       !osd_race::isMode(osd_race::kElimination) && !osd_race::isMode(osd_race::kChallenge);
  m_cycle.step(flow == osd_race::kRunning && lapRace, flow != osd_race::kRunning);
  setShown(m_cycle.visible() ? 1 : 0);
  const Entrant* target = getOsdPage() != nullptr ? getOsdPage()->getTargetEntrant() : nullptr;
  if (!m_cycle.visible() || target == nullptr) return;
  for (int32_t shown : {kPill, kLap, kLapTitle}) ui_children::show(m_children[shown], true);
  ui_children::text(m_children[kLapTitle], "lng_hud_lap", true);
  const RaceSettings* settings = osd_race::settings();
  const int32_t laps = settings != nullptr ? static_cast<int32_t>(settings->laps) : 0;
  const int32_t total = std::min(laps, 99);
  // Clamped to the total shown; before the first crossing the first lap. A race of no lap count
  // (the time trial's open laps) counts the laps on without a total: "1/1" would stay for ever.
  const int32_t driving = std::max(target->score.lap, 1);
  // With 3 laps, lap 0 prints "1/3" and lap 4 prints "3/3"; with no lap count, lap 12 prints "12".
  if (laps == 0) std::snprintf(m_lapText, sizeof(m_lapText), "%d", std::min(driving, 999));
  else std::snprintf(m_lapText, sizeof(m_lapText), "%d/%d", std::min(driving, total), total);
  ui_children::show(m_children[kLapNumber], true);
  ui_children::text(m_children[kLapNumber], m_lapText, false);
  // setShown has just switched on every child, the score ones included, so they have to be hidden
  // again after it on each update.
  for (int32_t hidden : {kScore, kScoreCurrent, kScoreTotal}) ui_children::show(m_children[hidden], false);
}
