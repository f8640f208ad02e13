// One paragraph of 2,000 characters laid out by the text element (Kova: tokens, word wrap to a
// 400-unit box, full justification) and its glyph quads written by the UI renderer, beside Dear
// ImGui laying out and writing the same text word-wrapped at 400 pixels with its built-in font
// of the same size (Ref). ImGui does not justify; both write one quad per visible character.
#include "base/core/memory/kt_memory_system.h"
#include "kt_ui_font_builder.h"      // from tools/
#include "ui/kt_test_ui_services.h"  // from tests/
#include "ui/kt_ui_renderer.h"
#include "ui/kt_ui_text_element.h"
#include "ui/kt_ui_text_style_manager.h"

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr float kFontSize = 13.0f;
constexpr float kBox = 400.0f;

// Stepping by 7 through 13 words visits all of them before any repeats, since the two share no
// factor: "lap", "through", "corner" and so on. The text is the same on every call, so both sides
// lay out the same paragraph.
std::string paragraph() {
  static const char* const words[] = {"kart", "drift", "boost", "lap", "corner", "rival", "shortcut", "finish",
                                      "a", "the", "through", "well-timed", "jump"};
  std::string text;
  for (uint32_t i = 0; text.size() < 2000; ++i) {
    text += words[(i * 7 + 3) % 13];
    text += ' ';
  }
  // The loop stops at the first length of 2,000 or more; this trims the excess, which may cut the
  // last word short.
  text.resize(2000);
  return text;
}

void kovaParagraph(benchmark::State& state) {
  KtIAllocPool* heap = &KtMemorySystem::getDefault();
  KtUIFontBuilder b;
  // This name ties the set-up together: the style's font, the renderer's font and the findFont
  // lookup all have to use it.
  b.name = "mono";
  b.size = kFontSize;
  for (uint16_t ch = 32; ch < 127; ++ch) b.glyphs.push_back({ch, 0, 7, 0.1f, 0.2f, 0.3f, 0.4f, 6, 9, 1, 0, 9});
  b.materials = {{"atlas", 1}};
  const std::vector<uint8_t> metadata = b.metadata(), database = b.database();
  KtTestUIServices services(heap);
  KtUITextStyleManager styles(nullptr, heap, nullptr);
  services.styles = &styles;
  char name[32];
  if (styles.addFontMetadata(metadata.data(), uint32_t(metadata.size()), name) != 0 ||
      styles.addFontDatabase(database.data(), uint32_t(database.size()), name) != 0)
    state.SkipWithError("font");
  KtUITextStyle* style = styles.createStyle("default");
  std::strcpy(style->font, "mono");
  style->height = kFontSize;
  style->hAlign = KtUITextElement::kFull;
  style->wrapping = KtUITextElement::kWordWrap;
  KtUIRenderer renderer(heap);
  renderer.fontCreated("mono");
  renderer.setGlyphData("mono", &styles.findFont("mono")->getTables());
  int32_t offsets[15];
  for (int32_t i = 0; i < 15; ++i) offsets[i] = 16 * i;
  renderer.setParameterLayout("mono", 16 * 15, offsets);
  (void)renderer.publishFrame();
  KtUITextElement element(&services);
  element.setStyle(style);
  // The height of 0 does not limit the text: the check after the loop expects at least 20 lines.
  element.setBox(kBox, 0);
  element.setAlwaysActive(true);
  const std::string text = paragraph();
  // The length passed counts the terminating zero, so it is 2,001 for the 2,000 characters.
  element.setText(text.c_str(), uint32_t(text.size() + 1));
  KtUIDrawContext context;
  context.sink = &renderer;
  uint32_t quads = 0;
  for (auto _ : state) {
    // Called explicitly so that each iteration pays for wrapping and justifying again, although
    // the text never changes.
    element.layout();
    element.draw(context);
    // Taken before publishFrame, because the count belongs to the frame still being built, while
    // the vertices below come from the published one.
    quads = renderer.getQuadCount();
    (void)renderer.publishFrame();
    benchmark::DoNotOptimize(renderer.getPublishedFrame().vertices);
  }
  // Fewer than 20 lines would put over 100 characters on each, a sign that the wrap did not
  // happen.
  if (quads == 0 || element.getLines().count() < 20) state.SkipWithError("nothing laid out");
  state.counters["lines"] = double(element.getLines().count());
  state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}

void refImGuiParagraph(benchmark::State& state) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
  // The font list is filled only when the atlas is built, which the call above triggers, so this
  // index is not valid any earlier.
  ImFont* font = io.Fonts->Fonts[0];
  ImDrawListSharedData shared;
  shared.Font = font;
  shared.FontSize = kFontSize;
  shared.TexUvWhitePixel = io.Fonts->TexUvWhitePixel;
  // ImGui drops lines that fall outside the clip rectangle. One this large keeps every line of the
  // paragraph, so the whole text is written.
  shared.ClipRectFullscreen = ImVec4(-1e5f, -1e5f, 1e5f, 1e5f);
  ImDrawList list(&shared);
  const std::string text = paragraph();
  for (auto _ : state) {
    list._ResetForNewFrame();
    list.PushClipRectFullScreen();
    // AddText expects the font's own atlas to be the current texture, so this has to come before
    // it.
    list.PushTextureID(io.Fonts->TexID);
    list.AddText(font, kFontSize, ImVec2(0, 0), IM_COL32_WHITE, text.data(), text.data() + text.size(), kBox);
    list.PopTextureID();
    list.PopClipRect();
    benchmark::DoNotOptimize(list.VtxBuffer.Data);
  }
  // The reset happens at the start of an iteration, so the buffer still holds the last paragraph
  // here.
  if (list.VtxBuffer.Size == 0) state.SkipWithError("nothing written");
  state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
  ImGui::DestroyContext(context);
}

BENCHMARK(kovaParagraph)->Name("Kova/ui_text_paragraph_2000_wrapped");
BENCHMARK(refImGuiParagraph)->Name("Ref/ui_text_paragraph_2000_wrapped");
} // namespace
