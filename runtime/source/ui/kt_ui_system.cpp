// The UI framework's central object as its host modules see it.
#include "ui/kt_ui_system.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstring>

bool KtUISystem::allowFading = true;

KtUISystem::KtUISystem(KtIUIServices* services, KtIAllocPool* uiPool, KtIAllocPool* rendererPool)
    : m_services(services), m_pool(uiPool), m_rendererPool(rendererPool), m_packages(uiPool),
      m_pendingLayouts(uiPool), m_animDatabases(uiPool), m_cameras(uiPool), m_nodeFactories(uiPool),
      m_handlers(uiPool), m_rootFactory(services, kRootNodeType, kRootCapacity) {}

KtUISystem::~KtUISystem() {
  shutdown();
  logPoolStatistics();
  destroyFactories();
}

KtErrorCode KtUISystem::initialise(KtModule*, KtModule*) {
  constexpr uint32_t kMax = KtVector<int>::kUnbounded;
  KtErrorCode code = m_packages.setCapacity(8, kMax);
  if (code == 0) code = m_pendingLayouts.setCapacity(8, kMax);
  if (code == 0) code = m_animDatabases.setCapacity(4, kMax);
  if (code == 0) code = m_cameras.setCapacity(4, kMax);
  if (code == 0) code = m_nodeFactories.setCapacity(8, kMax);
  if (code == 0) code = m_handlers.setCapacity(8, kMax);
  KT_FAIL_IF(code != 0, KtErr::kNoMemory, "UI: no room for the UI system's lists");
  m_initialised = true;
  return 0;
}

void KtUISystem::shutdown() {
  setRendering(false);
  m_packages.clear();
  m_pendingLayouts.clear();
  m_animDatabases.clear();
  m_handlers.clear();
  m_initialised = false;
}

void KtUISystem::update(double, bool) {
  ++m_frames;
  if (m_holdLoads) return;
  // Completion callbacks may load more: walk by index and re-read the count.
  for (uint32_t i = 0; i < m_packages.count(); ++i) {
    if (!m_packages[i].pending) continue;
    m_packages[i].pending = false;
    const LoadedCallback done = m_packages[i].done;
    if (!done.isEmpty()) done(0);
  }
  while (!m_pendingLayouts.isEmpty()) {
    const PendingLayout layout = m_pendingLayouts[0];
    m_pendingLayouts.remove(0);
    KtUINode* root = m_rootFactory.create();
    if (root == nullptr) (void)KT_FAIL(KtErr::kNoMemory, "UI: no room for a layout's root");
    layout.holder->onLayoutBuilt(root);
  }
}

void KtUISystem::render(double) {
  std::lock_guard<std::mutex> lock(m_renderLock);
  if (m_rendering) ++m_rendered;
}

void KtUISystem::onExit() { setRendering(false); }

void KtUISystem::startRendering() {
  if (!m_scenesPrepared) {
    m_scenesPrepared = true;
    KtLog::outputArgs("UI", "UI: %u packages prepared for rendering\n", m_packages.count());
  }
  setRendering(true);
}

bool KtUISystem::isRendering() const {
  std::lock_guard<std::mutex> lock(m_renderLock);
  return m_rendering;
}

void KtUISystem::setRendering(bool on) {
  std::lock_guard<std::mutex> lock(m_renderLock);
  m_rendering = on;
}

KtErrorCode KtUISystem::setCamera(const char* name, const float rect[4], float fieldOfView, float aspect,
                                  float nearClip, float farClip, const KtVector4& view0, const KtVector4& view1) {
  KtUICamera* camera = nullptr;
  for (KtUICamera& c : m_cameras)
    if (std::strncmp(c.name, name, sizeof(c.name)) == 0) camera = &c;
  if (camera == nullptr) {
    KtUICamera fresh;
    (void)KtString::copyBounded(fresh.name, name, sizeof(fresh.name));
    KT_FAIL_IF(m_cameras.append(fresh) != 0, KtErr::kNoMemory, "UI: no room for camera %s", name);
    camera = &m_cameras[m_cameras.count() - 1];
  }
  std::memcpy(camera->rect, rect, sizeof(camera->rect));
  camera->fieldOfView = fieldOfView;
  camera->aspect = aspect;
  camera->nearClip = nearClip;
  camera->farClip = farClip;
  camera->view[0] = view0;
  camera->view[1] = view1;
  return 0;
}

const KtUICamera* KtUISystem::findCamera(const char* name) const {
  for (const KtUICamera& c : m_cameras)
    if (std::strncmp(c.name, name, sizeof(c.name)) == 0) return &c;
  return nullptr;
}

KtErrorCode KtUISystem::registerComponentPool(KtUINodeFactory* factory) {
  KT_FAIL_IF(factory == nullptr || factory->getTypeCode() == 0, KtErr::kInvalid, "UI: a node factory without a code");
  const uint32_t code = factory->getTypeCode();
  KT_FAIL_IF(hasComponentPool(code), KtErr::kAlreadyStarted, "UI: a node factory is already registered under %.4s",
             reinterpret_cast<const char*>(&code));
  KT_FAIL_IF(m_nodeFactories.append(factory) != 0, KtErr::kNoMemory, "UI: no room for a node factory");
  return 0;
}

bool KtUISystem::hasComponentPool(uint32_t code) const {
  if (code == kRootNodeType) return true;
  for (const KtUINodeFactory* f : m_nodeFactories)
    if (f->getTypeCode() == code) return true;
  return false;
}

