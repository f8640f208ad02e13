// Random paragraphs through the text element: the first bytes choose the box, the wrapping and
// alignment keys and the flags, the rest is the UTF-8 text (valid or not) with its markup tags
// (colours, styles, wrap and verbatim switches, line breaks). It is laid out and drawn.
#include "base/core/memory/kt_memory_system.h"
#include "kt_ui_font_builder.h"  // from tools/
#include "ui/kt_test_ui_services.h"  // from tests/
#include "ui/kt_ui_renderer.h"
#include "ui/kt_ui_text_element.h"
#include "ui/kt_ui_text_style_manager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Lays out and draws one text element per input against fonts and styles built in memory. The Host
// is built once and shared by later inputs, while the element, sink and context are new each time.
// Drawing passes batches to the sink, which traps on an oversized one, and the finished lines are
// then checked against the run table.
struct CountingSink final : KtIUIGeometrySink {
  void submitGeometry(const KtUIGeometryItem&, const KtMatrix4&, const KtUIColourSet&, uint8_t, uint8_t) override {}
  void submitText(KtUITextBatch& batch, uint8_t, uint8_t, float) override {
    // A batch may fill its slots exactly; one slot more than kGlyphsPerBatch stops the run.
    if (batch.slotCount > KtUITextElement::kGlyphsPerBatch) __builtin_trap();
    glyphs += batch.slotCount;
  }
  uint64_t glyphs = 0;
};

struct Host {
  Host() {
    KtUIFontBuilder b;
    b.name = "mono";
    b.size = 10.0f;
    // Covers the 95 printable ASCII codes, 32 to 126; the next line adds five codes beyond ASCII.
    for (uint16_t c = 32; c < 127; ++c) b.glyphs.push_back({c, 1, 9});
    for (uint16_t c : {0x2026, 0x3001, 0x3002, 0x4E00, 0xA0}) b.glyphs.push_back({c, 0, 10});
    b.materials = {{"atlas", 1}};
    metadata = b.metadata();
    database = b.database();
    char name[32];
    (void)styles.addFontMetadata(metadata.data(), uint32_t(metadata.size()), name);
    (void)styles.addFontDatabase(database.data(), uint32_t(database.size()), name);
    for (const char* styleName : {"default", "big", "tall"}) std::strcpy(styles.createStyle(styleName)->font, "mono");
    const_cast<KtUITextStyle*>(styles.findStyle("big"))->height = 2.5f;
    const_cast<KtUITextStyle*>(styles.findStyle("tall"))->inheritLineHeight = true;
    const_cast<KtUITextStyle*>(styles.findStyle("tall"))->tracking = 0.25f;
    services.styles = &styles;
  }
  KtTestUIServices services{&KtMemorySystem::getDefault()};
  KtUITextStyleManager styles{nullptr, &KtMemorySystem::getDefault(), nullptr};
  std::vector<uint8_t> metadata, database;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  // Allocated once and never deleted, so the styles and the font bytes they were given stay alive
  // for every later input.
  static Host& host = *new Host();
  KtUITextElement element(&host.services);
  element.setStyle(element.findStyle((data[0] & 1) ? "big" : "nosuch"));
  element.setBox(float(data[1] % 64) * 0.5f, float(data[2] % 16));
  KtUITextOverrides& o = element.overrides();
  // One byte feeds two keys: data[3] = 43 gives wrapping 43 % 6 = 1 and hAlign (43 >> 3) % 5 = 0.
  o.wrapping = data[3] % 6;
  o.hAlign = (data[3] >> 3) % 5;
  o.vAlign = data[4] % 6;
  o.tracking = float(data[4] >> 4) * 0.1f;
  o.lineIndent = float(data[5] % 8);
  // The mask marks which override fields were set; a field added above needs its bit here too.
  o.mask |= KtUITextOverrides::kWrapping | KtUITextOverrides::kHAlign | KtUITextOverrides::kVAlign |
            KtUITextOverrides::kTracking | KtUITextOverrides::kLineIndent;
  element.setFlag(KtUITextElement::kDocument, (data[5] & 0x40) != 0);
  element.setFlag(KtUITextElement::kVerbatim, (data[5] & 0x80) != 0);
  element.setScrolling((data[0] & 2) != 0, float(data[0] >> 4));
  element.setAlwaysActive(true);
  const std::string text(reinterpret_cast<const char*>(data + 6), size - 6);
  // The length counts the terminator, so a six-byte input passes an empty string with length 1.
  element.setText(text.c_str(), uint32_t(text.size() + 1));
  CountingSink sink;
  KtUIDrawContext context;
  context.sink = &sink;
  element.draw(context);
  element.setText(text.c_str(), uint32_t(text.size() + 1));  // scrolling lays out again
  element.draw(context);
  // Each line's runs must end within the run table; ending exactly at its count is allowed.
  for (const KtUITextLine& line : element.getLines())
    if (line.firstRun + line.runCount > element.getRuns().count()) __builtin_trap();
  return 0;
}
