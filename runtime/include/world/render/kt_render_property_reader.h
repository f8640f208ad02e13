// Typed reads of component properties for the render-side components: each answers false and
// leaves out unchanged when no property set holds the name.
#pragma once

#include <cstdint>

struct KtComponentPropertySources;
struct KtWorldObjectId;

namespace KtRenderPropertyReader {
bool readU64(const KtComponentPropertySources& sources, const char* name, uint64_t& out);
bool readFloat(const KtComponentPropertySources& sources, const char* name, float& out);
bool readInt(const KtComponentPropertySources& sources, const char* name, int32_t& out);
bool readByte(const KtComponentPropertySources& sources, const char* name, uint8_t& out);
// 32-bit colour: an "rgba" value or a number.
bool readColour(const KtComponentPropertySources& sources, const char* name, uint32_t& out);
bool readText(const KtComponentPropertySources& sources, const char* name, char* out, uint32_t capacity);
// A "vector3" or "vector4" value (four floats).
bool readVector(const KtComponentPropertySources& sources, const char* name, float out[4]);
bool readObjectId(const KtComponentPropertySources& sources, const char* name, KtWorldObjectId& out);
// The declared type's name of the property ("" when absent).
const char* typeName(const KtComponentPropertySources& sources, const char* name);
} // namespace KtRenderPropertyReader
