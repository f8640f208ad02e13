// Writing a call's arguments and reading its results, one named value at a time.
#include "online/kt_vyrnet_call_payload.h"

#include "base/core/kt_log.h"
#include "kt_vyrnet_wire.h"
#include "online/kt_vyrnet_rpc_handle.h"
#include "online/kt_vyrnet_serialiser_handle.h"
#include "online/kt_vyrnet_value.h"
#include "online/kt_vyrnet_value_dict.h"

namespace {
// The smallest entry: a name's length byte and a type id.
constexpr uint64_t kMinResultBytes = 5;
constexpr uint32_t kMaxResults = 64;
} // namespace

KtErrorCode KtVyrnetCallPayload::writeArguments(const KtVyrnetRpcHandle& call, KtStream& stream) {
  using H = KtVyrnetSerialiserHandle;
  const KtVyrnetRpcHandle::Map& arguments = call.getArguments();
  if (KtErrorCode code = H::writeU32(kByteOrder, stream, kByteOrder)) return code;
  if (KtErrorCode code = H::writeDictType(stream)) return code;
  if (KtErrorCode code = H::writeU32(kByteOrder, stream, arguments.count())) return code;
  for (const KtVyrnetRpcHandle::Entry& entry : arguments) {
    if (KtErrorCode code = H::writeShortName(stream, entry.name)) return code;
    if (KtErrorCode code = entry.handle->handle().process(nullptr, stream, kByteOrder)) return code;
  }
  return 0;
}

KtErrorCode KtVyrnetCallPayload::readResults(const KtVyrnetRpcHandle& call, KtStream& stream, KtIAllocPool* scratch) {
  using H = KtVyrnetSerialiserHandle;
  uint32_t word = 0;
  if (KtErrorCode code = KtVyrnetWire::read(stream, &word, 4)) return code;
  KT_FAIL_IF(word != 1 && KtVyrnetWire::swapped(word) != 1, KtErr::kIoError, "online answer with byte order %08x",
             word);
  const uint32_t byteOrder = word == 1 ? 1 : 0;
  uint32_t type = 0;
  if (KtErrorCode code = H::readTypeId(type, stream)) return code;
  KT_FAIL_IF(type != KtVyrnetKind::Dict::kId, KtErr::kIoError, "online answer of kind %08x, not a valdict", type);
  uint32_t count = 0;
  if (KtErrorCode code = H::readU32(byteOrder, stream, count)) return code;
  KT_FAIL_IF(count > kMaxResults || count * kMinResultBytes > KtVyrnetWire::bytesLeft(stream), KtErr::kIoError,
             "online answer of %u results in %llu bytes", count,
             static_cast<unsigned long long>(KtVyrnetWire::bytesLeft(stream)));
  KtShortName seen[kMaxResults];
  uint32_t matched = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (KtErrorCode code = H::readShortName(stream, seen[i])) return code;
    for (uint32_t j = 0; j < i; ++j) {
      KT_FAIL_IF(seen[j] == seen[i], KtErr::kIoError, "online answer names %s twice", seen[i].text);
    }
    if (KtVyrnetSharedHandle* handle = call.findResult(seen[i])) {
      if (KtErrorCode code = handle->handle().process(nullptr, stream, byteOrder)) return code;
      ++matched;
      continue;
    }
    KtVyrnetValue* dropped = nullptr;
    if (KtErrorCode code = H::readValue(byteOrder, stream, scratch, dropped)) return code;
    ktVyrnetFree(scratch, dropped);
  }
  KT_FAIL_IF(KtVyrnetWire::bytesLeft(stream) != 0 && stream.isSeekable(), KtErr::kIoError,
             "online answer with bytes after its results");
  KT_FAIL_IF(matched != call.getResults().count(), KtErr::kBadNumber, "online answer holds %u of %u results", matched,
             call.getResults().count());
  return 0;
}
