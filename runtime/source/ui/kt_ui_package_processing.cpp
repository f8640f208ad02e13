// The running side of the UI system: package names and ids, the screen and stage managers, the
// queues of screen and element packages worked through within the frame's budget, and the
// render pass over the loaded element trees.
#include "ui/kt_ui_system.h"

#include "base/core/kt_log.h"
#include "base/debug/kt_debug_console.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/time/kt_timer.h"
#include "ui/kt_ui_data_binding.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_package_loader.h"
#include "ui/kt_ui_resolution.h"
#include "ui/kt_ui_signal_router.h"

// Returns the id already held by a listed name, or lists the name under a new one. 0 means
// failure, and loaders treat it so.
uint32_t KtUISystem::getPackageId(const char* name) {
  if (name == nullptr) return 0;
  for (const PackageName& entry : m_packageNames)
    if (KtString::compare(entry.name, name) == 0) return entry.id;
  // Ids count upwards and unloading does not lower the counter. If the last id was 4, a new
  // package gets 5, and the same package unloaded and loaded again gets 6.
  PackageName entry{{}, m_lastPackageId + 1};
  (void)KtString::copyBounded(entry.name, name, sizeof(entry.name));
  KT_FAIL_IF(m_packageNames.append(entry) != 0, 0u, "UI: no room for package name %.64s", name);
  // Advanced only after the entry is stored, so a failed append uses up no id.
  m_lastPackageId = entry.id;
  return entry.id;
}

// Returns what start() answered. kMoreToLoad means the package is queued and done is called from a
// later update(); a package without screens is finished inside this call, and done runs before it
// returns.
KtErrorCode KtUISystem::loadScreenPackage(const KtValuePackage* package, uint32_t* outPackageId,
                                          const LoadedCallback& done) {
  auto* loader = ktPoolNew<KtUIScreenPackageLoader>(m_pool, this, package);
  KT_FAIL_IF(loader == nullptr, KtErr::kNoMemory, "UI: no room for a screen package loader");
  const KtErrorCode code = loader->start(outPackageId);
  if (code == 0) {
    const KtErrorCode stages = loader->finish();
    // The loader is gone before the delegate runs, so the delegate may load or unload packages
    // freely without meeting it.
    ktPoolDelete(m_pool, loader);
    if (!done.isEmpty()) done(stages);
    return stages;
  }
  // A failed start is queued too: its step answers 88 and its delegate still hears it.
  if (m_screenRequests.append(ScreenRequest{loader, done, 0}) != 0) {
    // The queue did not take the loader, so it is still owned here.
    ktPoolDelete(m_pool, loader);
    (void)KT_FAIL(KtErr::kNoMemory, "UI: no room to queue a screen package");
  }
  return code;
}

// Removes the package's screens, then its stages, then its name. An id that is not listed changes
// nothing and also returns 0.
KtErrorCode KtUISystem::unloadScreenPackage(uint32_t packageId) {
  for (uint32_t i = 0; i < m_packageNames.count(); ++i) {
    if (m_packageNames[i].id != packageId) continue;
    removeScreensOf(packageId);
    // The index moves only past stages that stay, because a removal puts another stage in the same
    // place.
    for (uint32_t s = 0; s < m_stages.count();) {
      KtUINodeBase* stage = m_stages[s];
      if (stage->getPackageId() != packageId) {
        ++s;
        continue;
      }
      m_stages.remove(s);
      // The id may be mapped to another stage with the same node id; that entry has to stay.
      if (KtUINodeBase** found = m_stageIds.find(stage->getId()); found != nullptr && *found == stage)
        (void)m_stageIds.erase(stage->getId());
      KtUIPackage::destroyNodeTree(*this, stage);
    }
    // Runs after the package's nodes are destroyed, so data that only they used can be dropped.
    if (m_data != nullptr) m_data->purgeUnused();
    m_packageNames.remove(i);
    // Leaves the loop at once, since removing the entry has shifted the list being walked.
    return 0;
  }
  return 0;
}

