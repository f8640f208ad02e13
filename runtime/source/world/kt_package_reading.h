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

// One typed column (bucket) of a template or instance value store, with room for capacity
// elements (bytes for the strings): 12 when the pool is exhausted or the store's list is full.
inline KtErrorCode addColumn(KtValueBucketStore& store, const char* kind, uint32_t capacity) {
  const KtValueType* type = KtValueType::findByName(KtShortName(kind));
  if (type == nullptr) return KT_FAIL(KtErr::kNotFound, "value store: no value kind %s", kind);
  return store.addBucket(*type, capacity);
}
inline KtErrorCode addStringColumn(KtValueBucketStore& store, uint32_t bytes) { return store.addStringBucket(bytes); }
inline KtErrorCode addShortNameColumn(KtValueBucketStore& s, uint32_t n) { return addColumn(s, "shortname", n); }
inline KtErrorCode addInt32Column(KtValueBucketStore& s, uint32_t n) { return addColumn(s, "int32", n); }
inline KtErrorCode addUInt32Column(KtValueBucketStore& s, uint32_t n) { return addColumn(s, "uint32", n); }
inline KtErrorCode addFloatColumn(KtValueBucketStore& s, uint32_t n) { return addColumn(s, "float", n); }
inline KtErrorCode addBoolColumn(KtValueBucketStore& s, uint32_t n) { return addColumn(s, "bool", n); }
inline KtErrorCode addVector3Column(KtValueBucketStore& s, uint32_t n) { return addColumn(s, "vector3", n); }
inline KtErrorCode addVector4Column(KtValueBucketStore& s, uint32_t n) { return addColumn(s, "vector4", n); }
inline KtErrorCode addMatrixColumn(KtValueBucketStore& s, uint32_t n) { return addColumn(s, "matrix4", n); }
inline KtErrorCode addAssetGuidColumn(KtValueBucketStore& s, uint32_t n) { return addColumn(s, "assetguid", n); }
inline KtErrorCode addColourColumn(KtValueBucketStore& s, uint32_t n) { return addColumn(s, "rgba", n); }
inline KtErrorCode addWorldObjectIdColumn(KtValueBucketStore& s, uint32_t n) { return addColumn(s, "worldobjectid", n); }

// The twelve columns of a package-backed store, then a quaternion column (value packages may
// carry rotations, and a package bucket of a kind the store lacks fails its attach). A column
// grows to its package's block when the package attaches, but never afterwards, since
// containers keep the addresses of what it holds: the name column, which fills while the
// templates load, gets room for 256 names from the start.
inline KtErrorCode fillPackageStore(KtValueBucketStore& store) {
  KtErrorCode code = addStringColumn(store, KtValueBucketStore::kStringBucketBytes);
  if (code == 0) code = addShortNameColumn(store, 256);
  if (code == 0) code = addInt32Column(store, 128);
  if (code == 0) code = addUInt32Column(store, 64);
  if (code == 0) code = addFloatColumn(store, 64);
  if (code == 0) code = addBoolColumn(store, 64);
  if (code == 0) code = addVector3Column(store, 64);
  if (code == 0) code = addVector4Column(store, 64);
  if (code == 0) code = addMatrixColumn(store, 128);
  if (code == 0) code = addAssetGuidColumn(store, 128);
  if (code == 0) code = addColourColumn(store, 64);
  if (code == 0) code = addWorldObjectIdColumn(store, 128);
  if (code == 0) code = addColumn(store, "quat", 64);
  return code;
}

} // namespace ktworld

// A store shared by the templates read from one package; the last template to go frees it.
struct KtTemplateValueStore {
  explicit KtTemplateValueStore(KtIAllocPool* pool) : store(pool) {}
  KtValueBucketStore store;
  uint32_t users = 0;
};
