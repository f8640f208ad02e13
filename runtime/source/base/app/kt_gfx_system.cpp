// The graphics system: owns the platform device made by the registered factory.
#include "base/app/kt_gfx_system.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <atomic>
#include <new>

namespace {
std::atomic<KtGfxSystem::DeviceFactory> g_deviceFactory{nullptr};
} // namespace

void KtGfxSystem::setDeviceFactory(DeviceFactory factory) { g_deviceFactory = factory; }

// Built here, not through ktPoolNew: construction and destruction are private to create and destroy.
KtGfxSystem* KtGfxSystem::create(KtIAllocPool* pool) {
  if (pool == nullptr) return nullptr;
  void* block = pool->allocateAligned(sizeof(KtGfxSystem), alignof(KtGfxSystem));
  return block == nullptr ? nullptr : new (block) KtGfxSystem(pool);
}

void KtGfxSystem::destroy(KtGfxSystem* system) {
  if (system == nullptr) return;
  KtIAllocPool* pool = system->m_pool;
  system->~KtGfxSystem();
  ktPoolFree(pool, system);
}

KtGfxSystem::~KtGfxSystem() { ktPoolDelete(m_pool, m_device); }

KtErrorCode KtGfxSystem::initialise(const KtGfxSettings& settings) {
  (void)settings;
  if (DeviceFactory factory = g_deviceFactory.load(); factory != nullptr && m_device == nullptr) {
    m_device = factory(m_pool);
  }
  return 0;
}

KtErrorCode KtGfxSystem::present() { return m_device != nullptr ? m_device->present() : 0; }
