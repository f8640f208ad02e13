// The value-kind registry, its built-in descriptors and their raw-stream and ordered binary forms.
#include "base/value/kt_value_type.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_binary_reader.h"
#include "base/io/kt_binary_writer.h"
#include "base/io/kt_stream.h"
#include "base/value/kt_value.h"
#include "kt_builtin_value_type.h"

#include <cstring>

namespace {
// Value kinds form one linked list here, and the built-in kinds move their payloads as raw bytes
// or component by component. A descriptor links itself in when it is constructed, and the two find
// functions walk the list from the head. The head has a constant initialiser, so it is null before
// any descriptor's constructor runs, whichever file that descriptor lives in. No lock guards the
// list, so kinds have to be constructed before other threads search it.
const KtValueType* g_firstValueType = nullptr;
} // namespace

// Clearing the whole buffer first gives a null source an empty name and removes the tail of a
// longer earlier name.
void KtShortName::set(const char* source) {
  std::memset(text, 0, sizeof(text));
  if (source != nullptr) KtString::copyBounded(text, source, sizeof(text));
}

// The old head must be saved in next before the body replaces it. After int8 and then uint8, the
// head is uint8 and its next is int8. The list stores the bare address, so a descriptor has to
// outlive every search.
KtValueType::KtValueType(const char* kindName) : name(kindName), next(g_firstValueType) { g_firstValueType = this; }

// These four defaults refuse the operation and record the error, so a kind supports a form only by
// overriding its method.
KtErrorCode KtValueType::write(const KtValue&, KtStream&) const { return KtError::setLast(KtErr::kNotSupported); }
KtErrorCode KtValueType::read(KtValue&, KtStream&) const { return KtError::setLast(KtErr::kNotSupported); }
KtErrorCode KtValueType::writeBinary(const KtValue&, KtBinaryWriter&) const {
  return KtError::setLast(KtErr::kNotSupported);
}
KtErrorCode KtValueType::readBinary(KtValue&, KtBinaryReader&) const { return KtError::setLast(KtErr::kNotSupported); }

const KtValueType* KtValueType::head() { return g_firstValueType; }

// The pool both allocates the value object and is passed on to it, so it has to outlive the value.
KtValue* KtValueType::createValue(KtIAllocPool* pool) const {
  return ktPoolNew<KtOwnedValue>(pool, *this, pool);
}

// The search runs from newest to oldest, so of two kinds with the same name the later one
// constructed is found. Null means no match.
const KtValueType* KtValueType::findByName(const KtShortName& kindName) {
  for (const KtValueType* t = g_firstValueType; t != nullptr; t = t->next)
    if (t->name == kindName) return t;
  return nullptr;
}

const KtValueType* KtValueType::findByCode(uint32_t code) {
  for (const KtValueType* t = g_firstValueType; t != nullptr; t = t->next)
    if (t->getTypeCode() == code) return t;
  return nullptr;
}

// Registration order fixes the list: the head is the last kind constructed.
namespace {
using B = KtBuiltinValueType;
// Objects in one file are constructed from top to bottom, but the order between files is not
// fixed. A lookup made by another file's static initialiser may therefore miss these kinds.
B g_int8("int8", B::kInt8, ktValueTypeCode("si08"), 1, 1);
B g_uint8("uint8", B::kUInt8, ktValueTypeCode("ui08"), 1, 1);
B g_int16("int16", B::kInt16, ktValueTypeCode("si16"), 2, 2);
B g_uint16("uint16", B::kUInt16, ktValueTypeCode("ui16"), 2, 2);
B g_int32("int32", B::kInt32, ktValueTypeCode("si32"), 4, 4);
B g_uint32("uint32", B::kUInt32, ktValueTypeCode("ui32"), 4, 4);
B g_int64("int64", B::kInt64, ktValueTypeCode("si64"), 8, 8);
B g_uint64("uint64", B::kUInt64, ktValueTypeCode("ui64"), 8, 8);
B g_bool("bool", B::kBool, ktValueTypeCode("bool"), 1, 1);
B g_float("float", B::kFloat, ktValueTypeCode("fp32"), 4, 4);
B g_double("double", B::kDouble, ktValueTypeCode("fp64"), 8, 8);
B g_rgba("rgba", B::kRgba, ktValueTypeCode("rgba"), 4, 4);
// The payload is 16 bytes although only three floats carry data. The raw form moves all 16, the
// ordered binary form only 12.
B g_vector3("vector3", B::kVector3, ktValueTypeCode("vec3"), 16, 16);
B g_vector4("vector4", B::kVector4, ktValueTypeCode("vec4"), 16, 16);
B g_matrix4("matrix4", B::kMatrix4, ktValueTypeCode("mat4"), 64, 16);
B g_quat("quat", B::kQuat, ktValueTypeCode("quat"), 16, 16);
B g_shortName("shortname", B::kShortName, ktValueTypeCode("shnm"), 16, 4);
B g_assetGuid("assetguid", B::kAssetGuid, ktValueTypeCode("auid"), 8, 4);
B g_worldObjectId("worldobjectid", B::kWorldObjectId, ktValueTypeCode("woid"), 16, 4);
KtStringValueType g_sstring("sstring", false, ktValueTypeCode("sstr"));
KtStringValueType g_dstring("dstring", true, ktValueTypeCode("dstr"));
} // namespace

