// Property reads by declared type, with the text form as the fallback for other kinds.
#include "world/render/kt_render_property_reader.h"

#include "base/value/kt_short_name.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "world/kt_component_init_context.h"

#include <cstdlib>
#include <cstring>

namespace {
// Wraps the name in a KtShortName for the lookup. A property that isn't there comes back as null,
// which every reader below tests before it touches the value.
const KtValue* find(const KtComponentPropertySources& sources, const char* name) {
  return sources.findProperty(KtShortName(name));
}

// An exact, case-sensitive match on the declared type's name; the value must not be null.
bool isType(const KtValue* value, const char* type) { return std::strcmp(value->getType()->name.text, type) == 0; }

// toText reports success as 0, so the result is turned round here: true means the buffer holds the
// text.
bool text(const KtValue* value, char* out, uint32_t capacity) { return value->toText(out, capacity) == 0; }
} // namespace

namespace KtRenderPropertyReader {

// A false return leaves out untouched, so a caller can preload a default. The listed kinds are
// copied as raw bits: an int64 of -1 arrives as 0xffffffffffffffff.
bool readU64(const KtComponentPropertySources& sources, const char* name, uint64_t& out) {
  const KtValue* value = find(sources, name);
  if (value == nullptr) return false;
  if (isType(value, "assetguid") || isType(value, "uint64") || isType(value, "int64")) {
    std::memcpy(&out, value->getConstData(), 8);
    return true;
  }
  char buffer[64];
  if (!text(value, buffer, sizeof(buffer))) return false;
  // Base 0 takes the base from the prefix: "0x10" gives 16, "010" gives 8 and "10" gives 10. Text
  // without a leading number gives 0 and still counts as read.
  out = std::strtoull(buffer, nullptr, 0);
  return true;
}

bool readFloat(const KtComponentPropertySources& sources, const char* name, float& out) {
  const KtValue* value = find(sources, name);
  if (value == nullptr) return false;
  if (isType(value, "float")) {
    std::memcpy(&out, value->getConstData(), 4);
    return true;
  }
  char buffer[64];
  if (!text(value, buffer, sizeof(buffer))) return false;
  // A property declared as an integer lands here too, so the text "3" gives 3.0.
  out = std::strtof(buffer, nullptr);
  return true;
}

// There is no raw copy here: whatever the declared kind, the number is parsed from its text, with
// the base taken from the prefix.
bool readInt(const KtComponentPropertySources& sources, const char* name, int32_t& out) {
  const KtValue* value = find(sources, name);
  if (value == nullptr) return false;
  char buffer[64];
  if (!text(value, buffer, sizeof(buffer))) return false;
  out = static_cast<int32_t>(std::strtol(buffer, nullptr, 0));
  return true;
}

bool readByte(const KtComponentPropertySources& sources, const char* name, uint8_t& out) {
  const KtValue* value = find(sources, name);
  if (value == nullptr) return false;
  if (isType(value, "bool") || isType(value, "uint8") || isType(value, "int8")) {
    std::memcpy(&out, value->getConstData(), 1);
    return true;
  }
  char buffer[64];
  if (!text(value, buffer, sizeof(buffer))) return false;
  // "true" needs its own test because it has no digits; "false" has none either, and strtoul turns
  // it into the wanted 0. Larger numbers keep their low byte: "300" gives 44.
  out = std::strcmp(buffer, "true") == 0 ? 1 : static_cast<uint8_t>(std::strtoul(buffer, nullptr, 0));
  return true;
}

bool readColour(const KtComponentPropertySources& sources, const char* name, uint32_t& out) {
  const KtValue* value = find(sources, name);
  if (value == nullptr) return false;
  // The raw copy keeps the stored byte order; the text path yields a number instead.
  if (isType(value, "rgba") || isType(value, "uint32") || isType(value, "int32")) {
    std::memcpy(&out, value->getConstData(), 4);
    return true;
  }
  char buffer[64];
  if (!text(value, buffer, sizeof(buffer))) return false;
  out = static_cast<uint32_t>(std::strtoul(buffer, nullptr, 0));
  return true;
}

bool readText(const KtComponentPropertySources& sources, const char* name, char* out, uint32_t capacity) {
  const KtValue* value = find(sources, name);
  if (value == nullptr || capacity == 0) return false;
  // The lookup above only tells a missing property apart; readProperty finds it again by name and
  // writes the text, with 0 for success.
  return sources.readProperty(KtShortName(name), out, capacity) == 0;
}

// There is no text fallback: other kinds are refused. Both vector kinds fill 16 bytes, so out
// needs room for four floats even for a vector3.
bool readVector(const KtComponentPropertySources& sources, const char* name, float out[4]) {
  const KtValue* value = find(sources, name);
  if (value == nullptr || !(isType(value, "vector3") || isType(value, "vector4"))) return false;
  std::memcpy(out, value->getConstData(), 16);
  return true;
}

bool readObjectId(const KtComponentPropertySources& sources, const char* name, KtWorldObjectId& out) {
  const KtValue* value = find(sources, name);
  // Only the declared id type is accepted, since its 16 bytes are copied as they stand.
  if (value == nullptr || !isType(value, "worldobjectid")) return false;
  std::memcpy(out.bytes, value->getConstData(), 16);
  return true;
}

const char* typeName(const KtComponentPropertySources& sources, const char* name) {
  const KtValue* value = find(sources, name);
  // A missing property gives an empty string rather than null, so the result can be compared
  // without a test.
  return value != nullptr ? value->getType()->name.text : "";
}

} // namespace KtRenderPropertyReader
