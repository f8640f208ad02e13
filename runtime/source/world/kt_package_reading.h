// Small readers shared by the template and instance package readers: texts and stores.
#pragma once

#include "base/core/kt_string.h"
#include "base/core/kt_string_ref.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_bucket_store.h"
#include "base/value/kt_value_package.h"
#include "base/value/kt_value_type.h"

namespace ktworld {

// Copies the string a package handle names, cut to capacity - 1 characters; false when the
// handle names no string.
inline bool readPackageText(const KtValuePackage& package, uint32_t handle, char* out, uint32_t capacity) {
  class TextVisitor final : public KtValueVisitor {
  public:
    TextVisitor(char* out, uint32_t capacity) : m_out(out), m_capacity(capacity) {}
    const KtValueType* getType() const override { return KtValueType::findByName(KtShortName("sstring")); }
    void visit(KtValue& value) override {
      const auto* text = static_cast<const KtStringRef*>(value.getConstData());
      (void)KtString::copyBounded(m_out, text->c_str(), m_capacity);
      done = true;
    }
    bool done = false;

  private:
    char* m_out;
    uint32_t m_capacity;
  };
  if ((handle & KtValuePackage::kPresent) != 0 || handle >> 24 != 0) return false;
  TextVisitor visitor(out, capacity);
  return package.visitHandle(handle, visitor) == 0 && visitor.done;
}

// The buckets a package-backed store keeps: texts, then these kinds with these capacities.
inline KtErrorCode fillPackageStore(KtValueBucketStore& store) {
  static const char* const kinds[12] = {"int32", "uint32",    "float",     "bool",    "vector3",      "vector4",
                                        "quat",  "rgba",      "shortname", "assetguid", "matrix4", "worldobjectid"};
  static const uint32_t capacities[12] = {128, 64, 64, 64, 64, 64, 64, 64, 256, 128, 128, 128};
  KtErrorCode code = store.addStringBucket(KtValueBucketStore::kStringBucketBytes);
  for (uint32_t i = 0; i < 12 && code == 0; ++i) {
    const KtValueType* kind = KtValueType::findByName(KtShortName(kinds[i]));
    if (kind != nullptr) code = store.addBucket(*kind, capacities[i]);
  }
  return code;
}

} // namespace ktworld

// A store shared by the templates read from one package; the last template to go frees it.
struct KtTemplateValueStore {
  explicit KtTemplateValueStore(KtIAllocPool* pool) : store(pool) {}
  KtValueBucketStore store;
  uint32_t users = 0;
};
