// Track-space component: finds the track's XML assets, loads the track spaces on a worker and
// empties everything when the level goes.
#include "track/track_space_component.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/jobs/kt_worker_map.h"
#include "base/jobs/kt_worker_set.h"
#include "game_module.h"
#include "message_system.h"
#include "storage/asset/kt_xml_asset.h"
#include "track/track_space_system.h"
#include "world/kt_component_init_context.h"
#include "world/render/kt_render_property_reader.h"

// Fills the shared TrackSpaceSystem from up to three XML assets and empties it again. initialise
// takes a reference on each asset it finds and passes to startLoad, which runs execute on a worker
// or else on the calling thread. m_idle guards the hand-over: startLoad clears it, execute sets it
// as its last step, and unloadLevel waits for it before removing anything.
KT_DEFINE_TYPE(TrackSpaceComponent, "TrackSpaceComponent", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(TrackSpaceObject, "TrackSpaceObject", &KtGameComponent::s_typeInfo);

namespace {
// A non-null result carries a reference that releaseAsset gives back. A missing property, a zero
// guid, an unknown asset and one of another type all end as null, which execute treats as a level
// without that asset.
KtXmlAsset* holdXmlAsset(const KtComponentInitContext& ctx, KtComponentAssetResolver& assets, const char* property) {
  uint64_t guid = 0;
  if (!KtRenderPropertyReader::readU64(ctx.sources, property, guid) || guid == 0) return nullptr;
  KtDSTAsset* asset = assets.findAsset(KtAssetGuid::fromU64(guid));
  if (asset == nullptr || !KtObjectTypeInfo::isA(asset->getType(), &KtXmlAsset::s_typeInfo)) return nullptr;
  (void)asset->addRef();
  return static_cast<KtXmlAsset*>(asset);
}

// Clearing the caller's pointer makes a second release do nothing, as when the destructor follows
// unloadAll.
void releaseAsset(KtXmlAsset*& asset) {
  if (asset != nullptr) (void)asset->release();
  asset = nullptr;
}
} // namespace

TrackSpaceComponent::~TrackSpaceComponent() {
  // A component freed without destroy still may not go while its load runs.
  (void)m_idle.wait(kJobWaitMs);
  releaseAsset(artAsset);
  releaseAsset(dataAsset);
  releaseAsset(splineAsset);
}

void TrackSpaceComponent::setAssets(KtXmlAsset* spline, KtXmlAsset* data, KtXmlAsset* art) {
  splineAsset = spline;
  dataAsset = data;
  artAsset = art;
  for (KtXmlAsset* asset : {spline, data, art})
    if (asset != nullptr) (void)asset->addRef();
}

KtErrorCode TrackSpaceComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  KT_FAIL_IF(system == nullptr, KtErr::kMissingObject, "TrackSpaceComponent: no track-space system");
  splineAsset = holdXmlAsset(ctx, assets, "trackSpaceSpline");
  dataAsset = holdXmlAsset(ctx, assets, "trackSpaceData");
  artAsset = holdXmlAsset(ctx, assets, "trackSpaceDataArt");
  KtWorkerSet* workers = nullptr;
  KtApplicationModule* application = system->owner != nullptr ? system->owner->getKtApplicationModule() : nullptr;
  if (application != nullptr && application->getWorkerMap() != nullptr)
    workers = application->getWorkerMap()->findWorkerSet("generic_workers");
  return startLoad(workers);
}

// The signal is reset before the submit because a fast worker can finish before submitJob returns;
// a later reset would wipe out its set and leave waiters to time out. The return is 0 even when
// loading fails; getLoadResult holds that code.
KtErrorCode TrackSpaceComponent::startLoad(KtWorkerSet* workers) {
  (void)m_idle.reset();
  if (workers == nullptr) {
    execute(nullptr);
    return 0;
  }
  if (workers->submitJob(this) != 0) {
    KtLog::warning("GAME", "TrackSpaceComponent: the worker queue is full; loading here\n");
    execute(nullptr);
  }
  return 0;
}

void TrackSpaceComponent::execute(KtWorkerThreadTask* worker) {
  (void)worker;
  KtErrorCode result = 0;
  // Keeps the first failure: codes 0, 5 and 7 from the three steps leave 5. The later steps run
  // regardless.
  auto keep = [&result](KtErrorCode code) {
    if (code != 0 && result == 0) result = code;
  };
  if (splineAsset != nullptr) {
    (void)splineAsset->stream.rewind();  // a memory stream always rewinds
    keep(system->loadSplines(splineAsset->reader));
  } else {
    keep(system->buildDefaultSplines());
  }
  if (dataAsset != nullptr) {
    (void)dataAsset->stream.rewind();  // a memory stream always rewinds
    keep(system->loadTrackSpace(0, dataAsset->reader));
  } else {
    keep(system->buildTrackSpace(0));
  }
  if (artAsset != nullptr) {
    (void)artAsset->stream.rewind();  // a memory stream always rewinds
    keep(system->loadTrackSpace(1, artAsset->reader));
  }
  if (result != 0) KtLog::outputArgs("GAME", "TrackSpaceComponent: the track spaces loaded with failure %d\n", result);
  // Stored before m_idle is set, so that a thread released by the signal reads this load's result.
  // That thread may go on to free the component, so no member may be touched after the set.
  m_loadResult = result;
  // Subscribers run on the game thread: the system posts the event at its next update.
  system->markLoaded();
  (void)m_idle.set();
}

void TrackSpaceComponent::unloadAll() {
  // Space 1 is loaded only with an art asset, so this test must come before the release that nulls
  // the pointer.
  if (artAsset != nullptr) system->unloadTrackSpace(1);
  releaseAsset(artAsset);
  system->unloadTrackSpace(0);
  releaseAsset(dataAsset);
  system->unloadSplines();
  releaseAsset(splineAsset);
}

KtErrorCode TrackSpaceComponent::unloadLevel() {
  if (system == nullptr) return 0;
  MessageRecord record;
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&record, TrackSpaceSystem::kPreUninitialiseEvent, sizeof(record));
  // The load writes the track spaces: they may only go once it is over.
  if (KtErrorCode code = m_idle.wait(kJobWaitMs))
    return KT_FAIL(code, "TrackSpaceComponent: the load did not finish; the track spaces stay");
  // Must follow the wait: execute calls markLoaded before it sets m_idle, so a load still running
  // could undo an earlier clear.
  system->clearLoaded();
  unloadAll();
  return 0;
}

KtErrorCode TrackSpaceComponent::destroy(KtGameObjectDefinitions& defs) {
  if (KtErrorCode code = unloadLevel()) return code;
  return KtGameComponent::destroy(defs);
}
