// A bucket of a value bucket store: the packed elements of one value kind, or the store's texts.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtValue;
class KtValuePackage;
class KtValueType;

class KtValueBucket {
public:
  virtual ~KtValueBucket() = default;
  // The kind held; the string bucket answers "sstring".
  virtual const KtValueType* getType() const = 0;
  // Elements held (bytes of text for the string bucket).
  virtual uint32_t getCount() const = 0;
  // Stores a copy of value's payload; its index (byte offset of the text for strings), negative
  // when it cannot be stored. Equal values are stored once (floats compare as numbers, a
  // vector3 ignores its fourth float); texts hold at most 127 characters.
  virtual int32_t add(const KtValue& value) = 0;
  // Parses text as the bucket's kind and adds the result; negative on failure.
  virtual int32_t addFromText(const char* text) = 0;
  // Sets value (of the bucket's kind) from element index; 34 past the end, 22 for another kind.
  [[nodiscard]] virtual KtErrorCode copyElement(uint32_t index, KtValue& value) = 0;
  // The bucket's one reference value, re-pointed at element index (valid until the next call);
  // null when index names no element.
  virtual KtValue* getValue(uint32_t index) = 0;
  // Replaces the contents with the elements of a bound package's bucket; 12 when they do not
  // fit, 14 for a bucket of another kind. Elements never move, so the capacity is fixed.
  [[nodiscard]] virtual KtErrorCode attach(const KtValuePackage& package, uint32_t bucket) = 0;
  // Elements (bytes for strings) the bucket can hold.
  virtual uint32_t getCapacity() const = 0;
  // Room for capacity elements (bytes for strings) in a bucket that holds none yet, so that a
  // package larger than the bucket's first size still attaches; 12 when the pool refuses (the
  // bucket is left as it was), 17 once it holds elements, whose addresses others may keep.
  [[nodiscard]] virtual KtErrorCode reserve(uint32_t capacity) = 0;
};