void KtUISystem::removeScreensOf(uint32_t packageId) {
  for (uint32_t i = 0; i < m_screens.count();) {
    KtUINodeBase* screen = m_screens[i];
    if (screen->getPackageId() != packageId) {
      ++i;
      continue;
    }
    m_screens.remove(i);
    // A second screen with the same node id is listed but not mapped: keep the first's entry.
    if (KtUINodeBase** found = m_screenIds.find(screen->getId()); found != nullptr && *found == screen)
      (void)m_screenIds.erase(screen->getId());
    // Listeners hear of the screen while it is still alive but already unlisted, so a lookup by
    // its id no longer finds it.
    for (uint32_t l = 0; l < m_screenListeners.count(); ++l) m_screenListeners[l](screen);
    KtUIPackage::destroyNodeTree(*this, screen);
  }
}

void KtUISystem::removeAllScreens() {
  for (KtUINodeBase* screen : m_screens) {
    // Each screen is announced before it is destroyed; stages have no listeners and are destroyed
    // silently.
    for (uint32_t l = 0; l < m_screenListeners.count(); ++l) m_screenListeners[l](screen);
    KtUIPackage::destroyNodeTree(*this, screen);
  }
  m_screens.clear();
  m_screenIds.clear();
  for (KtUINodeBase* stage : m_stages) KtUIPackage::destroyNodeTree(*this, stage);
  m_stages.clear();
  m_stageIds.clear();
}

// m_screens holds every screen and is what unloading walks; m_screenIds only serves lookup by node
// id. The result is that of the map, and a full list is just logged.
KtErrorCode KtUISystem::addScreen(KtUINodeBase* screen) {
  if (m_screens.append(screen) != 0) (void)KT_FAIL(KtErr::kNoMemory, "UI: no room to list screen %u", screen->getId());
  return m_screenIds.insert(screen->getId(), screen);
}

// Works like addScreen(); the list is also what update() walks, so it decides which stages run.
KtErrorCode KtUISystem::addStage(KtUINodeBase* stage) {
  if (m_stages.append(stage) != 0) (void)KT_FAIL(KtErr::kNoMemory, "UI: no room to list stage %u", stage->getId());
  return m_stageIds.insert(stage->getId(), stage);
}

// The result is borrowed: it is valid until the screen's package is unloaded.
KtUINodeBase* KtUISystem::findScreen(uint32_t nodeId) {
  KtUINodeBase** found = m_screenIds.find(nodeId);
  return found != nullptr ? *found : nullptr;
}

KtErrorCode KtUISystem::addScreenListener(const ScreenListener& listener) {
  KT_FAIL_IF(m_screenListeners.append(listener) != 0, KtErr::kNoMemory, "UI: no room for a screen listener");
  return 0;
}

// Removes one entry per call. A listener added twice is called twice and has to be removed twice.
KtErrorCode KtUISystem::removeScreenListener(const ScreenListener& listener) {
  for (uint32_t i = 0; i < m_screenListeners.count(); ++i)
    if (m_screenListeners[i] == listener) {
      m_screenListeners.remove(i);
      return 0;
    }
  return KtError::setLast(KtErr::kNotFound);
}

// Queues the package when it has elements to read. A package that is already complete, failed to
// start or found no room in the queue is completed inside this call, so the asset is told in each
// case.
KtErrorCode KtUISystem::loadElementPackage(KtUIElementPackage* asset, const KtValuePackage* package) {
  KT_FAIL_IF(asset == nullptr, KtErr::kInvalid, "UI: an element package without an asset");
  auto* loader = ktPoolNew<KtUIElementPackageLoader>(m_pool, this, package, m_pool);
  KT_FAIL_IF(loader == nullptr, KtErr::kNoMemory, "UI: no room for an element package loader");
  const KtErrorCode code = loader->start(&asset->loadWord);
  // The append is tried only when there is more to load; once it succeeds the queue owns the
  // loader.
  if (code == KtUIPackage::kMoreToLoad && m_elementLoaders.append(ElementRequest{loader, asset, 0}) == 0) return code;
  if (code == KtUIPackage::kMoreToLoad)
    (void)KT_FAIL(KtErr::kNoMemory, "UI: no room to queue an element package: it loads without a root");
  // kMoreToLoad is replaced by an error here, so that no root is taken from a tree that is only
  // partly read. Deleting the loader then destroys that tree.
  completeElementPackage(asset, *loader, code == KtUIPackage::kMoreToLoad ? KtErr::kNoMemory : code);
  ktPoolDelete(m_pool, loader);
  return code;
}