// The index is widened before multiplying, so the byte offset is not cut to 32 bits. Element 3 of
// a vector3 array starts at byte 48. The index is not checked against the array length.
void KtBuiltinValueType::elementAccessor(KtValueVisitor& visitor, void* base, uint32_t index) const {
  KtValueRef element(*this, static_cast<unsigned char*>(base) + size_t(index) * m_size);
  visitor.visit(element);
}

void KtBuiltinValueType::copyOut(void* destination, const KtValue& source) const {
  std::memcpy(destination, source.getConstData(), m_size);
}

// Copying a payload onto itself is skipped because memcpy must not get overlapping ranges. Partly
// overlapping ranges remain forbidden to the caller.
void KtBuiltinValueType::copyPayload(void* destination, const void* source) const {
  if (destination != source) std::memcpy(destination, source, m_size);
}

void KtBuiltinValueType::initPayload(void* payload, KtIAllocPool*) const {
  // Only rgba (opaque white) has a defined start; zero for the others keeps reads defined.
  std::memset(payload, m_kind == kRgba ? 0xFF : 0, m_size);
}

// The bytes go out exactly as they lie in memory, in the machine's own byte order and with any
// padding.
KtErrorCode KtBuiltinValueType::write(const KtValue& value, KtStream& stream) const {
  return stream.write(value.getConstData(), m_size);
}

KtErrorCode KtBuiltinValueType::read(KtValue& value, KtStream& stream) const {
  // Reading into a local buffer leaves the value untouched on a failed or short read. 64 bytes is
  // the size of matrix4, the largest built-in, so a larger kind needs a larger buffer.
  unsigned char bytes[64];
  uint32_t count = 0;
  KtErrorCode err = stream.read(bytes, m_size, count);
  if (err != KtErr::kOk) return err;
  // A stream can report success with fewer bytes than asked: 10 of the 16 bytes of a quat end here
  // as kIoError.
  if (count < m_size) {
    KtLog::outputArgs("Value", "short read of a %s value: %u of %u bytes", name.text, count, m_size);
    return KtError::setLast(KtErr::kIoError);
  }
  value.set(bytes);
  return KtErr::kOk;
}

namespace {
// The last non-zero code of a group of component moves, else 0.
struct LastCode {
  KtErrorCode code = KtErr::kOk;
  void operator+=(KtErrorCode c) {
    if (c != KtErr::kOk) code = c;
  }
};

// Components go through memcpy: payloads may sit unaligned inside a package image.
[[nodiscard]] KtErrorCode writeValueFloats(KtBinaryWriter& w, const void* p, int n) {
  LastCode last;
  // A failure does not stop the loop; all n components are still attempted.
  for (int i = 0; i < n; ++i) {
    float v;
    std::memcpy(&v, static_cast<const unsigned char*>(p) + 4 * i, 4);
    last += w.writeFloat(v);
  }
  return last.code;
}

[[nodiscard]] KtErrorCode readValueFloats(KtBinaryReader& r, void* p, int n) {
  LastCode last;
  for (int i = 0; i < n; ++i) {
    float v = 0.0f;
    KtErrorCode c = r.readFloat(v);
    // A component that fails keeps its old bytes while the others are stored, so after an error
    // the payload can mix old and new.
    if (c == KtErr::kOk) std::memcpy(static_cast<unsigned char*>(p) + 4 * i, &v, 4);
    last += c;
  }
  return last.code;
}
} // namespace

