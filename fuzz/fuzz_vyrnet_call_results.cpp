// An online call's answer read from arbitrary bytes into result handles of several kinds, with
// the result-code header's text taken from the same bytes.
#include "online/kt_vyrnet_call_payload.h"

#include "base/core/kt_dynamic_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "online/kt_net_http_headers.h"
#include "online/kt_vyrnet_field_handle.h"
#include "online/kt_vyrnet_rpc_handle.h"
#include "online/kt_vyrnet_value_kinds.h"

#include <cstddef>
#include <cstdint>

// Registers four typed result handles on one call object and lets the payload reader fill them
// from the input. Before that, the two header checks run on the front of the same bytes, and their
// outcome does not stop the payload read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  int32_t code = 0;
  (void)KtVyrnetResultCodeHttpHeader::parse(reinterpret_cast<const char*>(data), size < 12 ? size : 12, code);
  (void)KtVyrnetSessionIdHttpHeader::isValid(reinterpret_cast<const char*>(data), size < 70 ? size : 70);
  // These targets are declared before the call, so they are destroyed after it and the handles'
  // pointers stay valid throughout.
  int32_t setting = 0;
  int64_t raceId = 0;
  uint8_t linked = 0;
  KtDynamicString text(pool);
  KtVyrnetRpcHandle call(pool);
  KtVyrnetSharedHandle* handles[] = {
      KtVyrnetSharedHandle::make<KtVyrnetFieldHandle<KtVyrnetKind::Int32>>(pool, 1u, &setting),
      KtVyrnetSharedHandle::make<KtVyrnetFieldHandle<KtVyrnetKind::Int64>>(pool, 1u, &raceId),
      KtVyrnetSharedHandle::make<KtVyrnetFieldHandle<KtVyrnetKind::Bool>>(pool, 1u, &linked),
      KtVyrnetSharedHandle::make<KtVyrnetFieldHandle<KtVyrnetKind::DString>>(pool, 1u, &text),
  };
  // Paired with handles by index: names[1], RaceID, goes with the Int64 handle over raceId.
  const char* names[] = {"TestSetting1", "RaceID", "IsLinked", "Url"};
  for (int i = 0; i < 4; ++i) {
    (void)call.addResult(KtShortName(names[i]), handles[i]);
    // Gives up the reference held here once the call has been offered the handle; handles[i] must
    // not be used afterwards.
    handles[i]->release();
  }
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  (void)KtVyrnetCallPayload::readResults(call, stream, pool);
  return 0;
}
