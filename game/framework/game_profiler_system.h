// The profiler system: one GameProfiler per thread, closed, printed and reopened once a frame
// at the module synchronisation point. The first system GameModule creates.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/sync/kt_mutex.h"
#include "game_subsystem.h"

class GameProfiler;
class KtIAllocPool;
struct DebugDashboardPanel;

class GameProfilerSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // The four values under "game_profiler" as the system reads them. Until the game-value
  // database lands they are held here: triggers are read and reset by synchronise.
  struct Settings {
    uint8_t togglePause = 0;      // "toggle_pause", a trigger
    uint8_t reset = 0;            // "reset", a trigger
    char tagFilter[256] = {};     // "tag_filter"
    uint8_t showSummaryOnly = 0;  // "show_summary_only"
  };

  GameProfilerSystem() = default;
  ~GameProfilerSystem() override;

  // Takes the pool "VYR_WORLD_OBJECT_CONTROL" of "UPDATE" and creates the profilers map.
  KtErrorCode initialise() override;
  // Adds the dashboard panel "gen1" and enables the system.
  void activate() override;
  // Ends each thread's frame, prints it into a requested panel, applies the settings and
  // opens the next frame.
  KtErrorCode synchronise() override;
  KtErrorCode shutdown() override;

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

  KtHashMap<const char*, GameProfiler*>* m_profilers = nullptr;
  DebugDashboardPanel* m_requestedPanel = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtMutex m_mutex;
  uint8_t m_paused = 1;
};
