// The online payload format's primitives on a stream (type ids, u32 numbers in a byte order,
// short names, typed values), and the base of the objects that put one named argument into a
// request payload or take one named result out of a response.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"
#include "base/value/kt_short_name.h"

#include <cstdint>

class KtIAllocPool;
class KtStream;
class KtVyrnetValue;

// Byte order 1: numbers travel as the device stores them (little-endian); any other word
// byte-reverses each number. Type ids, name lengths and text bytes never change order.
class KtVyrnetSerialiserHandle {
  KT_DECLARE_ROOT_TYPE()

public:
  enum Direction : uint32_t { kArgument = 0, kResult = 1 };
  // Each read of a short name, and of a "dstring" body, waits at most this long.
  static constexpr uint32_t kReadWaitMs = 40000;

  explicit KtVyrnetSerialiserHandle(uint32_t direction) : m_direction(direction) {}
  virtual ~KtVyrnetSerialiserHandle() = default;

  [[nodiscard]] virtual KtErrorCode process(void* context, KtStream& stream, uint32_t byteOrder) {
    return serialise(context, stream, byteOrder);
  }
  // Writes the bound field (kArgument) or reads it (kResult).
  [[nodiscard]] virtual KtErrorCode serialise(void* context, KtStream& stream, uint32_t byteOrder) = 0;
  uint32_t getDirection() const { return m_direction; }

  // Every operation below returns the stream's error unchanged; 36 is waited out.
  [[nodiscard]] static KtErrorCode writeTypeId(uint32_t id, KtStream& stream);
  [[nodiscard]] static KtErrorCode readTypeId(uint32_t& id, KtStream& stream);
  [[nodiscard]] static KtErrorCode writeDictType(KtStream& stream);
  [[nodiscard]] static KtErrorCode writeU32(uint32_t byteOrder, KtStream& stream, uint32_t value);
  [[nodiscard]] static KtErrorCode readU32(uint32_t byteOrder, KtStream& stream, uint32_t& value);
  [[nodiscard]] static KtErrorCode writeShortName(KtStream& stream, const KtShortName& name);
  // 5 for a length above 15, before any name byte is read; the name is zero-padded.
  [[nodiscard]] static KtErrorCode readShortName(KtStream& stream, KtShortName& name);
  [[nodiscard]] static KtErrorCode writeValue(uint32_t byteOrder, KtStream& stream, const KtVyrnetValue& value);
  // A new value the caller owns (from allocator): 5 for an id no kind has, 12 when it cannot be
  // made. A value whose body fails is freed and never handed out.
  [[nodiscard]] static KtErrorCode readValue(uint32_t byteOrder, KtStream& stream, KtIAllocPool* allocator,
                                             KtVyrnetValue*& value);

protected:
  // serialise's body for a field of a declared kind, bound as a value: writes it as a typed
  // value, or reads a typed value into it (45 when the payload holds another kind).
  [[nodiscard]] KtErrorCode serialiseBound(KtVyrnetValue& bound, KtStream& stream, uint32_t byteOrder) const;

private:
  uint32_t m_direction;
};
