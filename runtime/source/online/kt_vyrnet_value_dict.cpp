// The dictionary of named online values and its "valdict" body.
#include "online/kt_vyrnet_value_dict.h"

#include "kt_vyrnet_wire.h"
#include "online/kt_vyrnet_serialiser_handle.h"

#include <new>

namespace {
KtVyrnetKindType<KtVyrnetKind::Dict> s_dict("valdict");
// The least an entry takes on the wire: a name's length byte, a type id and a one-byte body.
constexpr uint64_t kMinEntryBytes = 6;
} // namespace

KtVyrnetValueDict::KtVyrnetValueDict(KtIAllocPool* allocator) : m_allocator(allocator), m_map(allocator) {}

KtVyrnetValueDict::~KtVyrnetValueDict() {
  for (auto& pair : m_map) ktVyrnetFree(m_allocator, pair.value);
}

KtErrorCode KtVyrnetValueDict::insert(const KtShortName& name, KtVyrnetValue* value) {
  return m_map.insert(name, value);
}

KtVyrnetValue* KtVyrnetValueDict::find(const KtShortName& name) const {
  KtVyrnetValue** value = m_map.find(name);
  return value != nullptr ? *value : nullptr;
}

void KtVyrnetValueDict::clear() {
  for (auto& pair : m_map) ktVyrnetFree(m_allocator, pair.value);
  // A fresh map: the bucket table and the node blocks go back to their initial size.
  m_map.~Map();
  new (&m_map) Map(m_allocator);
}

KtErrorCode KtVyrnetValueDict::assign(const KtVyrnetValueDict& other) {
  if (&other == this) return 0;
  clear();
  auto& nodes = m_map.nodes();
  if (nodes.capacity() < other.count() && nodes.setCapacity(other.count(), nodes.maxCapacity()) != 0) {
    return KtError::setLast(KtErr::kNoMemory);
  }
  for (auto& pair : other) {
    KtVyrnetValue* copy = pair.value != nullptr ? pair.value->clone(m_allocator) : nullptr;
    if (copy == nullptr) return KtError::setLast(KtErr::kNoMemory);
    if (KtErrorCode code = insert(pair.key, copy)) {
      ktVyrnetFree(m_allocator, copy);
      return code;
    }
  }
  return 0;
}

KtErrorCode KtVyrnetValueDict::writeBinary(const KtVyrnetValue& value, KtStream& stream, uint32_t byteOrder) {
  if (value.getTypeId() != KtVyrnetKind::Dict::kId) return KtError::setLast(KtErr::kFailed);
  return KtVyrnetKind::Dict::write(*static_cast<const KtVyrnetValueDict*>(value.getConstData()), stream, byteOrder);
}

KtErrorCode KtVyrnetValueDict::readBinary(KtVyrnetValueDict& dict, KtStream& stream, uint32_t byteOrder) {
  KtVyrnetWire::NestingGuard level;
  KT_FAIL_IF(!level.ok(), KtErr::kIoError, "online payload nests deeper than %u", KtVyrnetWire::kMaxNesting);
  uint32_t count = 0;
  if (KtErrorCode code = KtVyrnetSerialiserHandle::readU32(byteOrder, stream, count)) return code;
  KT_FAIL_IF(count * kMinEntryBytes > KtVyrnetWire::bytesLeft(stream), KtErr::kIoError,
             "online valdict of %u entries is longer than its payload", count);
  // Nodes for every entry at once (the count is bounded by the bytes above); the map would
  // otherwise grow its node blocks many times over.
  auto& nodes = dict.m_map.nodes();
  uint64_t wanted = uint64_t(dict.count()) + count;
  if (wanted > nodes.capacity() && wanted <= dict.m_map.maxCount() &&
      nodes.setCapacity(static_cast<uint32_t>(wanted), nodes.maxCapacity()) != 0) {
    return KtError::setLast(KtErr::kNoMemory);
  }
  for (uint32_t i = 0; i < count; ++i) {
    KtShortName name;
    if (KtErrorCode code = KtVyrnetSerialiserHandle::readShortName(stream, name)) return code;
    KtVyrnetValue* value = nullptr;
    if (KtErrorCode code = KtVyrnetSerialiserHandle::readValue(byteOrder, stream, dict.m_allocator, value)) return code;
    if (KtErrorCode code = dict.insert(name, value)) {
      ktVyrnetFree(dict.m_allocator, value);
      return KT_FAIL(code, "online valdict entry \"%.16s\" refused", name.text);
    }
  }
  return 0;
}

const KtVyrnetValueType& KtVyrnetKind::Dict::type() { return s_dict; }

KtErrorCode KtVyrnetKind::Dict::write(const Payload& dict, KtStream& stream, uint32_t byteOrder) {
  if (KtErrorCode code = KtVyrnetSerialiserHandle::writeU32(byteOrder, stream, dict.count())) return code;
  for (auto& pair : dict) {
    if (KtErrorCode code = KtVyrnetSerialiserHandle::writeShortName(stream, pair.key)) return code;
    if (KtErrorCode code = KtVyrnetSerialiserHandle::writeValue(byteOrder, stream, *pair.value)) return code;
  }
  return 0;
}