void KtUISystem::completeElementPackage(KtUIElementPackage* asset, KtUIElementPackageLoader& loader, KtErrorCode code) {
  // A failed package is listed too, without a root: it is never drawn.
  if (m_loadedElements.append(asset) != 0) (void)KT_FAIL(KtErr::kNoMemory, "UI: no room to list an element package");
  if (code == 0) {
    // finish() hands the tree over, so deleting the loader afterwards does not touch it.
    asset->root = loader.finish();
    if (asset->root != nullptr) {
      // Both calls pass settings down from the root, so they need the finished tree.
      asset->root->propagatePass();
      asset->root->inheritTextLayers();
    }
  }
  // Called last, and for failures too, so the asset finds its root and its listing already
  // settled.
  asset->onElementPackageLoaded();
}

// An asset is either still queued or already listed, so the first match ends the search. A queued
// one is dropped without onElementPackageLoaded(); for a listed one only the entry goes, and its
// tree stays with the asset.
KtErrorCode KtUISystem::removeElementPackage(KtUIElementPackage* asset) {
  for (uint32_t i = 0; i < m_elementLoaders.count(); ++i)
    if (m_elementLoaders[i].asset == asset) {
      // The loader is deleted first, because its pointer is lost once the entry is removed.
      ktPoolDelete(m_pool, m_elementLoaders[i].loader);  // its partial tree goes with it
      m_elementLoaders.remove(i);
      return 0;
    }
  for (uint32_t i = 0; i < m_loadedElements.count(); ++i)
    if (m_loadedElements[i] == asset) {
      m_loadedElements.remove(i);
      return 0;
    }
  (void)KtError::setLast(KtErr::kNotFound);
  return 0;
}

// Drops queued work without calling its delegates. Deleting an element loader destroys its partial
// tree through this system's factories, so they must still exist at this point.
void KtUISystem::releasePackages() {
  for (const ScreenRequest& request : m_screenRequests) ktPoolDelete(m_pool, request.loader);
  m_screenRequests.clear();
  for (const ElementRequest& request : m_elementLoaders) ktPoolDelete(m_pool, request.loader);
  m_elementLoaders.clear();
  removeAllScreens();
  m_packageNames.clear();
}

// Converts ticks to milliseconds. At 10,000,000 ticks per second, 50,000 ticks are 5 ms: a budget
// of 8 leaves time, a budget of 4 does not.
bool KtUISystem::budgetLeft(uint64_t startTicks) const {
  const double elapsed = double(KtTimer::now() - startTicks) * 1000.0 / double(KtTimer::systemTicksPerSecond());
  return elapsed < double(m_budget);
}

// Runs whatever the last step returned, so the stages are read even after a screen failed. For a
// loader that never started, finish() returns at once.
void KtUISystem::finishScreenRequest(ScreenRequest& request) {
  (void)request.loader->finish();  // a failed stage is reported where it failed
  KtLog::outputArgs("UI", "UI: screen package %u loaded in %u frames (budget %.1f ms); %u screens, %u stages\n",
                    request.loader->getPackageId(), request.frames, double(m_budget), m_screens.count(),
                    m_stages.count());
}

// Works through the queue from the front while time is left. The budget is checked only between
// steps, so one long step can overrun it.
void KtUISystem::processScreenRequests(uint64_t startTicks) {
  bool counted = false;
  while (!m_screenRequests.isEmpty() && budgetLeft(startTicks)) {
    ScreenRequest& request = m_screenRequests[0];
    // Counts frames, not steps: a package that takes three steps in one update adds 1. The flag is
    // reset when the next package reaches the front.
    if (!counted) ++request.frames;
    counted = true;
    const KtErrorCode code = request.loader->step();
    if (code == KtUIPackage::kMoreToLoad) continue;
    finishScreenRequest(request);
    // request refers to a slot in the queue, so it is copied before that slot is removed.
    const ScreenRequest done = request;
    m_screenRequests.remove(0);
    counted = false;
    ktPoolDelete(m_pool, done.loader);
    // The delegate may queue more: it runs after the queue is consistent again.
    if (!done.done.isEmpty()) done.done(code);
  }
}

