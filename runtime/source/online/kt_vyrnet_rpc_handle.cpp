// A call's argument and result maps and the shared blocks that keep their handles alive.
#include "online/kt_vyrnet_rpc_handle.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "online/kt_vyrnet_serialiser_handle.h"

#include <cstring>

KT_DEFINE_TYPE(KtVyrnetRpcHandle, "VyrnetRpcHandle", &KtOtiNullClass);

void* KtVyrnetSharedHandle::allocate(KtIAllocPool* allocator, uint32_t size, uint32_t alignment) {
  return allocator != nullptr ? allocator->allocateAligned(size, alignment) : nullptr;
}

void KtVyrnetSharedHandle::release() {
  if (m_strong.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  m_destroy(m_object);
  m_size = 0;
  KtIAllocPool* allocator = m_allocator;
  this->~KtVyrnetSharedHandle();
  ktPoolFree(allocator, this);
}

KtVyrnetRpcHandle::KtVyrnetRpcHandle(KtIAllocPool* allocator)
    : m_arguments(allocator != nullptr ? allocator : &KtMemorySystem::getDefault()),
      m_results(allocator != nullptr ? allocator : &KtMemorySystem::getDefault()) {
  // No block yet: cannot fail.
  (void)m_arguments.setCapacity(0, Map::kUnbounded);
  (void)m_results.setCapacity(0, Map::kUnbounded);
}

bool KtVyrnetRpcHandle::nameBefore(const KtShortName& a, const KtShortName& b) {
  uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, a.text, 8);
  std::memcpy(&a1, a.text + 8, 8);
  std::memcpy(&b0, b.text, 8);
  std::memcpy(&b1, b.text + 8, 8);
  return a0 != b0 ? a0 < b0 : a1 < b1;
}

KtErrorCode KtVyrnetRpcHandle::add(Map& map, uint32_t direction, const KtShortName& name,
                                   KtVyrnetSharedHandle* handle) {
  if (handle == nullptr || name.text[0] == 0 || handle->handle().getDirection() != direction)
    return KtErr::kInvalid;
  uint32_t at = 0;
  while (at < map.count() && nameBefore(map[at].name, name)) ++at;
  if (at < map.count() && map[at].name == name) return KtErr::kAlreadyStarted;
  if (KtErrorCode code = map.insert(at, Entry{name, handle})) return code;
  handle->addRef();
  return 0;
}

KtErrorCode KtVyrnetRpcHandle::addArgument(const KtShortName& name, KtVyrnetSharedHandle* handle) {
  return add(m_arguments, KtVyrnetSerialiserHandle::kArgument, name, handle);
}

KtErrorCode KtVyrnetRpcHandle::addResult(const KtShortName& name, KtVyrnetSharedHandle* handle) {
  return add(m_results, KtVyrnetSerialiserHandle::kResult, name, handle);
}

KtVyrnetSharedHandle* KtVyrnetRpcHandle::findResult(const KtShortName& name) const {
  for (const Entry& entry : m_results) {
    if (entry.name == name) return entry.handle;
  }
  return nullptr;
}

void KtVyrnetRpcHandle::clearMaps() {
  for (Entry& entry : m_arguments) entry.handle->release();
  for (Entry& entry : m_results) entry.handle->release();
  m_arguments.clear();
  m_results.clear();
}
