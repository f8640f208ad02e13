// The world lifetime: start, load, stop and save of the one world, stepped once per frame.
#include "world/loading/kt_world_lifetime.h"

#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "base/core/kt_string.h"
#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_file.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_tag.h"
#include "storage/archive/kt_archive_writer.h"
#include "storage/bundle/kt_async_request.h"
#include "world/kt_world_object_module.h"
#include "world/kt_world_object_store.h"
#include "world/loading/kt_event_module_base.h"
#include "world/loading/kt_game_object_instances_asset.h"
#include "world/loading/kt_input_module_base.h"
#include "world/loading/kt_world_object_control_module.h"

#include <cstdio>
#include <string>

namespace {
// Runs the one world through start, load and stop as small state machines, and writes it to a
// save. A request only checks its preconditions, stores an operation and sets m_state; update()
// then advances that operation by one step per call and reports through its callbacks. Starting or
// loading over a present world first runs a nested stop. m_state tells which operation runs, while
// m_worldPresent tells whether a world's group is really loaded: after a failed start the state is
// kPresent although no world is there. Saving writes its parts in the order in which loading reads
// them.
constexpr uint32_t kRbdl = ktArchiveTag("rbdl");

// The lookup result is dereferenced unchecked, so the type must be registered before a world is
// saved.
const KtValueType& sstringType() { return *KtValueType::findByName(KtShortName("sstring")); }

// The first failure in order of precedence: the earlier argument wins.
KtErrorCode firstOf(std::initializer_list<KtErrorCode> codes) {
  for (KtErrorCode code : codes)
    if (code != 0) return code;
  return 0;
}

// For start and load operations 6 is success, 7 failure and 8 a timeout; lower states are still
// running. Stop operations count differently, with 2 for stopped and 3 for failed.
bool ended(uint32_t state) { return state >= 6; }
} // namespace

KtWorldLifetime::KtWorldLifetime(KtIAllocPool* pool, const Services& services)
    : m_pool(pool), m_services(services), m_worldGroupLoad(pool), m_worldGroupUnload(pool), m_streamingUnloads(pool),
      m_streamingRestores(pool), m_manualRestores(pool) {}

// Operations still under way are dropped without calling their callbacks.
KtWorldLifetime::~KtWorldLifetime() {
  freeWorldOp(m_startOp);
  freeWorldOp(m_loadOp);
  if (m_stopOp != nullptr) ktPoolDelete(m_pool, m_stopOp);
}

void KtWorldLifetime::call(const KtWorldLoadedCallback& callback, KtErrorCode code) {
  if (!callback.isEmpty()) callback(code);
}

// Takes the pointer by reference and clears it, so update() is left with no dangling operation.
void KtWorldLifetime::freeWorldOp(WorldOp*& op) {
  if (op == nullptr) return;
  if (op->stop != nullptr) ktPoolDelete(m_pool, op->stop);
  // The reader reads through the stream and the stream reads the file buffer, so they are freed in
  // that order.
  if (op->reader != nullptr) ktPoolDelete(m_pool, op->reader);
  if (op->stream != nullptr) ktPoolDelete(m_pool, op->stream);
  if (op->file != nullptr) ktPoolFree(m_pool, op->file);
  ktPoolDelete(m_pool, op);
  op = nullptr;
}

// Accepted with or without a present world; an existing one is stopped by the first steps of the
// operation. A refusal is told to both callbacks at once, before this returns the same code, and
// leaves the state unchanged.
KtErrorCode KtWorldLifetime::start(const char* worldName, const KtWorldLoadedCallback& manualDone,
                                   const KtWorldLoadedCallback& streamingDone) {
  KtErrorCode code = 0;
  if (m_state != kNoWorld && m_state != kPresent) code = KT_FAIL(KtErr::kBusy, "world: busy, %s not started", worldName);
  WorldOp* op = code == 0 ? ktPoolNew<WorldOp>(m_pool, m_pool) : nullptr;
  if (code == 0 && op == nullptr) code = KT_FAIL(KtErr::kNoMemory, "world: no room to start %s", worldName);
  if (code != 0) {
    call(manualDone, code);
    call(streamingDone, code);
    return code;
  }
  // The name is copied because the operation outlives this call; a null name becomes empty and a
  // long one is cut to the capacity.
  KtString::copyBounded(op->name.text, worldName != nullptr ? worldName : "", KtBundleSetName::kCapacity);
  op->manualDone = manualDone;
  op->streamingDone = streamingDone;
  m_startOp = op;
  m_state = kStarting;
  return 0;
}

