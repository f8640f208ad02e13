// UI font blocks: the first byte chooses a "UIFM" glyph-table block or a "UIFD" material block,
// the rest is the block. It is read through the text-style manager (which names the font by
// the block), a text is measured, and both halves are taken out again.
#include "base/core/memory/kt_memory_system.h"
#include "ui/kt_ui_font.h"
#include "ui/kt_ui_text_style_manager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // One manager for the run (its batch pool is large): every input takes its font out again.
  static KtUITextStyleManager& manager = *new KtUITextStyleManager(nullptr, &KtMemorySystem::getDefault(), nullptr);
  std::vector<uint8_t> block(data + 1, data + size);  // a block of exactly its size, for the sanitiser
  char name[KtUITextStyleManager::kNameSize] = {};
  const auto bytes = static_cast<uint32_t>(block.size());
  const bool glyphs = (data[0] & 1) == 0;
  if ((glyphs ? manager.addFontMetadata(block.data(), bytes, name)
              : manager.addFontDatabase(block.data(), bytes, name)) > 1 &&
      manager.findFont(name) == nullptr)
    return 0;
  if (KtUIFont* font = manager.findFont(name)) {
    const uint16_t text[] = {'A', 0x416, 10, 'b', 0xFFFF, '?', 0};
    float out[4];
    font->measureText(out, text, 1.0f, 0.5f, 1);
    font->measureRange(out, text, text + 6, 2.0f, 0.0f, 2);
    font->measureGlyph(out, 0x37, 1.0f, 0.0f, 0);
  }
  (void)(glyphs ? manager.removeFontMetadata(name) : manager.removeFontDatabase(name));
  return 0;
}
