// The basic kinds of online values: text forms, payload bodies and their registration.
#include "online/kt_vyrnet_value_kinds.h"

#include "kt_vyrnet_wire.h"
#include "online/kt_vyrnet_serialiser_handle.h"

#include "base/core/kt_string.h"

#include <cstdlib>
#include <cstring>
#include <cctype>

using namespace KtVyrnetKind;

namespace {
// Formats into a string of N characters, then copies what fits into the caller's buffer.
template <uint32_t N, class... Args>
KtErrorCode formatInto(char* buffer, uint32_t capacity, const char* format, Args... args) {
  KtFixedString<N> text;
  text.format(format, args...);
  KtString::copyBounded(buffer, text.c_str(), capacity);
  return 0;
}

// Splits a bounded copy of text at "," and reads up to count floats; components the text lacks
// keep their value.
template <uint32_t N>
void readFloats(const char* text, float* out, uint32_t count) {
  char copy[N];
  KtString::copyBounded(copy, text, N);
  char* state = nullptr;
  char* token = strtok_r(copy, ",", &state);
  for (uint32_t i = 0; i < count && token != nullptr; ++i, token = strtok_r(nullptr, ",", &state)) {
    out[i] = static_cast<float>(std::atof(token));
  }
}

template <class T>
KtErrorCode writeFloats(const T& payload, uint32_t count, KtStream& stream, uint32_t byteOrder) {
  const float* lanes = reinterpret_cast<const float*>(&payload);
  for (uint32_t i = 0; i < count; ++i) {
    if (KtErrorCode code = KtVyrnetWire::writeNumber(byteOrder, stream, lanes[i])) return code;
  }
  return 0;
}

template <class T>
KtErrorCode readFloats(T& payload, uint32_t count, KtStream& stream, uint32_t byteOrder) {
  float* lanes = reinterpret_cast<float*>(&payload);
  for (uint32_t i = 0; i < count; ++i) {
    if (KtErrorCode code = KtVyrnetWire::readNumber(byteOrder, stream, lanes[i])) return code;
  }
  return 0;
}

// A string body: the u32 length, then the bytes without terminator.
KtErrorCode writeText(const KtStringRef& text, KtStream& stream, uint32_t byteOrder) {
  uint32_t length = text.c_str() != nullptr ? static_cast<uint32_t>(KtString::length(text.c_str())) : 0;
  if (KtErrorCode code = KtVyrnetSerialiserHandle::writeU32(byteOrder, stream, length)) return code;
  return length != 0 ? KtVyrnetWire::write(stream, text.c_str(), length) : 0;
}

// The protected members of a string view, reached as members of the base class.
struct StringViewAccess : KtStringRef {
  static constexpr char* KtStringRef::*kData = &StringViewAccess::m_data;
  static constexpr uint32_t KtStringRef::*kCapacity = &StringViewAccess::m_capacity;
};

KtVyrnetKindType<Int8> s_Int8("int8");
KtVyrnetKindType<UInt8> s_UInt8("uint8");
KtVyrnetKindType<Int16> s_Int16("int16");
KtVyrnetKindType<UInt16> s_UInt16("uint16");
KtVyrnetKindType<Int32> s_Int32("int32");
KtVyrnetKindType<UInt32> s_UInt32("uint32");
KtVyrnetKindType<Int64> s_Int64("int64");
KtVyrnetKindType<UInt64> s_UInt64("uint64");
KtVyrnetKindType<Bool> s_Bool("bool");
KtVyrnetKindType<Float> s_Float("float");
KtVyrnetKindType<Double> s_Double("double");
KtVyrnetKindType<Vector3> s_Vector3("vector3");
KtVyrnetKindType<Vector4> s_Vector4("vector4");
KtVyrnetKindType<Matrix4> s_Matrix4("matrix4");
KtVyrnetKindType<Quat> s_Quat("quat");
KtVyrnetKindType<ShortName> s_ShortName("shortname");
KtVyrnetKindType<SString> s_SString("sstring");
KtVyrnetKindType<DString> s_DString("dstring");
} // namespace

