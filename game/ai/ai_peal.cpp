// Peal: the "ai.peal" tuning per power-up kind and the records' random climb to readiness.
#include "ai/ai_peal.h"

#include "ai/ai_driver.h"
#include "ai/ai_manager_system.h"
#include "ai/ai_race_view.h"
#include "ai/ai_world_system.h"
#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/utils/utils_text.h"

#include <algorithm>

namespace {
// Kind order of PowerupKind; the instances of "ai.peal" are named after them.
const char* const kKindNames[AIPeal::kKinds] = {
    "RicochetProjectile", "HomingProjectile", "EnergyProjectile", "SafetyCar", "BubbleTrap", "Overdrive", "WetWeather",
    "TripleRicochetProjectile", "TripleHomingProjectile", "TripleOverdrive", "TripleBubbleTrap", "Balloon", "Bounce",
    "Tailwind", "Static", "Teleport", "RainCloud", "BottleRocket", "Repair"};
// Kinds 17 and 18 have names but no entry here; categoryOf() must keep its bound at 17 to avoid
// reading past the end.
const int32_t kCategories[17] = {0, 0, 0, 0, 1, 2, 0, 0, 0, 2, 1, 1, 0, 2, 1, 2, 0};
// The order must match the columns of m_kinds and the members of KindTuning, since getTuning()
// copies them by position.
const char* const kFields[5] = {"starting", "threshold", "min", "max", "dump"};
// Steps between 0 and 10 average 5, so climbing from 0 to 50 takes about ten steps, or some 50
// seconds at the default interval.
constexpr AIPeal::KindTuning kDefaults{0.0f, 50.0f, 0.0f, 10.0f, 0.5f};
constexpr double kDefaultInterval = 5.0;
constexpr double kReadyLong = 5.0;
} // namespace

AIPeal::AIPeal(AIManagerSystem* manager, KtIAllocPool* pool) : m_manager(manager), m_records(pool), m_draw(&Utils::randomFloat) {
  (void)m_records.setCapacity(12, 12);  // one per kart; a failure leaves the appends to report it
}

// Negative kinds also count as 2.
int32_t AIPeal::categoryOf(int32_t kind) { return kind >= 0 && kind < 17 ? kCategories[kind] : 2; }

void AIPeal::loadValues(const GameValueDatabase* database) {
  m_loaded = database != nullptr;
  m_interval = database != nullptr ? database->lookup("ai.peal.interval") : nullptr;
  // Old entries are cleared before the early return, so no pointer into a previous database is
  // kept when null is passed.
  for (auto& kind : m_kinds)
    for (const GameValueEntry*& entry : kind) entry = nullptr;
  if (database == nullptr) return;
  GameValueCollection peal(database, "ai.peal", "Peal");
  for (int32_t kind = 0; kind < kKinds; ++kind) {
    uint8_t found = 0;
    GameValueCollection instance = peal.findInstanceByName(kKindNames[kind], &found);
    // A kind without an instance keeps null entries and does not fall back to kDefaults, because
    // m_loaded is already set.
    if (found == 0) continue;
    for (int32_t f = 0; f < 5; ++f) m_kinds[kind][f] = instance.getField(kFields[f]);
  }
}

AIPeal::KindTuning AIPeal::getTuning(int32_t kind) const {
  if (!m_loaded) return kDefaults;  // never loaded: the built-in tuning
  // An unknown kind gets all zeros. Its threshold equals its starting value, so a record made from
  // it is ready at once.
  if (kind < 0 || kind >= kKinds) return KindTuning{};
  const GameValueEntry* const* f = m_kinds[kind];
  return KindTuning{aiReadNumber(f[0]), aiReadNumber(f[1]), aiReadNumber(f[2]), aiReadNumber(f[3]), aiReadNumber(f[4])};
}

double AIPeal::getInterval() const { return m_loaded ? aiReadNumber(m_interval) : kDefaultInterval; }

