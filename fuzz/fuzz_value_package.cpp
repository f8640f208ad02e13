// "!pkg" images: bind arbitrary bytes, then walk every dictionary and list and visit every handle.
#include "base/value/kt_value.h"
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);  // the package may be handed writable memory
  KtValuePackage pkg;
  if (pkg.bind(image.data(), uint32_t(image.size())) != KtErr::kOk) return 0;
  walk(pkg, pkg.root(), 0);
  if (std::memcmp(image.data(), data, size) != 0) __builtin_trap();  // reading never writes
  return 0;
}
