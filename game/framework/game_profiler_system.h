// The profiler system: one GameProfiler per thread, closed, printed and reopened once a frame
// at the module synchronisation point. The first system GameModule creates.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/sync/kt_mutex.h"
#include "game_subsystem.h"

#include <atomic>

class GameProfiler;
struct GameValueEntry;
class KtIAllocPool;
struct DebugDashboardPanel;

class GameProfilerSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // The same four switches set directly (tests, tools); each adds to its game value under
  // "game_profiler" ("toggle_pause", "reset", "tag_filter", "show_summary_only"), which wins
  // where it is set. Triggers are read and reset by synchronise.
  struct Settings {
    uint8_t togglePause = 0;      // "toggle_pause", a trigger
    uint8_t reset = 0;            // "reset", a trigger
    char tagFilter[256] = {};     // "tag_filter"
    uint8_t showSummaryOnly = 0;  // "show_summary_only"
  };

  GameProfilerSystem() = default;
  ~GameProfilerSystem() override;

  // Takes the pool "VYR_WORLD_OBJECT_CONTROL" of "UPDATE" and creates the profilers map.
  [[nodiscard]] KtErrorCode initialise() override;
  // Adds the dashboard panel "gen1", takes the four game-value entries and enables the system.
  void activate() override;
  // Ends each thread's frame, prints it into a requested panel, applies the settings and
  // opens the next frame.
  [[nodiscard]] KtErrorCode synchronise() override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // The calling thread's profiler, created (paused) on first use; null before initialise or
  // when the pool is exhausted.
  GameProfiler* getProfiler();
  // The profiler of the thread of that name, or null.
  GameProfiler* findProfiler(const char* threadName);
  uint32_t getProfilerCount() const { return m_profilers != nullptr ? m_profilers->count() : 0; }
  bool isPaused() const { return m_paused != 0; }
  // The dashboard's call when it shows "gen1".
  void onPanelShown(DebugDashboardPanel* panel) { m_requestedPanel = panel; }

  char basePath[64] = {};
  Settings settings;

private:
  void destroyProfilers();
  const GameValueEntry* findEntry(const char* field) const;
  // Keeps the calling thread's profiler for its next look.
  GameProfiler* remember(GameProfiler* profiler);
  // Reads and resets both triggers (game value and setting).
  bool takeTrigger(const GameValueEntry* entry, uint8_t& setting);

  KtHashMap<const char*, GameProfiler*>* m_profilers = nullptr;
  const GameValueEntry* m_togglePause = nullptr;
  const GameValueEntry* m_reset = nullptr;
  const GameValueEntry* m_tagFilter = nullptr;
  const GameValueEntry* m_showSummaryOnly = nullptr;
  DebugDashboardPanel* m_requestedPanel = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtMutex m_mutex;
  std::atomic<uint64_t> m_mapNumber{0};  // the profilers map's own number; 0 without one
  uint8_t m_paused = 1;
};
