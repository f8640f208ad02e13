// The profiler system: per-thread profilers by thread name and the once-a-frame pass.
#include "game_profiler_system.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/thread/kt_thread.h"
#include "base/thread/kt_thread_info.h"
#include "debug_dashboard.h"
#include "game_module.h"
#include "game_profiler.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"

#include <atomic>

KT_DEFINE_TYPE(GameProfilerSystem, "GameProfilerSystem", &GameSubsystem::s_typeInfo);

namespace {
constexpr const char* kPanelId = "gen1";

// Every profilers map gets a number of its own, so a thread's remembered profiler is never
// taken from a map that has gone, even when a new system sits at the old one's address.
std::atomic<uint64_t> s_lastMapNumber{0};

// The calling thread's profiler as last found, and the map it came from.
struct ThreadProfiler {
  const GameProfilerSystem* system = nullptr;
  uint64_t mapNumber = 0;
  GameProfiler* profiler = nullptr;
};
thread_local ThreadProfiler t_profiler;
} // namespace

GameProfilerSystem::~GameProfilerSystem() { (void)shutdown(); }

KtErrorCode GameProfilerSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  m_pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_WORLD_OBJECT_CONTROL") : nullptr;
  KT_FAIL_IF(m_pool == nullptr, KtErr::kNoMemory, "GameProfilerSystem: no pool VYR_WORLD_OBJECT_CONTROL in UPDATE");
  m_profilers = ktPoolNew<KtHashMap<const char*, GameProfiler*>>(m_pool, m_pool);
  KT_FAIL_IF(m_profilers == nullptr, KtErr::kNoMemory, "GameProfilerSystem: cannot make the profilers map");
  m_mapNumber.store(s_lastMapNumber.fetch_add(1) + 1);
  return GameSubsystem::initialise();
}

void GameProfilerSystem::activate() {
  // The panel names this system as its callback's object: shutdown removes it again.
  (void)DebugDashboard::get().addPanel(
      kPanelId, DebugDashboard::PanelCallback::fromMember(this, &GameProfilerSystem::onPanelShown), 0);
  (void)KtString::copyBounded(basePath, "game_profiler", sizeof(basePath));
  m_togglePause = findEntry("toggle_pause");
  m_reset = findEntry("reset");
  m_tagFilter = findEntry("tag_filter");
  m_showSummaryOnly = findEntry("show_summary_only");
  enabled = 1;
  GameSubsystem::activate();
}

GameProfiler* GameProfilerSystem::getProfiler() {
  // A thread's name stays while it runs: once found, its profiler is kept for the frames after.
  const uint64_t mapNumber = m_mapNumber.load();
  if (mapNumber != 0 && t_profiler.system == this && t_profiler.mapNumber == mapNumber) return t_profiler.profiler;
  KtMutexLock lock(m_mutex);
  if (m_profilers == nullptr) return nullptr;
  const char* name = KtThread::getCurrentInfo()->name;
  if (GameProfiler** found = m_profilers->find(name)) return remember(*found);
  // The map keys on the profiler's own copy of the name: a thread's record may go before it.
  auto* profiler = static_cast<GameProfiler*>(m_pool->allocateAligned(sizeof(GameProfiler), 4));
  if (profiler == nullptr) return nullptr;
  new (profiler) GameProfiler(m_pool, name);
  if (m_profilers->insert(profiler->getName(), profiler) != 0) {
    ktPoolDelete(m_pool, profiler);
    return nullptr;
  }
  return remember(profiler);
}

GameProfiler* GameProfilerSystem::remember(GameProfiler* profiler) {
  t_profiler = ThreadProfiler{this, m_mapNumber.load(), profiler};
  return profiler;
}

const GameValueEntry* GameProfilerSystem::findEntry(const char* field) const {
  char name[128];
  (void)KtString::format(name, sizeof(name), "%s.%s", basePath, field);
  return GameValueDatabase::findValue(name);
}

bool GameProfilerSystem::takeTrigger(const GameValueEntry* entry, uint8_t& setting) {
  const bool fromValue = entry != nullptr && GameValueTrigger::take(entry->value);
  const bool fromSetting = setting != 0;
  setting = 0;
  return fromValue || fromSetting;
}

GameProfiler* GameProfilerSystem::findProfiler(const char* threadName) {
  KtMutexLock lock(m_mutex);
  GameProfiler** found = m_profilers != nullptr ? m_profilers->find(threadName) : nullptr;
  return found != nullptr ? *found : nullptr;
}

KtErrorCode GameProfilerSystem::synchronise() {
  if (!enabled) return 0;
  GameProfiler::s_printRow = 0;
  if (takeTrigger(m_togglePause, settings.togglePause)) m_paused = m_paused ? 0 : 1;
  const bool reset = takeTrigger(m_reset, settings.reset);
  const bool hasFilter = m_tagFilter != nullptr && m_tagFilter->value != nullptr;
  const char* filter = hasFilter ? GameValueString::read(m_tagFilter->value) : settings.tagFilter;
  const GameValue* summaryValue = m_showSummaryOnly != nullptr ? m_showSummaryOnly->value : nullptr;
  const uint8_t summaryOnly = GameValueBool::read(summaryValue, settings.showSummaryOnly != 0) ? 1 : 0;
  KtMutexLock lock(m_mutex);
  for (auto& pair : *m_profilers) {
    GameProfiler* profiler = pair.value;
    profiler->endFrame();
    if (m_requestedPanel != nullptr) profiler->print(m_requestedPanel);
    if (reset) profiler->reset();
    profiler->paused = m_paused;
    profiler->summaryOnly = summaryOnly;
    profiler->setTagFilter(filter);
    profiler->startFrame(profiler->getName());
  }
  m_requestedPanel = nullptr;
  return 0;
}

void GameProfilerSystem::destroyProfilers() {
  if (m_profilers == nullptr) return;
  m_mapNumber.store(0);
  for (auto& pair : *m_profilers) ktPoolDelete(m_pool, pair.value);
  ktPoolDelete(m_pool, m_profilers);
  m_profilers = nullptr;
}

KtErrorCode GameProfilerSystem::shutdown() {
  DebugDashboard::get().removePanel(kPanelId);
  KtMutexLock lock(m_mutex);
  destroyProfilers();
  return 0;
}
