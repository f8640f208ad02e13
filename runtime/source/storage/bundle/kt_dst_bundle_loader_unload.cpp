// The unload half of the bundle loader: bundle references, withdrawing and destroying assets
// through the section queues, shared asset states, and unload requests that complete only
// after the unloads of the dependencies they released.
#include "storage/bundle/kt_dst_bundle_loader.h"

#include "base/core/kt_log.h"
#include "base/messaging/kt_message_task.h"
#include "storage/bundle/kt_dst_bundle.h"
#include "storage/bundle/kt_dst_bundle_messages.h"
#include "storage/manager/kt_storage_manager.h"

int32_t KtDSTBundleLoader::onUnloadBundle(KtMessage* message) {
  auto* m = static_cast<KtDSTUnloadBundleMessage*>(message);
  if (m_stopping) {
    if (m->request != nullptr) m->request->complete(KtErr::kCancelled, KtAsyncRequest::kLoadCancelled);
    return KtDispatch::kContinue;
  }
  handleUnload(m->hash, m->request);
  return KtDispatch::kContinue;
}

// request may be null: the loader's own unload, with a request nobody else holds.
void KtDSTBundleLoader::handleUnload(uint32_t hash, KtAsyncRequest* request) {
  // Room for the request first: an unload nobody could be told about is not started.
  if (m_unloadRequests.count() == m_unloadRequests.capacity() &&
      m_unloadRequests.setCapacity(m_unloadRequests.count() + 4, m_unloadRequests.maxCapacity()) != 0) {
    if (request != nullptr)
      request->complete(KT_FAIL(KtErr::kNoMemory, "no room to track an unload"), KtAsyncRequest::kUnloaded);
    return;
  }
  const KtErrorCode code = unloadByHash(hash);
  if (code == KtErr::kNotFound || code == KtErr::kOsResourcesExhausted) {
    if (request != nullptr)
      request->complete(code == KtErr::kNotFound ? KtErr::kNotFound : 0,
                        code == KtErr::kNotFound ? KtAsyncRequest::kNotLoaded : KtAsyncRequest::kUnloaded);
    return;
  }
  KtAsyncRequest* own = request != nullptr ? request : newRequest(hash);
  if (own != nullptr && m_unloadRequests.append(own) == 0) {
    if (request != nullptr) own->addRef();
  } else {
    if (own != nullptr) own->complete(KtErr::kNoMemory, KtAsyncRequest::kUnloaded);
    if (request == nullptr && own != nullptr) own->release();
  }
  KtDSTBundle* bundle = findBundle(hash);
  if (bundle == nullptr || !bundle->isIdle() || bundle->state == KtDSTBundle::kPreparing ||
      bundle->state == KtDSTBundle::kCreating)
    return;
  if (bundle->state == KtDSTBundle::kReadingToc)
    completeLoadRequests(hash, KtErr::kCancelled, KtAsyncRequest::kLoadCancelled);
  destroyIfIdle(*bundle);
}

void KtDSTBundleLoader::releaseBundle(uint32_t hash) { handleUnload(hash, nullptr); }

void KtDSTBundleLoader::releaseDependencies(uint32_t hash) {
  KtVector<uint32_t> deps(m_objectPool);
  (void)deps.setCapacity(0, KtVector<uint32_t>::kUnbounded);  // capacity 0 takes no memory, so it cannot fail
  (void)m_dependencies.getDependencyHashes(hash, deps);  // none: nothing held
  for (uint32_t dep : deps) releaseBundle(dep);
}

