// The eighteen basic kinds of online values: numbers, vectors, names and strings, with their
// text forms and payload bodies.
#pragma once

#include "base/core/kt_dynamic_string.h"
#include "base/core/kt_string_ref.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_quaternion.h"
#include "base/math/kt_vector3.h"
#include "base/math/kt_vector4.h"
#include "online/kt_vyrnet_value.h"

#include <cstdint>

// Declares a kind's traits: payload, id, descriptor and the two bodies.
#define KT_VYRNET_KIND_BODIES(PayloadType, idText)                                                              \
  using Payload = PayloadType;                                                                                 \
  static constexpr uint32_t kId = ktVyrnetTypeId(idText);                                                       \
  static const KtVyrnetValueType& type();                                                                       \
  [[nodiscard]] static KtErrorCode write(const Payload& payload, KtStream& stream, uint32_t byteOrder);         \
  [[nodiscard]] static KtErrorCode read(Payload& payload, KtStream& stream, uint32_t byteOrder)
// ... and its text forms.
#define KT_VYRNET_KIND_TEXT()                                                                                   \
  [[nodiscard]] static KtErrorCode toText(const Payload& payload, char* buffer, uint32_t capacity);             \
  [[nodiscard]] static KtErrorCode fromText(Payload& payload, const char* text)

namespace KtVyrnetKind {
struct Int8 {
  KT_VYRNET_KIND_BODIES(int8_t, "si08");
};
struct UInt8 {
  KT_VYRNET_KIND_BODIES(uint8_t, "ui08");
};
struct Int16 {
  KT_VYRNET_KIND_BODIES(int16_t, "si16");
  KT_VYRNET_KIND_TEXT();
};
struct UInt16 {
  KT_VYRNET_KIND_BODIES(uint16_t, "ui16");
  KT_VYRNET_KIND_TEXT();
};
struct Int32 {
  KT_VYRNET_KIND_BODIES(int32_t, "si32");
  KT_VYRNET_KIND_TEXT();
};
struct UInt32 {
  KT_VYRNET_KIND_BODIES(uint32_t, "ui32");
  KT_VYRNET_KIND_TEXT();
};
struct Int64 {
  KT_VYRNET_KIND_BODIES(int64_t, "si64");
};
struct UInt64 {
  KT_VYRNET_KIND_BODIES(uint64_t, "ui64");
};
// One byte: 0 false, any other value true; it travels unchanged.
struct Bool {
  KT_VYRNET_KIND_BODIES(uint8_t, "bool");
  KT_VYRNET_KIND_TEXT();
};
struct Float {
  KT_VYRNET_KIND_BODIES(float, "fp32");
  KT_VYRNET_KIND_TEXT();
};
struct Double {
  KT_VYRNET_KIND_BODIES(double, "fp64");
  KT_VYRNET_KIND_TEXT();
};
struct Vector3 {
  KT_VYRNET_KIND_BODIES(KtVector3, "vec3");
  KT_VYRNET_KIND_TEXT();
};
struct Vector4 {
  KT_VYRNET_KIND_BODIES(KtVector4, "vec4");
  KT_VYRNET_KIND_TEXT();
};
struct Matrix4 {
  KT_VYRNET_KIND_BODIES(KtMatrix4, "mat4");
  KT_VYRNET_KIND_TEXT();
};
struct Quat {
  KT_VYRNET_KIND_BODIES(KtQuaternion, "quat");
  KT_VYRNET_KIND_TEXT();
};
struct ShortName {
  KT_VYRNET_KIND_BODIES(KtShortName, "shnm");
  KT_VYRNET_KIND_TEXT();
};
// A view of a buffer owned elsewhere: copies share the buffer; an owning value starts without one.
struct SString {
  KT_VYRNET_KIND_BODIES(KtStringRef, "sstr");
  KT_VYRNET_KIND_TEXT();
  static KtStringRef make(KtIAllocPool*) { return KtStringRef(nullptr, 0); }
  static KtErrorCode copy(KtStringRef& to, const KtStringRef& from);
};
// A string on a pool: copies get text of their own on the source string's pool.
struct DString {
  KT_VYRNET_KIND_BODIES(KtDynamicString, "dstr");
  KT_VYRNET_KIND_TEXT();
  static KtIAllocPool* poolOf(const KtDynamicString& source) { return source.getPool(); }
  static KtErrorCode copy(KtDynamicString& to, const KtDynamicString& from);
};
} // namespace KtVyrnetKind

// Points a string view at another buffer: how "sstring" values share text. False (unchanged)
// for a string that owns its buffer.
bool ktVyrnetViewString(KtStringRef& view, char* data, uint32_t capacity);

#undef KT_VYRNET_KIND_BODIES
#undef KT_VYRNET_KIND_TEXT
