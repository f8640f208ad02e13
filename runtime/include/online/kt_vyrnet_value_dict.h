// The online service's dictionary of named values ("valdict"), the usual payload of a call.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/value/kt_value_map.h"
#include "online/kt_vyrnet_value.h"

#include <cstdint>

// Owns its values: they come from, and go back to, the dictionary's allocator.
class KtVyrnetValueDict {
public:
  using Map = KtHashMap<KtShortName, KtVyrnetValue*>;
  // Unique names, 8 initial buckets, at most 65535 entries, load up to 4 per bucket.
  explicit KtVyrnetValueDict(KtIAllocPool* allocator);
  ~KtVyrnetValueDict();
  KtVyrnetValueDict(const KtVyrnetValueDict&) = delete;
  KtVyrnetValueDict& operator=(const KtVyrnetValueDict&) = delete;

  // Takes the value on success; 17 for a present name, 28 when full (both unchanged), 12.
  [[nodiscard]] KtErrorCode insert(const KtShortName& name, KtVyrnetValue* value);
  // The value under name, null when absent.
  KtVyrnetValue* find(const KtShortName& name) const;
  // Destroys every value; the bucket table goes back to its initial size.
  void clear();
  // A deep copy of other made on this dictionary's allocator; 12 when a copy cannot be made
  // (the entries copied before it stay).
  [[nodiscard]] KtErrorCode assign(const KtVyrnetValueDict& other);

  uint32_t count() const { return m_map.count(); }
  KtIAllocPool* getAllocator() const { return m_allocator; }
  // Entries in iteration order: the order they are written in.
  Map::List::Iterator begin() const { return m_map.begin(); }
  Map::List::Iterator end() const { return m_map.end(); }

  // The "valdict" body: the count, then each entry's short name and typed value.
  [[nodiscard]] static KtErrorCode writeBinary(const KtVyrnetValue& value, KtStream& stream, uint32_t byteOrder);
  // Adds the entries of a body to what the dictionary holds. A value that fails, or whose name
  // is present (17) or finds the dictionary full (28), is freed; the entries before it stay.
  [[nodiscard]] static KtErrorCode readBinary(KtVyrnetValueDict& dict, KtStream& stream, uint32_t byteOrder);

private:
  KtIAllocPool* m_allocator;
  mutable Map m_map;  // iteration is not const in the engine's map
};

namespace KtVyrnetKind {
struct Dict {
  using Payload = KtVyrnetValueDict;
  static constexpr uint32_t kId = ktVyrnetTypeId("vdic");
  static const KtVyrnetValueType& type();
  static KtIAllocPool* poolOf(const KtVyrnetValueDict& source) { return source.getAllocator(); }
  static KtErrorCode copy(KtVyrnetValueDict& to, const KtVyrnetValueDict& from) { return to.assign(from); }
  [[nodiscard]] static KtErrorCode write(const Payload& payload, KtStream& stream, uint32_t byteOrder);
  [[nodiscard]] static KtErrorCode read(Payload& payload, KtStream& stream, uint32_t byteOrder) {
    return KtVyrnetValueDict::readBinary(payload, stream, byteOrder);
  }
};
} // namespace KtVyrnetKind
