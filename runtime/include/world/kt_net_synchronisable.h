// Implemented by components whose state follows the network synchronisation of world
// objects, as a sub-object given out by getInterface for KtINetSynchronisable::s_typeInfo.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"

struct KtBitStream;

class KtINetSynchronisable {
public:
  static KtObjectTypeInfo s_typeInfo;
  virtual ~KtINetSynchronisable() = default;
  [[nodiscard]] virtual KtErrorCode serialise(KtBitStream& writer) = 0;
  // Outside data from a peer: a record that does not read changes nothing.
  [[nodiscard]] virtual KtErrorCode deserialise(KtBitStream& reader) = 0;
  virtual int32_t reserved() { return 0; }
  // Whether the state differs from what was last written.
  virtual bool hasChanged() = 0;
};