// A kart that doesn't qualify is not an error and returns 0 with nothing added. Call this once per
// held item: existing records aren't checked, and lookups return the first match.
KtErrorCode AIPeal::addRecord(int32_t kartIndex) {
  AIDriver* driver = m_manager != nullptr ? m_manager->getDriver(kartIndex) : nullptr;
  AIRaceView* view = m_manager != nullptr ? m_manager->getRaceView() : nullptr;
  AIKartState kart;
  if (driver == nullptr || !driver->isActive() || driver->kartSlot == nullptr || driver->kartSlot->powerupHolder == nullptr ||
      view == nullptr || !view->getKartState(kartIndex, kart))
    return 0;
  const KindTuning tuning = getTuning(kart.heldPowerup);
  PealRecord record;
  record.driver = driver;
  record.kind = kart.heldPowerup;
  // Threshold and dump chance are copied here and stay fixed for the record's life, while update()
  // reads the step range afresh for each step.
  record.threshold = tuning.threshold;
  record.value = tuning.starting;
  record.timer = getInterval();
  record.category = categoryOf(kart.heldPowerup);
  record.dump = tuning.dump;
  // without a record the kart counts as ready, so the race goes on
  KT_FAIL_IF(m_records.append(record) != 0, KtErr::kNoMemory, "AIPeal: no room for kart %d's record", kartIndex);
  return 0;
}

void AIPeal::removeRecord(int32_t kartIndex) {
  for (uint32_t i = 0; i < m_records.count(); ++i) {
    if (m_records[i].driver == nullptr || m_records[i].driver->getKartIndex() != kartIndex) continue;
    AIRaceView* view = m_manager != nullptr ? m_manager->getRaceView() : nullptr;
    AIKartState kart;
    if (view != nullptr && view->getKartState(kartIndex, kart) && kart.continuation) {
      PealRecord& r = m_records[i];
      // The value can overshoot the threshold, so it is capped before the division: 70 against a
      // threshold of 50 becomes about 16.7, not 23.3.
      r.value = std::min(r.value, r.threshold) / 3.0f;  // the next use of the kind waits again
      return;
    }
    // Removal changes the list being walked, so the method returns right after it. Pointers
    // obtained from findRecord() must not be used past this point.
    m_records.remove(i);
    return;
  }
}

void AIPeal::update(float dt) {
  for (PealRecord& r : m_records) {
    // Taken before the step so the log line appears just when this update crosses the threshold. A
    // record raised by makeReady() beforehand is already ready and logs nothing here.
    const bool wasReady = r.value >= r.threshold;
    r.timer -= dt;
    // At most one step is taken per call however large dt is, and the overshoot is dropped when
    // the timer restarts.
    if (r.timer <= 0.0) {
      const KindTuning tuning = getTuning(r.kind);
      r.value += m_draw(tuning.min * r.scale, tuning.max * r.scale);
      r.timer = getInterval();
    }
    // Falling below the threshold, as after the cut in removeRecord(), sets the time back to 0.
    r.readyTime = r.value >= r.threshold ? r.readyTime + dt : 0.0;
    if (!wasReady && r.value >= r.threshold && r.driver != nullptr)
      KtLog::outputArgs("GAME", "AIPeal: kart %d's %s is ready (value %.1f of %.1f)\n", r.driver->getKartIndex(),
                        r.kind >= 0 && r.kind < kKinds ? kKindNames[r.kind] : "?", static_cast<double>(r.value),
                        static_cast<double>(r.threshold));
  }
}

// The pointer refers to an element of the vector, so use it before records are next added or
// removed.
PealRecord* AIPeal::findRecord(int32_t kartIndex) {
  for (PealRecord& r : m_records)
    if (r.driver != nullptr && r.driver->getKartIndex() == kartIndex) return &r;
  return nullptr;
}

// The cast lets both versions share one search, which changes nothing in the object.
const PealRecord* AIPeal::findRecord(int32_t kartIndex) const { return const_cast<AIPeal*>(this)->findRecord(kartIndex); }

bool AIPeal::isReady(int32_t kartIndex) const {
  if (const PealRecord* r = findRecord(kartIndex)) return r->threshold <= r->value;
  // A missing manager or driver also counts as ready.
  const AIDriver* driver = m_manager != nullptr ? m_manager->getDriver(kartIndex) : nullptr;
  return driver == nullptr || !driver->pacesHuman();
}

bool AIPeal::hasBeenReadyLong(int32_t kartIndex) const {
  const PealRecord* r = findRecord(kartIndex);
  // Exactly 5 seconds is not yet long; a kart without a record answers false.
  return r != nullptr && r->readyTime > kReadyLong;
}

float AIPeal::getDump(int32_t kartIndex) const {
  const PealRecord* r = findRecord(kartIndex);
  // Without a record the chance is the same 0.5 as in the built-in tuning.
  return r != nullptr ? r->dump : 0.5f;
}

int32_t AIPeal::getTarget(int32_t kartIndex) const {
  const PealRecord* r = findRecord(kartIndex);
  // The answer -1 covers a missing record as well as an item made ready for the holder itself.
  return r != nullptr && r->target != nullptr ? r->target->getKartIndex() : -1;
}
