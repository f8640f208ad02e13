// UI asset blocks: arbitrary bytes as the data and info blocks of the six UI asset types (text
// styles read through the value-package binder in every language rule), created and destroyed.
#include "base/core/memory/kt_memory_system.h"
#include "ui/kt_ui_system.h"
#include "ui/kt_ui_text_style_manager.h"
#include "world/locale/kt_locale_module.h"
#include "world/ui/kt_ui_assets.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool* heap = &KtMemorySystem::getDefault();
  std::vector<uint8_t> bytes(data, data + size);
  KtLocaleModule locale;
  // The first byte picks the language, so the substitutions run too.
  (void)locale.initialiseWith(heap, heap, nullptr, size > 0 ? data[0] % 13 : 0);
  KtUITextStyleManager styles(nullptr, heap, &locale);
  KtUITextStyleAsset asset(KtAssetGuid{});
  asset.textStyles = &styles;
  (void)asset.loadStyles(KtDSTDataBuffer{bytes.data(), static_cast<uint32_t>(bytes.size())});
  // Every factory without a UI system: each must take any block and give it back.
  for (uint8_t kind = KtUIAssetFactory::kPackage; kind <= KtUIAssetFactory::kAnimDatabase; ++kind) {
    KtUIAssetFactory factory(static_cast<KtUIAssetFactory::Kind>(kind), heap, heap, nullptr, &styles);
    KtDSTDataBuffer block{bytes.data(), static_cast<uint32_t>(bytes.size())};
    const KtAssetGuid guid{1, 0};
    if (KtDSTAsset* made = factory.createAsset(&block, &block, &guid, nullptr)) factory.destroyAsset(made, &guid);
  }
  (void)locale.shutdown();
  return 0;
}
