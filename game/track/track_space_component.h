// The level's track-space component, which names the track's data assets and loads the track
// spaces on a worker, and the empty marker component "TrackSpaceObject".
#pragma once

#include "base/jobs/kt_worker_job.h"
#include "base/sync/kt_signal.h"
#include "world/kt_game_component.h"

#include <cstdint>

class KtXmlAsset;
class KtWorkerSet;
class TrackSpaceSystem;

class TrackSpaceComponent : public KtGameComponent, public KtWorkerJob {
  KT_DECLARE_TYPE()

public:
  // How long destroy waits for a running load before it gives up (and keeps everything).
  static constexpr uint32_t kJobWaitMs = 30000;

  explicit TrackSpaceComponent(TrackSpaceSystem* system) : system(system) {}
  ~TrackSpaceComponent() override;

  // Holds the XML assets named by "trackSpaceSpline", "trackSpaceData" and "trackSpaceDataArt"
  // and submits the load to "generic_workers" (inline without workers).
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Posts "TRACKSPACEPREUNINITIALISE", waits for a running load, unloads everything and
  // releases the assets, so a following level can load.
  [[nodiscard]] KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  [[nodiscard]] KtErrorCode activate() override { return 0; }
  [[nodiscard]] KtErrorCode deactivate() override { return 0; }

  // The load: splines, track space 0, track space 1; then the system announces it on the game
  // thread at its next update.
  void execute(KtWorkerThreadTask* worker) override;
  const char* getJobName() const { return "TrackSpaceComponent"; }
  uint32_t getJobSize() const { return 48; }

  // Fixtures hand assets and the worker set in directly; initialise fills them from the level.
  void setAssets(KtXmlAsset* spline, KtXmlAsset* data, KtXmlAsset* art);
  [[nodiscard]] KtErrorCode startLoad(KtWorkerSet* workers);
  // The load's code (0 once it succeeded).
  KtErrorCode getLoadResult() const { return m_loadResult; }
  // Waits until no load runs; 0, or 60 after timeoutMs.
  [[nodiscard]] KtErrorCode waitIdle(uint32_t timeoutMs) { return m_idle.wait(timeoutMs); }
  // destroy's work before the base's: the event, the wait for a running load, the unload and
  // the release of the assets; 60 (everything kept) when the load does not end in time.
  [[nodiscard]] KtErrorCode unloadLevel();

  TrackSpaceSystem* system;
  KtXmlAsset* dataAsset = nullptr;
  KtXmlAsset* artAsset = nullptr;
  KtXmlAsset* splineAsset = nullptr;

private:
  void unloadAll();
  // Manual reset: clear while a load runs.
  KtSignal m_idle{false, true};
  KtErrorCode m_loadResult = 0;
};

class TrackSpaceObject : public KtGameComponent {
  KT_DECLARE_TYPE()
};
