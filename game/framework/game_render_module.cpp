// GameRenderModule: resolution, the callback list and the per-frame pass.
#include "game_render_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_module_system.h"
#include "kt_engine_module_stand_ins.h"

#include <atomic>

// Keeps a list of per-frame callbacks and calls them with the frame's game delta, alongside
// pointers to three engine modules found by name. Modules are resolved first, because initialise
// gets its pool through the application module and then creates the list in it. From then until
// shutdown the list pointer is set; outside that span adding and removing answer 0. One mutex
// guards changes to the list, and the process-wide instance pointer follows construction and
// destruction.
KT_DEFINE_TYPE(GameRenderModule, "GameRenderModule", &KtModule::s_typeInfo);

namespace {
std::atomic<GameRenderModule*> g_renderInstance{nullptr};

template <class T>
[[nodiscard]] KtErrorCode resolve(KtModuleSystem* system, const char* name, T*& out) {
  // The type is checked before the cast, so a module registered under the right name but of
  // another class leaves out null and fails here.
  KtModule* found = system->findModule(name);
  out = found != nullptr && KtObjectTypeInfo::isA(found->getType(), &T::s_typeInfo) ? static_cast<T*>(found) : nullptr;
  KT_FAIL_IF(out == nullptr, KtErr::kInvalid, "GameRenderModule: module \"%s\" is missing or of another class", name);
  return 0;
}
} // namespace

GameRenderModule::GameRenderModule() { g_renderInstance = this; }

GameRenderModule::~GameRenderModule() {
  (void)shutdown();
  // Clears the instance only if it is still this module; one constructed later keeps its place.
  // The exchange needs a local because it overwrites its first argument on a mismatch.
  GameRenderModule* self = this;
  g_renderInstance.compare_exchange_strong(self, nullptr);
}

GameRenderModule* GameRenderModule::getInstance() { return g_renderInstance; }

KtErrorCode GameRenderModule::resolveModules(KtModuleSystem* system) {
  if (KtErrorCode code = KtModule::resolveModules(system)) return code;
  if (KtErrorCode code = resolve(system, "Application", m_application)) return code;
  if (KtErrorCode code = resolve(system, "CoreRenderer", m_coreRenderer)) return code;
  return resolve(system, "RendererModule", m_renderer);
}

KtErrorCode GameRenderModule::initialise() {
  if (KtErrorCode code = KtModule::initialise()) return code;
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  m_heap = maps != nullptr ? maps->findPool("UPDATE", "UPDATE_TASK") : nullptr;
  KT_FAIL_IF(m_heap == nullptr, KtErr::kNoMemory, "GameRenderModule: no pool UPDATE_TASK in memory map UPDATE");
  m_frameCallbacks = ktPoolNew<KtVector<FrameCallback>>(m_heap, m_heap);
  KT_FAIL_IF(m_frameCallbacks == nullptr, KtErr::kNoMemory, "GameRenderModule: cannot make the callback list");
  return m_frameCallbacks->setCapacity(0, KtVector<FrameCallback>::kUnbounded);
}

KtErrorCode GameRenderModule::updateStep(const KtFrameTime& time) {
  if (m_frameCallbacks == nullptr) return 0;
  const float delta = static_cast<float>(time.gameDelta);
  // A copy per call, taken under the lock: a callback may change the list, the update thread may
  // add to it meanwhile, and the vector may move its storage. The call runs unlocked.
  for (uint32_t i = 0;; ++i) {
    FrameCallback callback;
    {
      // The lock ends with this block, so a callback may itself add or remove. With A, B, C
      // listed, if A removes itself at i = 0, then i = 1 finds C and B waits for the next frame.
      // One appended during the pass is still reached in it.
      KtMutexLock guard(m_callbacksMutex);
      if (i >= m_frameCallbacks->count()) break;
      callback = (*m_frameCallbacks)[i];
    }
    callback(delta);
  }
  return 0;
}

uint32_t GameRenderModule::getFrameCallbackCount() const {
  KtMutexLock guard(m_callbacksMutex);
  return m_frameCallbacks != nullptr ? m_frameCallbacks->count() : 0;
}

KtErrorCode GameRenderModule::shutdown() {
  (void)KtModule::shutdown();
  KtMutexLock guard(m_callbacksMutex);
  ktPoolDelete(m_heap, m_frameCallbacks);
  // Null marks the list as gone for the add, remove and count calls that take the lock afterwards.
  m_frameCallbacks = nullptr;
  return 0;
}

int32_t GameRenderModule::addFrameCallback(const FrameCallback& callback) {
  KtMutexLock guard(m_callbacksMutex);
  if (m_frameCallbacks == nullptr) return 0;
  return m_frameCallbacks->append(callback) == 0 ? 1 : 0;
}

int32_t GameRenderModule::removeFrameCallback(const FrameCallback& callback) {
  KtMutexLock guard(m_callbacksMutex);
  if (m_frameCallbacks == nullptr) {
    (void)KtError::setLast(KtErr::kNotFound);
    return 0;
  }
  return KtDelegateList::remove(*m_frameCallbacks, callback) == 0 ? 1 : 0;
}