// Walks through the name and the bundle lists without restoring them. The order must match
// writeState(), and the streaming list is expected only when there is a streaming set.
KtErrorCode KtWorldLifetime::readSavedHeader(KtArchiveReader& in) {
  KtBundleSetName name;
  KtErrorCode code = in.beginChunk(kRbdl);
  if (code == 0) code = KtBundleSet::readSavedName(in, name);
  if (code == 0) code = in.endChunk(kRbdl);
  if (code == 0) code = KtBundleSet::readSaved(in, nullptr);
  if (code == 0 && m_services.streaming != nullptr) code = KtBundleSet::readSaved(in, nullptr);
  return code;
}

// Reads the whole save into memory now and leaves the restoring to stepLoad(). Each step runs only
// while code is 0, so all failures meet at one exit that frees the operation and leaves the
// present world and state as they were.
KtErrorCode KtWorldLifetime::loadFromFile(const char* fileName, const KtWorldLoadedCallback& manualDone,
                                          const KtWorldLoadedCallback& streamingDone) {
  KtErrorCode code = 0;
  WorldOp* op = nullptr;
  if (m_state != kNoWorld && m_state != kPresent) code = KT_FAIL(KtErr::kBusy, "world: busy, %s not loaded", fileName);
  if (code == 0 && (op = ktPoolNew<WorldOp>(m_pool, m_pool)) == nullptr)
    code = KT_FAIL(KtErr::kNoMemory, "world: no room to load %s", fileName);
  KtFile file;
  if (code == 0 && (code = file.open(fileName, 0)) != 0) code = KT_FAIL(code, "world: cannot open %s", fileName);
  const uint64_t size = code == 0 ? file.getSize() : 0;
  // Checked on the 64-bit size, before the casts to 32 bits below could cut it.
  if (code == 0 && (size == 0 || size > kLargestSave))
    code = KT_FAIL(KtErr::kIoError, "world: %s is no world save (%llu bytes)", fileName, static_cast<unsigned long long>(size));
  if (code == 0 && (op->file = m_pool->allocateAligned(static_cast<uint32_t>(size), 16)) == nullptr)
    code = KT_FAIL(KtErr::kNoMemory, "world: no room for %s", fileName);
  uint32_t read = 0;
  if (code == 0 && (code = file.read(op->file, static_cast<uint32_t>(size), read)) == 0 && read != size)
    code = KtError::setLast(KtErr::kIoError);
  if (op != nullptr) op->fileSize = read;
  // The header is checked before the present world is touched.
  if (code == 0) {
    // A separate stream and reader make the check, so the operation's own reader still begins at
    // the start of the buffer.
    KtMemoryReadStream check(op->file, op->fileSize);
    KtArchiveReader checker(&check);
    if ((code = readSavedHeader(checker)) != 0) code = KT_FAIL(code, "world: %s is no readable world save", fileName);
  }
  if (code == 0) {
    op->stream = ktPoolNew<KtMemoryReadStream>(m_pool, op->file, op->fileSize);
    op->reader = op->stream != nullptr ? ktPoolNew<KtArchiveReader>(m_pool, op->stream) : nullptr;
    if (op->reader == nullptr) code = KT_FAIL(KtErr::kNoMemory, "world: no room to read %s", fileName);
  }
  if (code != 0) {
    freeWorldOp(op);
    call(manualDone, code);
    call(streamingDone, code);
    return code;
  }
  op->manualDone = manualDone;
  op->streamingDone = streamingDone;
  m_loadOp = op;
  m_state = kLoading;
  return 0;
}

// Only a settled state can be stopped: with no world, or while another operation runs, the
// callback gets the refusal at once.
KtErrorCode KtWorldLifetime::stop(const KtWorldLoadedCallback& done) {
  KtErrorCode code = 0;
  if (m_state == kNoWorld) code = KT_FAIL(KtErr::kAlreadyStarted, "world: no world to stop");
  else if (m_state != kPresent) code = KT_FAIL(KtErr::kBusy, "world: busy, not stopped");
  if (code != 0) {
    call(done, code);
    return code;
  }
  m_stopOp = ktPoolNew<StopOp>(m_pool);
  KT_FAIL_IF(m_stopOp == nullptr, KtErr::kNoMemory, "world: no room to stop %s", m_worldName.text);
  m_stopOp->done = done;
  m_state = kStopping;
  return 0;
}