namespace {
void logFactoryLine(KtUINodeFactory& factory) {
  const uint32_t code = factory.getTypeCode();
  const KtFixedBlockPool* pool = factory.getBlockPool();
  KtLog::outputArgs("UI", "UI pool %.4s: %u bytes an object, %u/%u blocks used, %d live\n",
                    reinterpret_cast<const char*>(&code), factory.getObjectSize(), pool ? pool->usedSlots() : 0u,
                    pool ? pool->slotCapacity() : 0u, int(factory.getLiveCount()));
}
} // namespace

void KtUISystem::logPoolStatistics() {
  logFactoryLine(m_rootFactory);
  for (KtUINodeFactory* f : m_nodeFactories) logFactoryLine(*f);
}

void KtUISystem::destroyFactories() {
  // Built in UI pool memory by their owners: the destructor, then the block back to the pool.
  for (KtUINodeFactory* f : m_nodeFactories) {
    void* block = dynamic_cast<void*>(f);
    f->~KtUINodeFactory();
    ktPoolFree(m_pool, block);
  }
  m_nodeFactories.clear();
}

KtErrorCode KtUISystem::loadPackage(KtValuePackage* package, uint32_t* outHandle, const LoadedCallback& done) {
  const Package entry{m_nextHandle, package, done, true};
  KT_FAIL_IF(m_packages.append(entry) != 0, KtErr::kNoMemory, "UI: no room for a package");
  ++m_nextHandle;
  if (outHandle != nullptr) *outHandle = entry.handle;
  return 0;
}

void KtUISystem::unloadPackage(uint32_t handle) {
  for (uint32_t i = 0; i < m_packages.count(); ++i)
    if (m_packages[i].handle == handle) {
      m_packages.remove(i);
      return;
    }
}

uint32_t KtUISystem::getPendingPackageCount() const {
  uint32_t n = 0;
  for (const Package& p : m_packages) n += p.pending ? 1 : 0;
  return n;
}

KtErrorCode KtUISystem::loadLayout(KtIUILayoutHolder* holder, KtValuePackage*, uint32_t* outHandle) {
  KT_FAIL_IF(holder == nullptr, KtErr::kInvalid, "UI: a layout without an asset");
  const PendingLayout entry{holder, m_nextHandle};
  KT_FAIL_IF(m_pendingLayouts.append(entry) != 0, KtErr::kNoMemory, "UI: no room for a layout");
  ++m_nextHandle;
  if (outHandle != nullptr) *outHandle = entry.handle;
  return 0;
}

KtErrorCode KtUISystem::cancelLayout(KtIUILayoutHolder* holder) {
  for (uint32_t i = 0; i < m_pendingLayouts.count(); ++i)
    if (m_pendingLayouts[i].holder == holder) {
      m_pendingLayouts.remove(i);
      return 0;
    }
  return KtError::setLast(KtErr::kNotFound);
}

KtErrorCode KtUISystem::loadAnimDatabase(KtValuePackage* package, uint32_t* outHandle) {
  const AnimDatabase entry{m_nextHandle, package};
  KT_FAIL_IF(m_animDatabases.append(entry) != 0, KtErr::kNoMemory, "UI: no room for an animation database");
  ++m_nextHandle;
  if (outHandle != nullptr) *outHandle = entry.handle;
  return 0;
}

void KtUISystem::unloadAnimDatabase(uint32_t handle) {
  for (uint32_t i = 0; i < m_animDatabases.count(); ++i)
    if (m_animDatabases[i].handle == handle) {
      m_animDatabases.remove(i);
      return;
    }
}

KtErrorCode KtUISystem::addEventHandler(const char* event, const EventHandler& handler) {
  KT_FAIL_IF(event == nullptr || std::strlen(event) > kMaxEventName, KtErr::kInvalid, "UI: event name too long");
  Handler entry{};
  (void)KtString::copyBounded(entry.event, event, sizeof(entry.event));
  entry.handler = handler;
  entry.live = true;
  KT_FAIL_IF(m_handlers.append(entry) != 0, KtErr::kNoMemory, "UI: no room for a handler of %s", event);
  return 0;
}

KtErrorCode KtUISystem::removeEventHandler(const char* event, const EventHandler& handler) {
  bool known = false;
  for (uint32_t i = 0; i < m_handlers.count(); ++i) {
    if (std::strcmp(m_handlers[i].event, event) != 0) continue;
    known = true;
    if (m_handlers[i].live && m_handlers[i].handler == handler) {
      m_handlers[i].live = false;  // the name stays known
      return 0;
    }
  }
  return KtError::setLast(known ? KtErr::kNotFound : KtErr::kFailed);
}

uint32_t KtUISystem::sendEvent(const char* event) {
  uint32_t called = 0;
  for (uint32_t i = 0; i < m_handlers.count(); ++i)
    if (m_handlers[i].live && std::strcmp(m_handlers[i].event, event) == 0) {
      m_handlers[i].handler();
      ++called;
    }
  return called;
}

KtUINodeFactory* KtUISystem::findNodeFactory(uint32_t nodeType) {
  if (nodeType == kRootNodeType) return &m_rootFactory;
  for (KtUINodeFactory* f : m_nodeFactories)
    if (f->getTypeCode() == nodeType) return f;
  return nullptr;
}
