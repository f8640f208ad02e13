// AI race context: the per-frame order of the field's steps and the spread step's band factors.
#include "ai/ai_race_context.h"

#include "ai/ai_constants_set.h"
#include "ai/ai_driver.h"
#include "ai/ai_manager_system.h"
#include "ai/ai_race_view.h"

#include <algorithm>

namespace {
// a / b, 0 for an empty band (the values were never tuned).
float ratio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }
} // namespace

AIRaceContext::AIRaceContext(AIManagerSystem* manager, KtIAllocPool* pool)
    : m_manager(manager), m_peal(manager, pool), m_packManager(manager, this) {}

void AIRaceContext::activate(const GameValueDatabase* database) {
  m_peal.loadValues(database);
  m_packManager.loadValues(database);
}

void AIRaceContext::start() {
  AiConstantsSet::load();
  spreadEnabled = 1;
  m_peal.start();
  AIRaceView* view = m_manager->getRaceView();
  m_packManager.start(view != nullptr && view->getRaceSettings().teamRace);
}

// The hints are applied after the peal's own update, so that update cannot undo a ready mark
// within the same call.
void AIRaceContext::update(float dt) {
  m_peal.update(dt);
  m_packManager.update(dt);
  applyUseBoostHints();
  if (spreadEnabled != 0) spread();
}

void AIRaceContext::applyUseBoostHints() {
  for (uint32_t i = 0; i < m_peal.getRecordCount(); ++i) {
    const PealRecord& r = m_peal.getRecord(i);
    bool useBoost = false;
    // getRecord gives a const reference, so the record is looked up again by kart index to change
    // it.
    if (r.category == 2 && r.driver != nullptr && r.driver->getHints().getBool(AIHintSet::kUseBoost, useBoost) && useBoost)
      m_peal.findRecord(r.driver->getKartIndex())->makeReady();
  }
}

// Distance counts from one lap length, so that is taken off first. With laps of 1000 and 3 laps,
// 2500 gives 1500 / 3000 = 0.5, and 1000 or less gives 0.
float AIRaceContext::raceFraction(float distance) const {
  AIRaceView* view = m_manager->getRaceView();
  if (view == nullptr) return 0.0f;
  const AIRaceSettings race = view->getRaceSettings();
  const float L = race.lapLength, total = static_cast<float>(race.laps) * L;
  if (total <= 0.0f || distance - L <= 0.0f) return 0.0f;
  return std::clamp((distance - L) / total, 0.0f, 1.0f);
}

// Factors are zeroed first, so a driver that paces no local human stays neutral. The others are
// matched to their human by entrant id.
void AIRaceContext::spread() {
  for (int32_t i = 0; i < AIManagerSystem::kMaxDrivers; ++i)
    if (AIDriver* d = m_manager->getDriver(i)) d->packBandFactor = 0.0f;
  AIRaceView* view = m_manager->getRaceView();
  if (view == nullptr) return;
  for (int32_t h = 0; h < AIManagerSystem::kMaxDrivers; ++h) {
    AIKartState human;
    if (!view->getKartState(h, human) || !human.controlledByPlayer || human.remotePlayer) continue;
    const float humanDistance = human.hasProgress ? human.raceDistance : 0.0f;
    for (int32_t i = 0; i < AIManagerSystem::kMaxDrivers; ++i) {
      AIDriver* d = m_manager->getDriver(i);
      AIKartState kart;
      if (d == nullptr || !d->isActive() || !d->pacesHuman() || d->pacedEntrantId != human.entrantId) continue;
      const float distance = view->getKartState(i, kart) && kart.hasProgress ? kart.raceDistance : 0.0f;
      const float inMin = d->getSpread(AISpread::kInbandMin), inMax = d->getSpread(AISpread::kInbandMax);
      const float outMin = d->getSpread(AISpread::kOutbandMin), outMax = d->getSpread(AISpread::kOutbandMax);
      const float tMin = d->getSpread(AISpread::kTargetMin), tMax = d->getSpread(AISpread::kTargetMax);
      // Position factor 0 aims for tMax and 6 for tMin: with base 0, limits 0 and 30 and factor 2,
      // the offset is 20.
      d->packSpeedOffset = spreadBaseOffset + tMax - (tMax - tMin) * d->positionFactor / 6.0f;
      // The limits may come in either order, while std::clamp requires low before high.
      const float delta = std::clamp(distance - humanDistance - d->packSpeedOffset, std::min(outMin, outMax), std::max(outMin, outMax));
      // Negative means too far ahead, positive too far behind. With bands of 10 and 50 either way,
      // delta 30 gives -0.5, -30 gives 0.5, and 0 gives 0.
      const float ahead = ratio(delta - inMax, outMax - inMax);
      d->packBandFactor = ahead > 0.0f ? -std::min(ahead, 1.0f) : std::clamp(ratio(delta - inMin, outMin - inMin), 0.0f, 1.0f);
    }
  }
}
