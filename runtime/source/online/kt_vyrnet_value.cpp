// The list of online value kinds and what every kind shares.
#include "online/kt_vyrnet_value.h"

#include "kt_vyrnet_wire.h"
#include "online/kt_blob.h"
#include "online/kt_vyrnet_utc_timestamp.h"
#include "online/kt_vyrnet_value_dict.h"
#include "online/kt_vyrnet_value_kinds.h"
#include "online/kt_vyrnet_value_vector.h"

#include "base/core/kt_string.h"

#include <atomic>

namespace {
KtVyrnetValueType* g_head = nullptr;

// Payload readers look a kind up for every value: a direct-mapped cache of the list's answers
// (relaxed atomics: descriptors never change once linked, and one that goes clears its slots).
constexpr uint32_t kCacheSlots = 64;
std::atomic<const KtVyrnetValueType*> g_cache[kCacheSlots];
uint32_t cacheSlot(uint32_t id) { return (id * 0x9E3779B1u) >> 26; }

// A program that reads values by id must link every kind, also those no code of it names:
// referring to each kind's descriptor here pulls their registrations in with findById.
using TypeGetter = const KtVyrnetValueType& (*)();
[[maybe_unused]] const TypeGetter kEveryKind[] = {
    &KtVyrnetKind::Int32::type, &KtVyrnetKind::Timestamp::type, &KtVyrnetKind::Dict::type,
    &KtVyrnetKind::Vector::type, &KtVyrnetKind::Blob::type,
};
} // namespace

thread_local uint32_t KtVyrnetWire::NestingGuard::s_depth = 0;

KtVyrnetValueType::KtVyrnetValueType(const char* name) : KtVyrnetValueType(name, 0) {}

KtVyrnetValueType::KtVyrnetValueType(const char* name, uint32_t id) : m_id(id), m_next(g_head) {
  KtString::copyBounded(m_name.text, name, sizeof(m_name.text));
  g_head = this;
}

KtVyrnetValueType::~KtVyrnetValueType() {
  for (auto& slot : g_cache) {
    const KtVyrnetValueType* expected = this;
    slot.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed);
  }
  for (KtVyrnetValueType** at = &g_head; *at != nullptr; at = &(*at)->m_next) {
    if (*at == this) {
      *at = m_next;
      break;
    }
  }
}

KtErrorCode KtVyrnetValueType::toText(const KtVyrnetValue&, char*, uint32_t) const {
  return KtError::setLast(KtErr::kOperationUnavailable);
}

KtErrorCode KtVyrnetValueType::fromText(KtVyrnetValue&, const char*) const {
  return KtError::setLast(KtErr::kOperationUnavailable);
}

const KtVyrnetValueType* KtVyrnetValueType::findById(uint32_t id) {
  std::atomic<const KtVyrnetValueType*>& slot = g_cache[cacheSlot(id)];
  const KtVyrnetValueType* cached = slot.load(std::memory_order_relaxed);
  if (cached != nullptr && cached->m_id == id && id != 0) return cached;
  for (const KtVyrnetValueType* type = g_head; type != nullptr; type = type->m_next) {
    if ((type->m_id != 0 ? type->m_id : type->getTypeId()) == id) {
      slot.store(type, std::memory_order_relaxed);
      return type;
    }
  }
  return nullptr;
}