// Runs like the screen queue and is given the same start time, so both share one budget per frame.
void KtUISystem::processElementRequests(uint64_t startTicks) {
  bool counted = false;
  while (!m_elementLoaders.isEmpty() && budgetLeft(startTicks)) {
    ElementRequest& request = m_elementLoaders[0];
    if (!counted) ++request.frames;
    counted = true;
    const KtErrorCode code = request.loader->step();
    if (code == KtUIPackage::kMoreToLoad) continue;
    const ElementRequest done = request;
    m_elementLoaders.remove(0);
    counted = false;
    KtLog::outputArgs("UI", "UI: element package loaded in %u frames (budget %.1f ms), code %d\n", done.frames,
                      double(m_budget), code);
    // Completed after leaving the queue but before the loader is deleted, because finish() takes
    // the root out of the loader.
    completeElementPackage(done.asset, *done.loader, code);
    ktPoolDelete(m_pool, done.loader);
  }
}

// Runs signals, stages, animations and then loading, in that order. An inactive application only
// stops the stages; the rest goes on.
void KtUISystem::update(double frameTime, bool) {
  m_lastFrameTime = frameTime;
  // Signals wait for the update: emitted since the last one, they are delivered here in order.
  if (m_router != nullptr) m_router->dispatch();
  if (!m_applicationInactive) {
    const KtUIFrameRecord frame{float(frameTime), nullptr, 1};
    for (uint32_t i = 0; i < m_stages.count(); ++i) m_stages[i]->update(frame);
  }
  m_animations.update(float(frameTime));
  ++m_frames;
  // The clock starts here, so time spent on signals, stages and animations does not count against
  // the loading budget.
  const uint64_t start = KtTimer::now();
  processScreenRequests(start);
  // Element packages wait while screen packages still do.
  if (m_screenRequests.isEmpty()) processElementRequests(start);
}

void KtUISystem::render(double) {
  // Taken before m_rendering is read, so the flag is tested and the trees are drawn under one
  // lock.
  std::lock_guard<std::recursive_mutex> lock(m_renderLock);
  if (!m_rendering) return;
  // Counts only the calls that draw; m_frames counts every update.
  ++m_rendered;
  drawLoadedPackages();
}

void KtUISystem::drawLoadedPackages() {
  // Detected before the loop, so every package in this pass is drawn against the same record.
  KtUIResolution::detect();
  const KtMatrix4 identity;
  for (KtUIElementPackage* asset : m_loadedElements) {
    KtUIElementBase* root = asset->root;
    if (root == nullptr) continue;
    // Bounds are brought up to date before the draw, and only for trees marked as changed. The
    // root has no parent, so the identity matrix stands in for one.
    if (root->isBoundsDirty()) {
      KtBox box;
      (void)root->computeBounds(identity, box, 0);
    }
    KtUIDrawContext context;
    context.parentMatrix = &identity;
    context.resolution = &KtUIResolution::record();
    // With geometry switched off the trees are still walked, but there is no sink to receive
    // anything.
    context.sink = m_drawsGeometry ? m_geometrySink : nullptr;
    root->draw(context);
  }
}

namespace {
// Parents before children, as activation resolves them.
void resolveAssets(KtUIElementBase* element, void*) { element->resolveAssets(); }
void captureBounds(KtUIElementBase* element, void*) { element->onBoundsCaptured(); }
} // namespace

// Prepares each loaded package once and then switches rendering on. A later call handles only the
// packages listed since the last one.
int KtUISystem::prepareRender() {
  uint32_t prepared = 0;
  const KtMatrix4 identity;
  for (KtUIElementPackage* asset : m_loadedElements) {
    if (asset->prepared) continue;
    // Set even for a package without a root, so a failed one is not looked at again.
    asset->prepared = true;
    ++prepared;
    if (asset->root == nullptr) continue;
    // The order matters: assets are resolved first, bounds are computed next, and only then is
    // each element told that its bounds were captured.
    asset->root->forEachElement(resolveAssets, nullptr);
    KtBox box;
    (void)asset->root->computeBounds(identity, box, 1);
    asset->root->forEachElement(captureBounds, nullptr);
  }
  KtLog::outputArgs("UI", "UI: %u element packages prepared for rendering\n", prepared);
  // Switched on after the loop, so the packages listed by then are prepared before render() may
  // draw them.
  setRendering(true);
  return 1;
}

// A system without a console reports it as closed.
bool KtUISystem::isConsoleOpen() const { return m_console != nullptr && m_console->isOpen(); }
