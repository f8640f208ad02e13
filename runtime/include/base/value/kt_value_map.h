// A value container of two hash maps keyed by short name, for large or often-searched sets.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/value/kt_ivalue_container.h"
#include "base/value/kt_short_name.h"

#include <cstring>

// lookup3 hashword over the name's four words (initial value 0); within a bucket names ascend
// by their first eight bytes as a little-endian u64, then by the last eight.
template <>
struct KtHashKey<KtShortName> {
  static uint32_t hash(const KtShortName& k);
  static int compare(const KtShortName& a, const KtShortName& b) {
    uint64_t x[2], y[2];
    std::memcpy(x, a.text, 16);
    std::memcpy(y, b.text, 16);
    if (x[0] != y[0]) return x[0] < y[0] ? -1 : 1;
    return x[1] < y[1] ? -1 : (x[1] > y[1] ? 1 : 0);
  }
};

class KtValueMap final : public KtIValueContainer {
public:
  explicit KtValueMap(KtIAllocPool* pool);
  ~KtValueMap() override;
  KtValueMap(const KtValueMap&) = delete;
  KtValueMap& operator=(const KtValueMap&) = delete;

  KtValue* findValue(const KtShortName& name) override;
  KtIValueContainer* findContainer(const KtShortName& name) override;
  // 17 when the name exists (the first value stays), 28 at 0xFFFF entries, 12 when out of memory.
  [[nodiscard]] KtErrorCode addValueCopy(const KtShortName& name, const KtValue& value) override;
  [[nodiscard]] KtErrorCode addValueFromText(const KtShortName& name, const KtValueType& type, const char* text) override;
  [[nodiscard]] KtErrorCode addContainer(const KtShortName& name, KtIValueContainer* child) override;
  [[nodiscard]] KtErrorCode createContainer(uint32_t valueCapacity, uint32_t containerCapacity, KtIValueContainer*& out) override;
  [[nodiscard]] KtErrorCode loadFromPackage(const KtValuePackageSection&) override { return KtErr::kOk; }
  void destroy() override;

  KtHashMap<KtShortName, KtValue*> values;
  KtHashMap<KtShortName, KtIValueContainer*> containers;

private:
  [[nodiscard]] KtErrorCode insertValue(const KtShortName& name, KtValue* value);
  void destroyValue(KtValue* value);
  KtIAllocPool* m_pool;
};
