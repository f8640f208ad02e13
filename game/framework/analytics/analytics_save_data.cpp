// The analytics save block, and the session and time counters that follow the save service and
// the application's suspensions.
#include "analytics_save_data.h"

#include "analytics_tree.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/time/kt_time.h"
#include "framework/profile/save_tree.h"
#include "framework/state_suspend_controller.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {
// The constructor stores the new instance here and the destructor takes it out again; get() and
// the two trampolines read it, so each of them must cope with null.
std::atomic<AnalyticsSaveData*> g_saveData{nullptr};
int32_t (*g_now)() = nullptr;
// The controller keeps its callbacks for its lifetime: they reach whichever instance exists.
StateSuspendController* g_registeredWith = nullptr;

void pauseTrampoline() {
  if (AnalyticsSaveData* data = g_saveData) data->onPause();
}
void resumeTrampoline() {
  if (AnalyticsSaveData* data = g_saveData) data->onResume();
}

void wordName(char* out, size_t size, uint32_t index) { std::snprintf(out, size, "%s_%u", "TutorialEventStates", index); }
} // namespace

AnalyticsSaveData* AnalyticsSaveData::get() { return g_saveData; }
void AnalyticsSaveData::setClock(int32_t (*now)()) { g_now = now; }
// Calendar seconds rather than a running counter; every stamp and difference in this class comes
// through here, so a clock set with setClock() governs them all.
int32_t AnalyticsSaveData::now() { return g_now != nullptr ? g_now() : KtTime::getSeconds(); }

AnalyticsSaveData::AnalyticsSaveData(KtIAllocPool* pool)
    : m_pool(pool),
      m_loadingFinished(MessageDelegate::Callback::fromMember(this, &AnalyticsSaveData::onSaveLoadingFinished)) {
  // Both stamps start at the same moment, so the first addElapsed() counts from construction and
  // not from zero.
  startupTimestamp = lastStamp = now();
  // Nine bytes give 72 bits, one for each of the 71 steps with one to spare. A larger kStepCount
  // needs kFlagBytes raised too, and kFlagWords once 12 bytes are passed.
  m_flags = pool != nullptr ? static_cast<uint8_t*>(pool->allocateAligned(kFlagBytes, 4)) : nullptr;
  if (m_flags != nullptr) std::memset(m_flags, 0, kFlagBytes);
  else KtLog::warning("GAME", "Analytics: no room for the step flags; steps are not remembered\n");
  // Published before the registrations below, so a callback that arrives from then on finds this
  // instance through the trampolines.
  g_saveData = this;
  // Remembers whether the save service took the section, so that the destructor removes it only if
  // it was added.
  if (SaveSystem* saves = SaveSystem::get()) m_registered = saves->addSection(this) == 0;
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && bus->subscribe("SaveLoadingFinished", &m_loadingFinished) != 0)
    KtLog::warning("GAME", "Analytics: cannot hear SaveLoadingFinished\n");
  StateSuspendController* controller = StateSuspendController::get();
  // A second AnalyticsSaveData under the same controller must not add the callbacks again: with
  // two resume callbacks each resume would raise sessionCounter by two, and the second call would
  // set secondsSinceLastPause back to about zero.
  if (controller != nullptr && controller != g_registeredWith) {
    controller->addSuspendCallback(StateSuspendController::Callback::fromFunction(&pauseTrampoline));
    controller->addResumeCallback(StateSuspendController::Callback::fromFunction(&resumeTrampoline));
    g_registeredWith = controller;
  }
}

AnalyticsSaveData::~AnalyticsSaveData() {
  if (m_registered) {
    if (SaveSystem* saves = SaveSystem::get()) (void)saves->removeSection(this);
  }
  // The delegate points at a member of this object, so it has to leave the bus before the object's
  // memory goes; a zero hash is taken as never subscribed.
  if (m_loadingFinished.hash != 0) {
    if (MessageSystem* bus = MessageSystem::get()) bus->unsubscribe(m_loadingFinished.hash, &m_loadingFinished);
  }
  ktPoolFree(m_pool, m_flags);
  AnalyticsSaveData* self = this;
  // Clears the pointer only while it still names this instance; if a newer one has already
  // replaced it, that one stays.
  g_saveData.compare_exchange_strong(self, nullptr);
}

