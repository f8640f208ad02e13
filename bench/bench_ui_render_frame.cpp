// One UI frame: 2,000 glyph quads in 40 text batches of 50 and 500 mesh draws, built and
// published by the UI renderer (Kova), beside Dear ImGui building draw lists of the same work
// (Ref): 40 clipped runs of 50 characters laid out and written as quads by ImDrawList::AddText
// with its built-in font, and 500 textured quads each in a draw command of its own.
#include "base/core/memory/kt_memory_system.h"
#include "kt_ui_font_builder.h"  // from tools/
#include "ui/kt_ui_renderer.h"

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
// Both sides draw from these counts. 40 batches of 50 glyphs plus 500 meshes give the 2,500 items
// per iteration that each reports, and the checks inside both loops derive from them too, so a
// count changed here stays matched on the two sides.
constexpr uint32_t kBatches = 40;
constexpr uint32_t kGlyphsPerBatch = 50;
constexpr uint32_t kMeshes = 500;

void kovaFrame(benchmark::State& state) {
  KtIAllocPool* heap = &KtMemorySystem::getDefault();
  KtUIFontBuilder b;
  // Covers codes 32 to 126, 95 glyphs in all. The slots below wrap their codes with i % 95, so
  // each one names a glyph that exists here.
  for (uint16_t ch = 32; ch < 127; ++ch)
    b.glyphs.push_back({ch, 0, 12, 0.1f, 0.2f, 0.3f, 0.4f, 10, 14, 1, 0.5f, 0.75f});
  const std::vector<uint8_t> bytes = b.metadata();
  KtUIFont font(heap, nullptr, "f");
  if (font.loadGlyphs(bytes.data(), uint32_t(bytes.size())) != 0) state.SkipWithError("font");
  KtUIRenderer renderer(heap);
  renderer.fontCreated("f");
  renderer.setGlyphData("f", &font.getTables());
  // Entry i sits at 64 + 16 * i except entry 0, which is moved to the start of the block. Entry 1
  // lands at 80 and entry 14 at 288, so the last one ends at 304, the block size passed to
  // setParameterLayout.
  int32_t offsets[15];
  for (int32_t i = 0; i < 15; ++i) offsets[i] = 64 + 16 * i;
  offsets[0] = 0;
  renderer.setParameterLayout("f", 64 + 16 * 15, offsets);
  (void)renderer.publishFrame();

  std::vector<KtUIGlyphSlot> slots(kGlyphsPerBatch);
  for (uint32_t i = 0; i < kGlyphsPerBatch; ++i) slots[i] = {{float(i) * 12.0f, 0, 0, 1}, uint16_t(32 + i % 95)};
  KtUIGeometryRenderData renderData{{0, 0, 0, 8}};
  KtUIGeometryItem geometry;
  geometry.renderData = &renderData;
  geometry.parameterBlockSize = 128;
  geometry.modelOffset = 0;
  geometry.tintOffset = 64;
  geometry.baseColourModifierOffset = 80;
  KtMatrix4 at;
  for (auto _ : state) {
    for (uint32_t m = 0; m < kMeshes; ++m) {
      // Lays the meshes on a grid 40 wide with a spacing of 30. Mesh 499 falls in column 19, row
      // 12, at (570, 360). The ImGui side uses the same formula.
      at.col[3] = {float(m % 40) * 30.0f, float(m / 40) * 30.0f, 0, 1};
      renderer.drawMesh(geometry, at, KtUIMeshColours{}, 1, 1);
    }
    for (uint32_t t = 0; t < kBatches; ++t) {
      renderer.pushClipRegion(0, 0.0f, 0.9f, 0.0f, 0.9f);
      KtUITextBatch batch;
      batch.font = "f";
      batch.slots = slots.data();
      batch.slotCount = kGlyphsPerBatch;
      batch.matrix.col[3] = {0, float(t) * 16.0f, 0, 1};
      renderer.drawTextBatch(batch, 1, 1, 0.0f);
      (void)renderer.popClipRegion(0);
    }
    // Read before publishFrame, while the frame is still being built. Only the text is expected
    // here, 40 * 50 = 2,000 quads; the meshes do not add to this count.
    if (renderer.getQuadCount() != kBatches * kGlyphsPerBatch) state.SkipWithError("quads");
    (void)renderer.publishFrame();
    benchmark::DoNotOptimize(renderer.getPublishedFrame().vertices);
  }
  state.SetItemsProcessed(state.iterations() * (kBatches * kGlyphsPerBatch + kMeshes));
}

void refImGuiFrame(benchmark::State& state) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);  // builds the built-in font
  ImFont* font = io.Fonts->Fonts[0];
  // The list is used on its own, with no ImGui frame begun, so the shared data it reads is filled
  // by hand. It must outlive the list, which keeps a pointer to it.
  ImDrawListSharedData shared;
  shared.Font = font;
  shared.FontSize = font->FontSize;
  shared.TexUvWhitePixel = io.Fonts->TexUvWhitePixel;
  shared.ClipRectFullscreen = ImVec4(0, 0, 1280, 720);
  ImDrawList list(&shared);
  std::string line;
  for (uint32_t i = 0; i < kGlyphsPerBatch; ++i) line.push_back(char(33 + i % 94));  // no spaces: every one a quad
  for (auto _ : state) {
    // Empties the buffers but keeps their capacity, so after the first iteration the list writes
    // into memory it already owns.
    list._ResetForNewFrame();
    list.PushClipRectFullScreen();
    list.PushTextureID(io.Fonts->TexID);
    for (uint32_t m = 0; m < kMeshes; ++m) {
      const ImVec2 a(float(m % 40) * 30.0f, float(m / 40) * 30.0f);
      // A texture different from the current one is what makes AddImage open a new draw command.
      // Ids start at 1 because the atlas id pushed above was never set and is still null, so an id
      // of 0 would cause no switch.
      list.AddImage(reinterpret_cast<ImTextureID>(uintptr_t(m + 1)), a, ImVec2(a.x + 16, a.y + 16));
    }
    for (uint32_t t = 0; t < kBatches; ++t) {
      // The same region as the Kova side's 0.9 fractions: 1280 * 0.9 = 1152 and 720 * 0.9 = 648.
      // The last run starts at y = 39 * 16 = 624, above the lower edge, so no run is culled.
      list.PushClipRect(ImVec2(0, 0), ImVec2(1152, 648));
      list.AddText(font, font->FontSize, ImVec2(0, float(t) * 16.0f), IM_COL32_WHITE, line.data(),
                   line.data() + line.size());
      list.PopClipRect();
    }
    list.PopTextureID();
    list.PopClipRect();
    // Four vertices a quad: (2,000 + 500) * 4 = 10,000. Fewer would mean that ImGui skipped a
    // glyph and the two sides no longer did equal work.
    if (list.VtxBuffer.Size != int((kBatches * kGlyphsPerBatch + kMeshes) * 4)) state.SkipWithError("quads");
    benchmark::DoNotOptimize(list.VtxBuffer.Data);
  }
  state.SetItemsProcessed(state.iterations() * (kBatches * kGlyphsPerBatch + kMeshes));
  ImGui::DestroyContext(context);
}

BENCHMARK(kovaFrame)->Name("Kova/ui_frame_2000_glyphs_500_meshes");
BENCHMARK(refImGuiFrame)->Name("Ref/ui_frame_2000_glyphs_500_meshes");
} // namespace