// Advances the running operation by one step. Callbacks run inside that step, while m_state still
// names the operation, so a callback that calls start(), loadFromFile() or stop() is refused as
// busy; such a request has to wait until this returns.
KtErrorCode KtWorldLifetime::update(double dt) {
  if (m_services.host != nullptr && m_services.host->isSuspended()) {
    // The first delta after a suspension may span all of it. Dropping it keeps, say, 60 suspended
    // seconds from counting towards the load timeout.
    m_skipNextDelta = true;
    return 0;
  }
  if (m_skipNextDelta) {
    m_skipNextDelta = false;
    dt = 0.0;
  }
  const float step = static_cast<float>(dt);
  KtErrorCode result = 0;
  if (m_state == kStarting && m_startOp != nullptr) {
    m_startOp->elapsed += step;
    result = stepStart(*m_startOp);
    if (ended(m_startOp->state)) {
      // Set after a failure as well, so a new start, load or stop is accepted from here;
      // m_worldPresent tells what is really loaded.
      m_state = kPresent;
      freeWorldOp(m_startOp);
    }
  } else if (m_state == kLoading && m_loadOp != nullptr) {
    m_loadOp->elapsed += step;
    result = stepLoad(*m_loadOp);
    if (ended(m_loadOp->state)) {
      m_state = kPresent;
      freeWorldOp(m_loadOp);
    }
  } else if (m_state == kStopping && m_stopOp != nullptr) {
    m_stopOp->elapsed += step;
    result = stepStop(*m_stopOp);
    // A failed stop also ends in kNoWorld, but m_worldPresent stays true, so the next start or
    // load tries to stop that world first.
    if (m_stopOp->state >= 2) {
      m_state = kNoWorld;
      ktPoolDelete(m_pool, m_stopOp);
      m_stopOp = nullptr;
    }
  }
  return result;
}

KtGameObjectInstancesAssetFactory* KtWorldLifetime::instancesFactory() const {
  return m_services.spawner != nullptr ? m_services.spawner->getInstancesFactory() : nullptr;
}

// Ends an operation and tells both callbacks. State 8, set beforehand by a timeout, is kept. No
// path comes here after a callback has been called with success, so neither is called twice.
KtErrorCode KtWorldLifetime::fail(WorldOp& op, KtErrorCode code) {
  if (op.state != 8) op.state = 7;
  call(op.manualDone, code);
  call(op.streamingDone, code);
  return code;
}

// Covers states 0 and 1 of both start and load, and leaves the operation in state 2 once no world
// is in the way.
KtErrorCode KtWorldLifetime::stopPresent(WorldOp& op) {
  if (op.state == 0) {
    // Asks m_worldPresent and not m_state, since m_state already says starting or loading.
    if (!m_worldPresent) {
      op.state = 2;
      return 0;
    }
    op.stop = ktPoolNew<StopOp>(m_pool);
    if (op.stop == nullptr) return fail(op, KT_FAIL(KtErr::kNoMemory, "world: no room to stop %s", m_worldName.text));
    op.state = 1;
    return 0;
  }
  const KtErrorCode code = stepStop(*op.stop);
  // A stop still waiting answers 0 with a state below 2; anything else is final. The nested stop
  // has no callback of its own, so its result is told through the outer operation.
  if (code == 0 && op.stop->state < 2) return 0;
  const bool stopped = code == 0 && op.stop->state == 2;
  ktPoolDelete(m_pool, op.stop);
  op.stop = nullptr;
  if (!stopped) return fail(op, KT_FAIL(KtErr::kFailed, "world: the present world did not stop"));
  op.state = 2;
  return 0;
}