// One bit per step, lowest bit first: step 70 is byte 70 / 8 = 8, bit 70 % 8 = 6, so 0x40 is set
// in m_flags[8]. A step of 71 or more, or a missing flag array, is ignored.
void AnalyticsSaveData::setStepDone(uint32_t step) {
  if (m_flags != nullptr && step < kStepCount) m_flags[step / 8] = static_cast<uint8_t>(m_flags[step / 8] | (1u << (step % 8)));
}

bool AnalyticsSaveData::isStepDone(uint32_t step) const {
  return m_flags != nullptr && step < kStepCount && (m_flags[step / 8] >> (step % 8) & 1u) != 0;
}

void AnalyticsSaveData::setAllSteps() {
  for (uint32_t step = 0; step < kStepCount; ++step) setStepDone(step);
}

void AnalyticsSaveData::save(SaveTreeWriter& writer) {
  // The nine flag bytes are widened to twelve so they can be written as three whole words; the
  // last three bytes stay zero. Without a flag array all three words are written as zero, which
  // reads back as no step done.
  uint8_t bytes[kFlagWords * 4] = {};
  if (m_flags != nullptr) std::memcpy(bytes, m_flags, kFlagBytes);
  writer.beginBlock(kBlockName);
  for (uint32_t i = 0; i < kFlagWords; ++i) {
    uint32_t word = 0;
    std::memcpy(&word, bytes + i * 4, 4);
    char name[32];
    wordName(name, sizeof(name), i);
    writer.writeUInt(name, word);
  }
  writer.writeUInt("SessionCounter", sessionCounter);
  // The signed 32-bit stamp is stored as a sign-extended 64-bit value; load() keeps the low 32
  // bits, which gives the same number back.
  writer.writeUInt64("StartupTimestamp", SaveTreeWriter::signExtended(static_cast<uint32_t>(startupTimestamp)));
  writer.writeUInt("SecondsSpentIngame", secondsSpentIngame);
  // load() trusts the flag words only when this value is present, so it has to be written with
  // them.
  writer.writeBool("Version2", true);
  writer.writeUInt("ConsecutiveDailyEventDays", consecutiveDailyEventDays);
  writer.writeUInt("ConsecutiveGoodPerformances", consecutiveGoodPerformances);
  writer.writeUInt("ConsecutiveFailedPerformances", consecutiveFailedPerformances);
  writer.writeUInt("TotalLifetimeSpins", totalLifetimeSpins);
  writer.writeInt("LastDailyPrizeEarned", lastDailyPrizeEarned);
  writer.writeBool("HasUsedCoinReel", hasUsedCoinReel != 0);
  writer.writeBool("HasUsedGemReel", hasUsedGemReel != 0);
  writer.endBlock();
}

