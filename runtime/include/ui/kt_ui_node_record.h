// A UI node's record in a value package: typed reads by key, its wiring lists and sub-records.
// Every read is bounded by the package, which was checked whole when it was bound.
#pragma once

#include "base/core/kt_error.h"
#include "base/value/kt_value_package.h"

#include <cstdint>

struct KtUINodeRecord {
  KtValuePackageSection dict;  // section null: an empty record, every read answers "missing"
  uint32_t typeCode = 0;       // "type": a u32, or four characters in reading order
  // A screen package keeps a node's wiring beside its properties: when set, these lists stand
  // for the record's own "commands" and "events".
  KtValuePackageSection commandList;
  KtValuePackageSection eventList;

  KtUINodeRecord() = default;
  // The record of a dictionary section (anything else gives the empty record).
  explicit KtUINodeRecord(const KtValuePackageSection& section);

  bool isEmpty() const { return dict.section == nullptr; }
  // 3 when the key is absent, 14 when its value is not a 32-bit integer.
  [[nodiscard]] KtErrorCode readU32(const char* key, uint32_t& out) const;
  // A bool, or an 8- or 32-bit integer (non-zero is true); out unchanged unless 0 is answered.
  [[nodiscard]] KtErrorCode readBool(const char* key, bool& out) const;
  // A text value, cut to capacity - 1 characters; 3 absent, 14 when the value is no text.
  [[nodiscard]] KtErrorCode readText(const char* key, char* out, uint32_t capacity) const;
  // Any integer or floating value as a double; out unchanged unless 0 is answered.
  [[nodiscard]] KtErrorCode readNumber(const char* key, double& out) const;
  // The same narrowed to a float.
  [[nodiscard]] KtErrorCode readFloat(const char* key, float& out) const;
  // Four floats of a "vec4" or "quat"; out unchanged unless 0 is answered.
  [[nodiscard]] KtErrorCode readVec4(const char* key, float (&out)[4]) const;
  // count floats of a value of exactly that many bytes ("vec4", "mat4"; a "vec3" is four).
  [[nodiscard]] KtErrorCode readFloats(const char* key, float* out, uint32_t count) const;
  // A "ui64", or a 32-bit integer widened; out unchanged unless 0 is answered.
  [[nodiscard]] KtErrorCode readU64(const char* key, uint64_t& out) const;
  // The named item list; 3 absent, 14 when the key names something else.
  [[nodiscard]] KtErrorCode openList(const char* key, KtValuePackageSection& out) const;
  // The named dictionary as a record.
  [[nodiscard]] KtErrorCode openRecord(const char* key, KtUINodeRecord& out) const;
  // Item index of a list as a record; 34 past the end, 14 when the item is no dictionary.
  [[nodiscard]] static KtErrorCode itemOf(const KtValuePackageSection& list, uint32_t index, KtUINodeRecord& out);
  static uint32_t countOf(const KtValuePackageSection& section);

  // Entry index of the dictionary: its name (a string in the image) and its value word.
  [[nodiscard]] KtErrorCode entryAt(uint32_t index, const char*& name, uint32_t& valueWord) const;
  // The four-character value type code of a handle (0 for strings and sections).
  uint32_t typeCodeOf(uint32_t valueWord) const;
};