bool ktVyrnetViewString(KtStringRef& view, char* data, uint32_t capacity) {
  if (dynamic_cast<KtDynamicString*>(&view) != nullptr) return false;
  view.*StringViewAccess::kData = data;
  view.*StringViewAccess::kCapacity = capacity;
  return true;
}

// Numbers: their bytes in the byte order.
#define KT_VYRNET_NUMBER_BODIES(Kind)                                                                        \
  const KtVyrnetValueType& Kind::type() { return s_##Kind; }                                                 \
  KtErrorCode Kind::write(const Payload& payload, KtStream& stream, uint32_t byteOrder) {                    \
    return KtVyrnetWire::writeNumber(byteOrder, stream, payload);                                            \
  }                                                                                                          \
  KtErrorCode Kind::read(Payload& payload, KtStream& stream, uint32_t byteOrder) {                           \
    return KtVyrnetWire::readNumber(byteOrder, stream, payload);                                             \
  }


KT_VYRNET_NUMBER_BODIES(Int8)
KT_VYRNET_NUMBER_BODIES(UInt8)
KT_VYRNET_NUMBER_BODIES(Int16)
KT_VYRNET_NUMBER_BODIES(UInt16)
KT_VYRNET_NUMBER_BODIES(Int32)
KT_VYRNET_NUMBER_BODIES(UInt32)
KT_VYRNET_NUMBER_BODIES(Int64)
KT_VYRNET_NUMBER_BODIES(UInt64)
KT_VYRNET_NUMBER_BODIES(Bool)
KT_VYRNET_NUMBER_BODIES(Float)
KT_VYRNET_NUMBER_BODIES(Double)

KtErrorCode Int16::toText(const Payload& p, char* buffer, uint32_t capacity) {
  return formatInto<16>(buffer, capacity, "%d", int(p));
}
KtErrorCode Int16::fromText(Payload& p, const char* text) {
  p = static_cast<int16_t>(std::atoi(text));
  return 0;
}
KtErrorCode UInt16::toText(const Payload& p, char* buffer, uint32_t capacity) {
  return formatInto<16>(buffer, capacity, "%u", unsigned(p));
}
KtErrorCode UInt16::fromText(Payload& p, const char* text) {
  p = static_cast<uint16_t>(std::atoi(text));
  return 0;
}
KtErrorCode Int32::toText(const Payload& p, char* buffer, uint32_t capacity) {
  return formatInto<16>(buffer, capacity, "%d", p);
}
KtErrorCode Int32::fromText(Payload& p, const char* text) {
  // atoi without its undefined overflow: decimal only, so "0x10" reads 0
  p = static_cast<int32_t>(std::strtol(text, nullptr, 10));
  return 0;
}
KtErrorCode UInt32::toText(const Payload& p, char* buffer, uint32_t capacity) {
  return formatInto<16>(buffer, capacity, "%u", p);
}
KtErrorCode UInt32::fromText(Payload& p, const char* text) {
  p = static_cast<uint32_t>(std::strtoul(text, nullptr, 0));
  return 0;
}
KtErrorCode Bool::toText(const Payload& p, char* buffer, uint32_t capacity) {
  return formatInto<8>(buffer, capacity, "%d", int(p));
}
KtErrorCode Bool::fromText(Payload& p, const char* text) {
  if (std::isdigit(static_cast<unsigned char>(text[0]))) p = std::strtol(text, nullptr, 10) != 0 ? 1 : 0;
  else p = KtString::compareNoCase(text, "true") == 0 ? 1 : 0;
  return 0;
}
KtErrorCode Float::toText(const Payload& p, char* buffer, uint32_t capacity) {
  return formatInto<32>(buffer, capacity, "%g", double(p));
}
KtErrorCode Float::fromText(Payload& p, const char* text) {
  p = static_cast<float>(std::atof(text));
  return 0;
}
KtErrorCode Double::toText(const Payload& p, char* buffer, uint32_t capacity) {
  return formatInto<32>(buffer, capacity, "%lg", p);
}
KtErrorCode Double::fromText(Payload& p, const char* text) {
  p = std::atof(text);
  return 0;
}

const KtVyrnetValueType& Vector3::type() { return s_Vector3; }
KtErrorCode Vector3::toText(const Payload& p, char* buffer, uint32_t capacity) {
  return formatInto<64>(buffer, capacity, "%g,%g,%g", double(p.x), double(p.y), double(p.z));
}
KtErrorCode Vector3::fromText(Payload& p, const char* text) {
  readFloats<128>(text, &p.x, 3);
  p.pad = 0.0f;
  return 0;
}
// In byte order 1 the stored fourth word travels unchanged; otherwise 0 goes in its place.
KtErrorCode Vector3::write(const Payload& p, KtStream& stream, uint32_t byteOrder) {
  if (byteOrder == 1) return KtVyrnetWire::write(stream, &p, 16);
  if (KtErrorCode code = writeFloats(p, 3, stream, byteOrder)) return code;
  return KtVyrnetWire::writeNumber(byteOrder, stream, uint32_t(0));
}
KtErrorCode Vector3::read(Payload& p, KtStream& stream, uint32_t byteOrder) {
  if (byteOrder == 1) return KtVyrnetWire::read(stream, &p, 16);
  KtVector3 in;
  if (KtErrorCode code = readFloats(in, 4, stream, byteOrder)) return code;
  p = {in.x, in.y, in.z, 0.0f};
  return 0;
}

const KtVyrnetValueType& Vector4::type() { return s_Vector4; }
KtErrorCode Vector4::toText(const Payload& p, char* buffer, uint32_t capacity) {
  return formatInto<128>(buffer, capacity, "%g,%g,%g,%g", double(p.x), double(p.y), double(p.z), double(p.w));
}
KtErrorCode Vector4::fromText(Payload& p, const char* text) {
  readFloats<128>(text, &p.x, 4);
  return 0;
}
KtErrorCode Vector4::write(const Payload& p, KtStream& stream, uint32_t byteOrder) {
  return writeFloats(p, 4, stream, byteOrder);
}
KtErrorCode Vector4::read(Payload& p, KtStream& stream, uint32_t byteOrder) {
  return readFloats(p, 4, stream, byteOrder);
}

const KtVyrnetValueType& Quat::type() { return s_Quat; }
KtErrorCode Quat::toText(const Payload& p, char* buffer, uint32_t capacity) {
  return formatInto<128>(buffer, capacity, "%g,%g,%g,%g", double(p.x), double(p.y), double(p.z), double(p.w));
}
KtErrorCode Quat::fromText(Payload& p, const char* text) {
  readFloats<128>(text, &p.x, 4);
  return 0;
}
KtErrorCode Quat::write(const Payload& p, KtStream& stream, uint32_t byteOrder) {
  return writeFloats(p, 4, stream, byteOrder);
}
KtErrorCode Quat::read(Payload& p, KtStream& stream, uint32_t byteOrder) { return readFloats(p, 4, stream, byteOrder); }

const KtVyrnetValueType& Matrix4::type() { return s_Matrix4; }
// Row by row: the text reads as the matrix is written on paper.
KtErrorCode Matrix4::toText(const Payload& p, char* buffer, uint32_t capacity) {
  const float* m = &p.col[0].x;
  KtFixedString<256> text;
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t column = 0; column < 4; ++column) {
      char number[32];
      KtString::format(number, sizeof(number), row + column == 0 ? "%g" : ",%g", double(m[column * 4 + row]));
      text.append(number);
    }
  }
  KtString::copyBounded(buffer, text.c_str(), capacity);
  return 0;
}
// In storage order: the first four numbers fill the first column.
KtErrorCode Matrix4::fromText(Payload& p, const char* text) {
  readFloats<256>(text, &p.col[0].x, 16);
  return 0;
}
KtErrorCode Matrix4::write(const Payload& p, KtStream& stream, uint32_t byteOrder) {
  return writeFloats(p, 16, stream, byteOrder);
}
KtErrorCode Matrix4::read(Payload& p, KtStream& stream, uint32_t byteOrder) {
  return readFloats(p, 16, stream, byteOrder);
}