// 0 unloading started (or the load will see the request), 35 references remain, 2 no record.
KtErrorCode KtDSTBundleLoader::unloadByHash(uint32_t hash) {
  KtDSTBundle* bundle = findBundle(hash);
  if (bundle == nullptr) return KtError::setLast(KtErr::kNotFound);
  if (bundle->refs > 1) {
    --bundle->refs;
    return KtErr::kOsResourcesExhausted;
  }
  bundle->refs = 0;
  bundle->unloadRequested = true;
  if (bundle->state == KtDSTBundle::kReadingToc) {
    for (PendingRead& read : m_reads)
      // A read that has ended refuses; its answer is on its way.
      if (read.hash == hash && read.serial == bundle->serial) (void)m_storage->cancel(read.request, 0);
  } else if (bundle->state == KtDSTBundle::kLoaded) {
    // Records it; the return only echoes the code.
    if (!isBundleLoadedByHash(hash)) (void)KtError::setLast(KtErr::kNotFound);
    startUnplugging(*bundle);
  }
  return 0;
}

void KtDSTBundleLoader::startUnplugging(KtDSTBundle& bundle) {
  bundle.state = KtDSTBundle::kUnplugging;
  (void)setLoaded(bundle.hash, false);  // removing never fails
  for (const KtAssetGuid& guid : bundle.created) {
    auto* node = m_states.findNode(guid);
    if (node == nullptr) continue;
    KtDSTAssetState* state = node->element().value;
    if (--state->refs == 0) unplugState(bundle, state);
  }
  bundle.created.clear();  // shared assets stay with the bundles that still hold them
}

void KtDSTBundleLoader::unplugState(KtDSTBundle& bundle, KtDSTAssetState* state) {
  ++bundle.unplugsInFlight;
  state->state = KtDSTAssetState::kUnplugging;
  state->ownerHash = bundle.hash;
  state->posted = 0;
  (void)m_states.erase(state->guid);
  KtErrorCode code = m_unplugs.insert(state->guid, state);  // room was taken when the state was made
  if (code == 0) {
    ++m_unposted;
    code = postUnplug(state);
  }
  if (code != 0) dropUnplug(bundle, state, code);
}

// 0 when posted or when a full message area is left to the answers still due.
KtErrorCode KtDSTBundleLoader::postUnplug(KtDSTAssetState* state) {
  KtDSTUnplugAssetMessage unplug;
  unplug.hash = state->ownerHash;
  unplug.guid = state->guid;
  const KtErrorCode code = postToQueue(state->section, unplug);
  if (code == 0) {
    state->posted = 1;
    --m_unposted;
    return 0;
  }
  return code == KtErr::kNoMemory && m_unplugs.count() > m_unposted ? 0 : code;
}

// Nothing would answer for it: the asset stays published and the unload goes on.
void KtDSTBundleLoader::dropUnplug(KtDSTBundle& bundle, KtDSTAssetState* state, KtErrorCode code) {
  KtLog::outputArgs("ENGINE", "bundle loader: cannot withdraw asset %08x%08x (%s)\n", state->guid.high,
                    state->guid.low, KtError::text(code));
  if (m_unplugs.erase(state->guid) && !state->posted) --m_unposted;
  for (uint32_t d = 0; d < state->depCount; ++d) dropStateRef(state->deps[d]);
  freeState(state);
  --bundle.unplugsInFlight;
}

void KtDSTBundleLoader::retryUnplugs() {
  for (auto* node = m_unplugs.nodes().first(); node != nullptr && m_unposted != 0;) {
    auto* next = m_unplugs.nodes().nextOf(node);
    KtDSTAssetState* state = node->element().value;
    if (!state->posted) {
      const KtErrorCode code = postUnplug(state);
      if (code != 0) {
        if (KtDSTBundle* bundle = findBundle(state->ownerHash)) dropUnplug(*bundle, state, code);
      } else if (!state->posted) {
        return;  // still full
      }
    }
    node = next;
  }
}

int32_t KtDSTBundleLoader::onAssetDestroyed(KtMessage* message) {
  auto* m = static_cast<KtDSTAssetDestroyedMessage*>(message);
  if (!m_stopping) assetDestroyed(m->hash, m->guid);
  return KtDispatch::kContinue;
}