// States: 0 and 1 clear the old world, 2 requests the group, 3 waits for it, 4 waits for manual
// bundles, 5 for streaming bundles. There is no time limit here, unlike in stepLoad().
KtErrorCode KtWorldLifetime::stepStart(WorldOp& op) {
  switch (op.state) {
    case 0:
    case 1:
      return stopPresent(op);
    case 2: {
      m_worldName = op.name;
      const KtErrorCode code = m_services.host->loadAssetGroup(m_worldName.text, &m_worldGroupLoad);
      // A pending answer is a normal one: the request list is polled in the next state.
      if (code != 0 && code != KtErr::kPending) return fail(op, code);
      op.state = 3;
      return 0;
    }
    case 3: {
      const KtErrorCode code = m_worldGroupLoad.getStatus();
      if (code == KtErr::kPending) return 0;
      m_worldGroupLoad.releaseAll();
      if (code != 0) {
        // the group is given back whatever its unload answers; the load's failure is the one told
        (void)m_services.host->unloadAssetGroup(m_worldName.text, nullptr);
        return fail(op, code);
      }
      // From here on a stop has a group to unload; failures before this point leave no world
      // behind.
      m_worldPresent = true;
      // after the world's own creations, as when the bundles were first loaded
      if (KtGameObjectInstancesAssetFactory* instances = instancesFactory()) instances->recreateLost();
      op.state = 4;
      return 0;
    }
    case 4:
      // manualDone comes on the second consecutive update without pending manual loads.
      if (m_services.manual->getPendingLoads() != 0) {
        op.frames = 0;
      } else if (op.frames == 1) {
        op.state = 5;
        call(op.manualDone, 0);
        m_services.host->setStreamingEnabled(true);
      } else {
        ++op.frames;
      }
      return 0;
    case 5:
      // Streaming was enabled only one update ago; without a streaming set this state passes at
      // once.
      if (m_services.streaming != nullptr && m_services.streaming->getPendingLoads() != 0) return 0;
      op.state = 6;
      call(op.streamingDone, 0);
      return 0;
    default:
      return 0;
  }
}

// Clears the old objects, then reads the world name and bundle lists from the save and requests
// what they name. The reader is left just behind the lists, where restoreObjects() goes on.
KtErrorCode KtWorldLifetime::restoreBundles(WorldOp& op) {
  KtArchiveReader& in = *op.reader;
  KtErrorCode reset = m_services.worldObjects->resetForLoad();
  KtErrorCode begun = in.beginChunk(kRbdl);
  KtErrorCode named = 0, closed = 0;
  // A global bundle stays loaded through the load: its objects, just destroyed with every other,
  // are made again now, so that the save's state finds them waiting as the world's own do.
  if (KtGameObjectInstancesAssetFactory* instances = instancesFactory()) {
    instances->forgetObjects();
    instances->recreateLost();
  }
  if (begun == 0 && reset == 0) {
    named = KtBundleSet::readSavedName(in, m_worldName);
    // its requests are waited for below; a refused group shows there as no world
    if (named == 0) (void)m_services.host->loadAssetGroup(m_worldName.text, &m_worldGroupLoad);
    // The chunk is closed even when the name could not be read; firstOf() then prefers a closing
    // error to the naming one.
    closed = in.endChunk(kRbdl);
  }
  if (KtErrorCode code = firstOf({begun, reset, closed, named})) return fail(op, code);
  op.state = 3;
  // The manual set also records the names it loads in preloadNames, so that stepLoad() can later
  // drop exactly those references.
  const KtErrorCode manual = m_services.manual->restore(in, &op.preloadNames, &m_manualRestores);
  const KtErrorCode streaming =
      m_services.streaming != nullptr ? m_services.streaming->restore(in, nullptr, &m_streamingRestores) : 0;
  if (KtErrorCode code = firstOf({streaming, manual})) return fail(op, code);
  return 0;
}

// Returns the first status that is not 0, and pending counts as one. While the group is pending, a
// failed manual restore stays hidden; it shows once the two lists before it have finished well.
KtErrorCode KtWorldLifetime::pollLoads() {
  KtErrorCode code = m_worldGroupLoad.getStatus();
  if (code == 0) code = m_streamingRestores.getStatus();
  if (code == 0) code = m_manualRestores.getStatus();
  return code;
}

// Reads objects, input and events in the order in which they were saved. All three are tried even
// after a failure, and an events error outranks an input error, which outranks an objects error.
KtErrorCode KtWorldLifetime::restoreObjects(WorldOp& op) {
  KtWorldObjectStore* store = m_services.worldObjects->getStore();
  const KtErrorCode objects = store != nullptr ? store->load(*op.reader) : KtErr::kMissingObject;
  const KtErrorCode input = m_services.input != nullptr ? m_services.input->restoreState(*op.reader) : 0;
  const KtErrorCode events = m_services.events != nullptr ? m_services.events->restore(*op.reader) : 0;
  return firstOf({events, input, objects});
}