const KtVyrnetValueType& ShortName::type() { return s_ShortName; }
KtErrorCode ShortName::toText(const Payload& p, char* buffer, uint32_t capacity) {
  char text[17] = {};
  std::memcpy(text, p.text, 16);
  KtString::copyBounded(buffer, text, capacity);
  return 0;
}
KtErrorCode ShortName::fromText(Payload& p, const char* text) {
  p.set(text);
  return 0;
}
KtErrorCode ShortName::write(const Payload& p, KtStream& stream, uint32_t) {
  return KtVyrnetSerialiserHandle::writeShortName(stream, p);
}
KtErrorCode ShortName::read(Payload& p, KtStream& stream, uint32_t) {
  return KtVyrnetSerialiserHandle::readShortName(stream, p);
}

const KtVyrnetValueType& SString::type() { return s_SString; }
KtErrorCode SString::toText(const Payload& p, char* buffer, uint32_t capacity) {
  if (!KtString::copyBounded(buffer, p.c_str(), capacity)) return KtError::setLast(KtErr::kOverflow);
  return 0;
}
KtErrorCode SString::fromText(Payload& p, const char* text) {
  if (!KtString::copyBounded(p.data(), text, p.getCapacity())) return KtError::setLast(KtErr::kOverflow);
  return 0;
}
KtErrorCode SString::copy(KtStringRef& to, const KtStringRef& from) {
  if (!ktVyrnetViewString(to, const_cast<char*>(from.c_str()), from.getCapacity())) {
    return KtError::setLast(KtErr::kInvalid);
  }
  return 0;
}
KtErrorCode SString::write(const Payload& p, KtStream& stream, uint32_t byteOrder) {
  return writeText(p, stream, byteOrder);
}
// The text must fit the view's buffer with its terminator (55 otherwise, nothing read).
KtErrorCode SString::read(Payload& p, KtStream& stream, uint32_t byteOrder) {
  uint32_t length = 0;
  if (KtErrorCode code = KtVyrnetSerialiserHandle::readU32(byteOrder, stream, length)) return code;
  KT_FAIL_IF(p.data() == nullptr || length >= p.getCapacity(), KtErr::kBufferTooSmall,
             "online sstring of %u bytes does not fit %u", length, p.getCapacity());
  if (KtErrorCode code = KtVyrnetWire::read(stream, p.data(), length)) return code;
  p.data()[length] = 0;
  return 0;
}