// Starts from a fresh state, then overwrites it with what the block holds. The step nodes are
// reset here but take up the loaded flags only in onSaveLoadingFinished(), once loading is over.
void AnalyticsSaveData::load(SaveTreeReader& reader) {
  if (AnalyticsTriggerDispatcher* dispatcher = AnalyticsTriggerDispatcher::get()) dispatcher->resetAll();
  sessionCounter = 1;
  startupTimestamp = lastStamp = now();
  secondsSpentIngame = secondsSinceLastPause = secondsThisSession = 0;
  // Players from before the step flags existed are not reported as new.
  if (!reader.hasValue(kBlockName)) {
    setAllSteps();
    return;
  }
  reader.beginBlock(kBlockName);
  // A block without the first flag word or without the version mark counts every step as done, so
  // such a player sends no tutorial reports. The other counters are still read below.
  if (reader.hasValue("TutorialEventStates_0") && reader.hasValue("Version2")) {
    uint8_t bytes[kFlagWords * 4] = {};
    for (uint32_t i = 0; i < kFlagWords; ++i) {
      char name[32];
      wordName(name, sizeof(name), i);
      uint32_t word = 0;
      reader.readUInt(name, word, 0);
      std::memcpy(bytes + i * 4, &word, 4);
    }
    if (m_flags != nullptr) std::memcpy(m_flags, bytes, kFlagBytes);
  } else {
    setAllSteps();
  }
  reader.readUInt("SessionCounter", sessionCounter, 0);
  uint64_t stamp = 0;
  // A block without the stamp takes the current time as its start-up time.
  reader.readUInt64("StartupTimestamp", stamp, SaveTreeWriter::signExtended(static_cast<uint32_t>(now())));
  startupTimestamp = static_cast<int32_t>(static_cast<uint32_t>(stamp));
  reader.readUInt("SecondsSpentIngame", secondsSpentIngame, 0);
  reader.readUInt("ConsecutiveDailyEventDays", consecutiveDailyEventDays, 0);
  reader.readUInt("ConsecutiveGoodPerformances", consecutiveGoodPerformances, 0);
  reader.readUInt("ConsecutiveFailedPerformances", consecutiveFailedPerformances, 0);
  reader.readUInt("TotalLifetimeSpins", totalLifetimeSpins, 0);
  reader.readInt("LastDailyPrizeEarned", lastDailyPrizeEarned, 0);
  reader.readBool("HasUsedCoinReel", hasUsedCoinReel, 0);
  reader.readBool("HasUsedGemReel", hasUsedGemReel, 0);
  reader.endBlock();
}

// Moving lastStamp along with the counters is what keeps a second from being counted twice: stamps
// 100, 130 and 135 add 30 and then 5.
void AnalyticsSaveData::addElapsed() {
  const int32_t stamp = now();
  const uint32_t elapsed = static_cast<uint32_t>(stamp - lastStamp);
  secondsSpentIngame += elapsed;
  secondsSinceLastPause += elapsed;
  secondsThisSession += elapsed;
  lastStamp = stamp;
}

uint32_t AnalyticsSaveData::updateTimeInGame() {
  addElapsed();
  return secondsSpentIngame;
}

uint32_t AnalyticsSaveData::updateTimeSinceLastPause() {
  addElapsed();
  return secondsSinceLastPause;
}

void AnalyticsSaveData::onSaveLoadingFinished(MessageRecord*) {
  // The nodes first copy their done state from the loaded flags and then start; started the other
  // way round, they would run on the state left by the reset.
  if (AnalyticsTriggerDispatcher* dispatcher = AnalyticsTriggerDispatcher::get()) {
    dispatcher->restoreAll();
    dispatcher->startAll();
  }
  // The loaded value counts earlier sessions, so a saved 5 becomes 6 for this run.
  ++sessionCounter;
}

// Closes the running stretch into the total and session times, then begins the pause count at zero
// from this stamp.
void AnalyticsSaveData::onPause() {
  const int32_t stamp = now();
  const uint32_t elapsed = static_cast<uint32_t>(stamp - lastStamp);
  secondsSpentIngame += elapsed;
  secondsThisSession += elapsed;
  lastStamp = stamp;
  secondsSinceLastPause = 0;
}

void AnalyticsSaveData::onResume() {
  const int32_t stamp = now();
  ++sessionCounter;
  // lastStamp still holds the moment of the pause, so this is the length of the suspension; it
  // goes into this counter alone and never into secondsSpentIngame. Paused at 200 and resumed at
  // 260 gives 60, and the total is unchanged.
  secondsSinceLastPause = static_cast<uint32_t>(stamp - lastStamp);
  secondsThisSession = 0;
  lastStamp = stamp;
}
