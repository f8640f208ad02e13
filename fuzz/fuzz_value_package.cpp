// "!pkg" images: bind arbitrary bytes, walk every dictionary and list and visit every handle, then
// attach the image to a bucket store and load bucket containers from its dictionaries.
#include "base/core/memory/kt_memory_system.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_bucket.h"
#include "base/value/kt_value_bucket_container.h"
#include "base/value/kt_value_bucket_store.h"
#include "base/value/kt_value_package.h"
#include "base/value/kt_value_type.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
struct TextVisitor final : KtValueVisitor {
  const KtValueType* type = nullptr;
  const KtValueType* getType() const override { return type; }
  void visit(KtValue& v) override {
    char buf[300];
    (void)v.toText(buf, sizeof(buf));
  }
};

void walk(const KtValuePackage& pkg, const KtValuePackageSection& view, int depth) {
  if (depth > 80) return;
  TextVisitor visitor;
  KtValuePackageSection section;
  if (KtValuePackage::getIdSection(view, section) == KtErr::kOk) {
    for (uint32_t i = 0; i < KtValuePackage::getCount(section); ++i) {
      KtShortName name;
      if (KtValuePackage::getNameAt(section, i, name) != KtErr::kOk) continue;
      uint32_t word = 0;
      if (KtValuePackage::findHandleByName(section, name, word) != KtErr::kOk) continue;
      if (word & KtValuePackage::kPresent) {
        walk(pkg, pkg.openSection(word), depth + 1);
        continue;
      }
      for (const KtValueType* t = KtValueType::head(); t != nullptr; t = t->next) {
        visitor.type = t;
        (void)pkg.visitHandle(word, visitor);
      }
      uint8_t out[64];
      (void)pkg.copyValue(word, out, sizeof(out));
    }
  } else if (KtValuePackage::getItemListSection(view, section) == KtErr::kOk) {
    for (uint32_t i = 0; i < KtValuePackage::getCount(section); ++i) {
      uint32_t h = 0;
      if (KtValuePackage::getListHandle(section, i, h) != KtErr::kOk) continue;
      visitor.type = KtValueType::findByName(KtShortName("sstring"));
      (void)pkg.visitHandle(h, visitor);
    }
  }
}
// Reads every value of a loaded container tree back out of the store.
void walkContainer(KtValueBucketContainer& container, int depth) {
  if (depth > 80) return;
  for (uint32_t i = 0; i < container.getValueCount(); ++i) {
    KtValue* value = container.findValue(*container.getValueEntry(i).name);
    if (value == nullptr) __builtin_trap();  // loading checked every handle
    char buf[300];
    (void)value->toText(buf, sizeof(buf));
  }
  for (uint32_t i = 0; i < container.getContainerCount(); ++i)
    walkContainer(*static_cast<KtValueBucketContainer*>(container.getContainerEntry(i).container), depth + 1);
}

// A store with a bucket for every fixed-size kind, as a store's owner makes one.
void attachAndLoad(const KtValuePackage& pkg, bool smallBuckets) {
  KtValueBucketStore store(&KtMemorySystem::getDefault());
  if (store.addStringBucket(smallBuckets ? 64 : KtValueBucketStore::kStringBucketBytes) != KtErr::kOk) return;
  for (const KtValueType* t = KtValueType::head(); t != nullptr; t = t->next)
    (void)store.addBucket(*t, smallBuckets ? 4 : 256);  // the string kinds are refused
  (void)store.attachPackage(pkg);  // a refused attach leaves the store empty: loading then fails
  KtValueBucketContainer* root = nullptr;
  if (KtValueBucketContainer::create(&KtMemorySystem::getDefault(), &store, 0, 0, root) != KtErr::kOk) return;
  if (root->loadFromPackage(pkg.root()) == KtErr::kOk) walkContainer(*root, 0);
  root->destroy();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);  // the package may be handed writable memory
  KtValuePackage pkg;
  if (pkg.bind(image.data(), uint32_t(image.size())) != KtErr::kOk) return 0;
  walk(pkg, pkg.root(), 0);
  attachAndLoad(pkg, false);
  attachAndLoad(pkg, true);
  if (std::memcmp(image.data(), data, size) != 0) __builtin_trap();  // reading never writes
  return 0;
}