const KtVyrnetValueType& DString::type() { return s_DString; }
// Cut silently to the caller's buffer.
KtErrorCode DString::toText(const Payload& p, char* buffer, uint32_t capacity) {
  KtString::copyBounded(buffer, p.c_str(), capacity);
  return 0;
}
KtErrorCode DString::fromText(Payload& p, const char* text) {
  if (KtErrorCode code = p.reserve(static_cast<uint32_t>(KtString::length(text)) + 1)) return code;
  KtString::copyBounded(p.data(), text, p.getCapacity());
  return 0;
}
KtErrorCode DString::copy(KtDynamicString& to, const KtDynamicString& from) {
  if (KtErrorCode code = to.reserve(from.getCapacity())) return code;
  KtString::copyBounded(to.data(), from.c_str(), to.getCapacity());
  return 0;
}
KtErrorCode DString::write(const Payload& p, KtStream& stream, uint32_t byteOrder) {
  return writeText(p, stream, byteOrder);
}
// The length is checked against what the stream still holds before any room is reserved; a
// length of 2^32 - 1 (whose room would wrap to 0) is refused with the rest.
KtErrorCode DString::read(Payload& p, KtStream& stream, uint32_t byteOrder) {
  uint32_t length = 0;
  if (KtErrorCode code = KtVyrnetSerialiserHandle::readU32(byteOrder, stream, length)) return code;
  KT_FAIL_IF(length == 0xFFFFFFFFu || length > KtVyrnetWire::bytesLeft(stream), KtErr::kIoError,
             "online dstring of %u bytes is longer than its payload", length);
  if (KtErrorCode code = p.reserve(length + 1)) return code;
  if (KtErrorCode code = KtVyrnetWire::read(stream, p.data(), length, KtVyrnetSerialiserHandle::kReadWaitMs)) {
    p.data()[0] = 0;
    return code;
  }
  p.data()[length] = 0;
  return 0;
}
