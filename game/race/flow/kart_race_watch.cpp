// The kart log's watch over the race flow's races.
#include "race/flow/kart_race_watch.h"

#include "base/core/memory/kt_pool_new.h"
#include "framework/game_clock.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "race/flow/race_flow_system.h"
#include "race/flow/race_manager.h"

KartRaceDriver* KartRaceWatch::make(KtIAllocPool* heap) { return ktPoolNew<KartRaceWatch>(heap); }

void KartRaceWatch::update(KartSystem& system, GameModule*, float dt) {
  const RaceFlowSystem* flow = RaceFlowSystem::get();
  const uint32_t state = flow != nullptr ? flow->getState() : eRaceIdle;
  // From the grid (the karts are placed once the race is loaded) until the flow is idle again.
  if (state < eRaceLoaded || system.getKartCount() == 0) {
    m_inRace = false;
    return;
  }
  if (!m_inRace) {
    if (!m_log.open()) return;
    m_inRace = true;
    m_green = false;
    m_resultsWritten = false;
    m_karts = system.getKartCount() < KartRaceLog::kMaxKarts ? system.getKartCount() : KartRaceLog::kMaxKarts;
    for (int32_t& laps : m_laps) laps = 0;
    m_log.beginRace(system, m_karts);
  }
  if (m_resultsWritten) return;
  m_time += dt;
  if (!m_green && state >= eRaceRunning) {
    m_green = true;
    m_log.green(m_time);
  }
  const int32_t karts = system.getKartCount() < m_karts ? system.getKartCount() : m_karts;
  // laps count only while the race runs: one driven on after the finish is no part of it
  for (int32_t i = 0; i < karts && state == eRaceRunning; ++i)
    if (const Kart* kart = system.getKart(i); kart != nullptr && kart->getProgress().eliminated == 0)
      m_laps[i] = lapsDone(kart->getProgress().lap) > m_laps[i] ? lapsDone(kart->getProgress().lap) : m_laps[i];
  m_log.writeFrame(system, karts, m_time, static_cast<double>(GameClock::getRaceTime()));
  // The flow may pass its finish within a frame: the results once it is past the race, and the
  // race manager has them.
  const RaceManager* manager = dynamic_cast<const RaceManager*>(system.raceManager);
  if (state < eRaceFinished || manager == nullptr || manager->results.count() == 0) return;
  m_log.writeResults(*manager, m_laps);
  m_resultsWritten = true;
}

// A run cut short in a race leaves its results out: the race may be torn down already.
void KartRaceWatch::shutdown(KartSystem&) {
  m_inRace = false;
  m_log.close();
}