KtErrorCode KtWorldLifetime::stepLoad(WorldOp& op) {
  // Measured from the first step of the load, so stopping the old world counts as well.
  if (op.elapsed > kLoadTimeoutSeconds) {
    (void)KT_FAIL(KtErr::kTimedOut, "world: the load of %s took over %.0f s", m_worldName.text,
                  static_cast<double>(kLoadTimeoutSeconds));
    op.state = 8;
    return fail(op, KtErr::kTimedOut);
  }
  switch (op.state) {
    case 0:
    case 1:
      return stopPresent(op);
    case 2:
      return restoreBundles(op);
    case 3: {
      const KtErrorCode code = pollLoads();
      if (code == KtErr::kPending) return 0;
      if (code != 0) return fail(op, code);
      op.state = 4;
      op.frames = 0;
      m_worldGroupLoad.releaseAll();
      m_streamingRestores.releaseAll();
      m_manualRestores.releaseAll();
      m_worldPresent = true;
      return 0;
    }
    case 4:
      ++op.frames;
      // If the loads finish on update 10, the objects are restored on update 12, the preload
      // references go on 14 and the callbacks run on 15. Restored objects thus get two updates to
      // take references of their own.
      if (op.frames == 2) {
        if (KtErrorCode code = restoreObjects(op)) return fail(op, code);
      } else if (op.frames == 4) {
        op.state = 5;
        // The restored objects hold their own references now: the preload ones go.
        KtVector<const char*> names(m_pool);
        KtAsyncRequestList dropped(m_pool);
        KtErrorCode code = names.setCapacity(op.preloadNames.count(), op.preloadNames.count());
        for (const KtBundleSetName& name : op.preloadNames) (void)names.append(name.text);  // reserved
        if (code == 0) code = m_services.manual->unloadBatch(names.begin(), names.count(), &dropped);
        // Cleared only after the batch call, because names holds pointers into these entries.
        op.preloadNames.clear();
        if (code != 0) return fail(op, code);
      }
      return 0;
    case 5:
      op.state = 6;
      // Success reaches both callbacks in the same update, with streaming enabled between them.
      call(op.manualDone, 0);
      m_services.host->setStreamingEnabled(true);
      call(op.streamingDone, 0);
      return 0;
    default:
      return 0;
  }
}

// State 0 requests the unloads, state 1 waits for them and then for the manual set to settle. A
// finished operation is left alone.
KtErrorCode KtWorldLifetime::stepStop(StopOp& op) {
  if (op.state > 1) return 0;
  // Objects spawned at run time belong to no asset, so no unload takes them away, and the
  // world's assets they hold would keep its unload waiting: they go first, and so do any
  // spawned while the stop waits.
  if (m_services.spawner != nullptr) (void)m_services.spawner->destroySpawned();  // failures are logged by the store
  if (op.state == 0) {
    op.state = 1;
    op.frames = 0;
    if (KtBundleSet* streaming = m_services.streaming) {
      // The pointers refer to text inside names, so both vectors have to live until the batch call
      // returns.
      KtVector<KtBundleSetName> names(m_pool);
      KtVector<const char*> pointers(m_pool);
      (void)names.setCapacity(0, KtVector<KtBundleSetName>::kUnbounded);  // takes no memory
      if (streaming->listNames(names) == 0 && pointers.setCapacity(names.count(), names.count()) == 0) {
        for (const KtBundleSetName& name : names) (void)pointers.append(name.text);  // reserved
        // a refused unload shows in the requests below
        (void)streaming->unloadBatch(pointers.begin(), pointers.count(), &m_streamingUnloads);
      }
    }
    m_services.host->setStreamingEnabled(false);
    // a refused group unload leaves the status at 0: the stop goes on
    if (m_worldPresent) (void)m_services.host->unloadAssetGroup(m_worldName.text, &m_worldGroupUnload);
    return 0;
  }
  // After a failed start there is no world group, so only the streaming unloads are waited for.
  KtErrorCode code = m_worldPresent ? m_worldGroupUnload.getStatus() : 0;
  const KtErrorCode streaming = m_streamingUnloads.getStatus();
  if (code == KtErr::kPending || streaming == KtErr::kPending) return 0;
  // A streaming error replaces the group's error when both failed.
  if (streaming != 0) code = streaming;
  if (code != 0) {
    op.state = 3;
    call(op.done, code);
    return code;
  }
  // Pending unloads of 3, 0, 0 give frames 0, 1, 2, and the fourth update finishes the stop. A new
  // pending unload before then sets the count back to 0.
  if (op.frames != 2) {
    op.frames = m_services.manual->getPendingUnloads() != 0 ? 0 : op.frames + 1;
    return 0;
  }
  // Cleared only on success, after the unloads have ended.
  m_worldPresent = false;
  (void)m_services.worldObjects->destroyAll();  // objects that fail to go are logged by the store
  // A global bundle stays loaded through the stop; its objects went all the same, and come back
  // with the next world.
  if (KtGameObjectInstancesAssetFactory* instances = instancesFactory()) instances->forgetObjects();
  op.state = 2;
  m_worldGroupUnload.releaseAll();
  m_streamingUnloads.releaseAll();
  call(op.done, 0);
  return 0;
}

