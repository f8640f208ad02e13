// The bodies of a remote call on the wire: the request carries the byte-order word and the
// arguments as one "valdict"; the answer carries its byte-order word and the results the same way.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtStream;
class KtVyrnetRpcHandle;

namespace KtVyrnetCallPayload {
// Requests always travel in the device's order.
inline constexpr uint32_t kByteOrder = 1;

// The word, "vdic", the count, then each argument's name and its handle's typed value. The
// stream's error, or the first handle's, is returned unchanged.
[[nodiscard]] KtErrorCode writeArguments(const KtVyrnetRpcHandle& call, KtStream& stream);
// Hands each result of the answer to the handle of its name; an entry no handle asked for is read
// into scratch and dropped. 5 for a byte-order word that is neither 1 nor 1 reversed, a body that
// is not a "valdict", a count the bytes cannot hold, a name twice or bytes after the dictionary;
// 87 when a declared result is missing; a handle's failure (45 for a value of another kind) as it is.
[[nodiscard]] KtErrorCode readResults(const KtVyrnetRpcHandle& call, KtStream& stream, KtIAllocPool* scratch);
} // namespace KtVyrnetCallPayload