KtErrorCode KtBuiltinValueType::writeBinary(const KtValue& value, KtBinaryWriter& w) const {
  const void* p = value.getConstData();
  uint8_t b8;
  uint16_t b16;
  uint32_t b32;
  uint64_t b64[2];
  switch (m_kind) {
    // Kinds are grouped by width alone, because only the bit pattern travels. An int16 of -2 goes
    // out as the unsigned value 0xFFFE.
    case kInt8: case kUInt8: case kBool:
      std::memcpy(&b8, p, 1);
      return w.writeUInt8(b8);
    case kInt16: case kUInt16:
      std::memcpy(&b16, p, 2);
      return w.writeUInt16(b16);
    // A float travels as its bits, so 1.0f is written as 0x3F800000 with no numeric conversion.
    case kInt32: case kUInt32: case kFloat: case kRgba:
      std::memcpy(&b32, p, 4);
      return w.writeUInt32(b32);
    case kInt64: case kUInt64: case kDouble: case kAssetGuid:
      std::memcpy(b64, p, 8);
      return w.writeUInt64(b64[0]);
    case kVector3: return writeValueFloats(w, p, 3);
    case kVector4: case kQuat: return writeValueFloats(w, p, 4);
    case kMatrix4: {
      KtErrorCode last = KtErr::kOk;
      for (int c = 0; c < 4; ++c) {
        KtErrorCode e = writeValueFloats(w, static_cast<const unsigned char*>(p) + 16 * c, 4);
        if (e != KtErr::kOk) last = e;
      }
      return last;
    }
    case kShortName: return w.writeShortName(p);
    // The id goes out as two separate 64-bit integers, lower address first. Both writes are
    // attempted, and the second one's error takes precedence.
    case kWorldObjectId: {
      std::memcpy(b64, p, 16);
      KtErrorCode first = w.writeUInt64(b64[0]);
      KtErrorCode second = w.writeUInt64(b64[1]);
      return second != KtErr::kOk ? second : first;
    }
  }
  // Every case returns, so this is reached only when m_kind matches none of them.
  return KtError::setLast(KtErr::kNotSupported);
}

KtErrorCode KtBuiltinValueType::readBinary(KtValue& value, KtBinaryReader& r) const {
  void* p = value.getData();
  KtErrorCode err = KtErr::kOk;
  switch (m_kind) {
    case kInt8: case kUInt8: case kBool: {
      uint8_t v = 0;
      // Only a stored 1 reads as true. A 2 or 0xFF becomes 0, which keeps a bool payload to the
      // values 0 and 1.
      if ((err = r.readUInt8(v)) == KtErr::kOk) *static_cast<uint8_t*>(p) = m_kind == kBool ? uint8_t(v == 1) : v;
      return err;
    }
    case kInt16: case kUInt16: {
      uint16_t v = 0;
      if ((err = r.readUInt16(v)) == KtErr::kOk) std::memcpy(p, &v, 2);
      return err;
    }
    case kInt32: case kUInt32: case kFloat: case kRgba: {
      uint32_t v = 0;
      if ((err = r.readUInt32(v)) == KtErr::kOk) std::memcpy(p, &v, 4);
      return err;
    }
    case kInt64: case kUInt64: case kDouble: case kAssetGuid: {
      uint64_t v = 0;
      if ((err = r.readUInt64(v)) == KtErr::kOk) std::memcpy(p, &v, 8);
      return err;
    }
    case kVector3: return readValueFloats(r, p, 3);
    case kVector4: case kQuat: return readValueFloats(r, p, 4);
    case kMatrix4: {
      KtErrorCode last = KtErr::kOk;
      for (int c = 0; c < 4; ++c) {
        KtErrorCode e = readValueFloats(r, static_cast<unsigned char*>(p) + 16 * c, 4);
        if (e != KtErr::kOk) last = e;
      }
      return last;
    }
    case kShortName: {
      // The temporary keeps the old name intact when the read fails.
      unsigned char name16[16];
      if ((err = r.readShortName(name16)) == KtErr::kOk) std::memcpy(p, name16, 16);
      return err;
    }
    case kWorldObjectId: {
      uint64_t w0 = 0, w1 = 0;
      KtErrorCode first = r.readUInt64(w0);
      KtErrorCode second = r.readUInt64(w1);
      // Each half is stored on its own success, so after an error the id may join a new half to an
      // old one and must not be used.
      if (first == KtErr::kOk) std::memcpy(p, &w0, 8);
      if (second == KtErr::kOk) std::memcpy(static_cast<unsigned char*>(p) + 8, &w1, 8);
      return second != KtErr::kOk ? second : first;
    }
  }
  return KtError::setLast(KtErr::kNotSupported);
}