// Writes the name chunk, manual bundles, streaming bundles, objects, input and events.
// readSavedHeader(), restoreBundles() and restoreObjects() depend on this order, so a change here
// needs the same change there.
KtErrorCode KtWorldLifetime::writeState(KtArchiveWriter& out) {
  KT_FAIL_IF(m_state != kPresent, KtErr::kNotAllowed, "world: no world to save");
  const KtErrorCode begun = out.beginChunk(kRbdl);
  KtStringRef text(m_worldName.text, KtBundleSetName::kCapacity);
  KtValueRef name(sstringType(), &text);
  const KtErrorCode named = begun == 0 ? out.writeValue(name) : 0;
  const KtErrorCode closed = out.endChunk(kRbdl);
  const KtErrorCode manual = m_services.manual->save(out);
  const KtErrorCode streaming = m_services.streaming != nullptr ? m_services.streaming->save(out) : 0;
  KtErrorCode objects = 0;
  // The objects are written only when all the parts before them went well; input and events are
  // attempted regardless, and the first failure still decides the result.
  if (firstOf({streaming, manual, closed, named, begun}) == 0) {
    KtWorldObjectStore* store = m_services.worldObjects->getStore();
    objects = store != nullptr ? store->save(out) : KtErr::kMissingObject;
  }
  const KtErrorCode input = m_services.input != nullptr ? m_services.input->storeState(out) : 0;
  const KtErrorCode events = m_services.events != nullptr ? m_services.events->save(out) : 0;
  return firstOf({events, input, streaming, manual, closed, named, begun, objects});
}

// Success means written, flushed and closed. The close error matters, since buffered data may fail
// only then, but an earlier error is the one returned.
KtErrorCode KtWorldLifetime::writeFile(const char* path) {
  KtFile file;
  if (KtErrorCode code = file.open(path, KtFile::kModeWrite)) return KT_FAIL(code, "world: cannot write %s", path);
  KtArchiveWriter writer(&file);
  KtErrorCode code = writeState(writer);
  if (code == 0) code = file.flush();
  const KtErrorCode closed = file.close();
  return code != 0 ? code : closed;
}

// Writes to a temporary name and then renames, so a failed write leaves an earlier save in place.
// It works only in the settled state, not from a callback of a running operation.
KtErrorCode KtWorldLifetime::saveToFile(const char* fileName) {
  KT_FAIL_IF(m_state != kPresent, KtErr::kNotAllowed, "world: no world to save");
  KT_FAIL_IF(fileName == nullptr || *fileName == 0, KtErr::kInvalid, "world: a save needs a file name");
  // The old file is replaced only by a complete new one.
  const std::string temporary = std::string(fileName) + ".tmp";
  // writeFile() gets the name without the folder, while std::rename and std::remove need the full
  // path. For "slot1" the file "slot1.tmp" in the documents folder is renamed to "slot1" there.
  const char* folder = KtPath::getDocumentsFolder();
  const std::string base = std::string(folder != nullptr ? folder : "") + "/";
  KtErrorCode code = writeFile(temporary.c_str());
  if (code == 0 && std::rename((base + temporary).c_str(), (base + fileName).c_str()) != 0)
    code = KT_FAIL(KtErr::kIoError, "world: %s not replaced", fileName);
  if (code != 0) {
    // Removes a partly written temporary file; the result is ignored, because the file may not
    // exist when opening it was what failed.
    std::remove((base + temporary).c_str());
    return KT_FAIL(code, "world: not saved to %s", fileName);
  }
  return 0;
}