void KtDSTBundleLoader::assetDestroyed(uint32_t hash, const KtAssetGuid& guid) {
  auto* node = m_unplugs.findNode(guid);
  if (node == nullptr) return;  // an asset withdrawn for a load that had ended
  KtDSTAssetState* state = node->element().value;
  m_unplugs.erase(node);
  KtDSTBundle* bundle = findBundle(hash);
  // Its dependencies lose this dependent; the last one out is withdrawn in turn.
  for (uint32_t d = 0; d < state->depCount; ++d) {
    auto* depNode = m_states.findNode(state->deps[d]);
    if (depNode == nullptr) continue;
    KtDSTAssetState* dep = depNode->element().value;
    if (--dep->refs != 0) continue;
    if (bundle != nullptr) {
      unplugState(*bundle, dep);
    } else {
      m_states.erase(depNode);
      freeState(dep);
    }
  }
  freeState(state);
  if (m_unposted != 0) retryUnplugs();
  if (bundle != nullptr) {
    --bundle->unplugsInFlight;
    if (bundle->state == KtDSTBundle::kUnplugging) destroyIfIdle(*bundle);
  }
  if (m_unplugs.count() == 0 && m_unloadRequests.isEmpty()) processDeferredLoads();
}

void KtDSTBundleLoader::destroyIfIdle(KtDSTBundle& bundle) {
  if (!bundle.isIdle()) return;
  const uint32_t hash = bundle.hash;
  destroyBundle(&bundle);
  completeUnload(hash, 0, KtAsyncRequest::kUnloaded);
}

void KtDSTBundleLoader::completeUnload(uint32_t hash, KtErrorCode code, uint32_t kind) {
  KtAsyncRequest* request = nullptr;
  for (KtAsyncRequest* r : m_unloadRequests)
    if (request == nullptr && r->getKey() == hash && !r->isSignalled()) request = r;
  KtVector<uint32_t> deps(m_objectPool);
  (void)deps.setCapacity(0, KtVector<uint32_t>::kUnbounded);  // capacity 0 takes no memory, so it cannot fail
  (void)m_dependencies.getDependencyHashes(hash, deps);  // none: nothing held
  if (request != nullptr) request->addRef();  // kept alive across the recursion below
  for (uint32_t dep : deps) {
    if (unloadByHash(dep) != 0) continue;  // still held elsewhere, or not loaded
    KtAsyncRequest* child = newRequest(dep);
    if (child == nullptr || m_unloadRequests.append(child) != 0) {
      // No record of it: the dependency still unloads, its completion just is not awaited.
      if (child != nullptr) child->release();
      child = nullptr;
    } else if (request != nullptr) {
      child->m_parent = request;
      request->addRef();
      ++request->m_children;
    }
    if (KtDSTBundle* bundle = findBundle(dep)) {
      if (bundle->state != KtDSTBundle::kPreparing && bundle->state != KtDSTBundle::kCreating) {
        if (bundle->state == KtDSTBundle::kReadingToc)
          completeLoadRequests(dep, KtErr::kCancelled, KtAsyncRequest::kLoadCancelled);
        destroyIfIdle(*bundle);
      }
    }
  }
  if (request != nullptr) {
    request->setResult(code, kind);
    if (request->m_children == 0) signalUp(request);
    request->release();
  }
  if (m_unplugs.count() == 0 && m_unloadRequests.isEmpty()) processDeferredLoads();
}

void KtDSTBundleLoader::removeUnloadRequest(KtAsyncRequest* request) {
  for (auto* node = m_unloadRequests.first(); node != nullptr; node = m_unloadRequests.nextOf(node)) {
    if (node->element() != request) continue;
    m_unloadRequests.remove(node);
    request->release();
    return;
  }
}

// Signals the request, then each parent whose last child this was.
void KtDSTBundleLoader::signalUp(KtAsyncRequest* request) {
  request->addRef();  // ours while we walk; each parent's comes from its child
  while (request != nullptr) {
    request->signal();
    removeUnloadRequest(request);
    KtAsyncRequest* parent = request->m_parent;
    request->m_parent = nullptr;
    request->release();
    if (parent == nullptr) return;
    if (--parent->m_children != 0) {
      parent->release();
      return;
    }
    request = parent;
  }
}
