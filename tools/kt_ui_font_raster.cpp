// Rasterises a TrueType font with FreeType into a UI font: kt_ui_font_raster FONT.ttf NAME PIXELS
// GROUP_ID OUTPUT_DIR writes NAME.uifm (glyph metrics and character pages of printable ASCII and
// Latin-1, kerning classes from the font's kerning pairs), NAME.uifd (one material naming the mesh
// group GROUP_ID, decimal) and the glyph atlas (white with the coverage as alpha, BGRA8) as a
// texture asset: its texels in NAME_glyphs.dat, its "TX" blob in NAME_glyphs.info.
#include "kt_texture_builder.h"
#include "kt_ui_font_builder.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {
constexpr uint32_t kAtlas = 512;
constexpr int32_t kPadding = 2;  // the quad's margin
constexpr int32_t kSpacing = 2 * kPadding;  // texels between glyphs: no margin reaches a neighbour

bool save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (out) return true;
  std::fprintf(stderr, "kt_ui_font_raster: cannot write %s\n", path.c_str());
  return false;
}

struct Shelf {
  uint32_t x = kPadding, y = kPadding, rowHeight = 0;
  // The place of a w x h glyph; false when the atlas is full.
  bool place(uint32_t w, uint32_t h, uint32_t& outX, uint32_t& outY) {
    if (x + w + kPadding > kAtlas) {
      x = kPadding;
      y += rowHeight + kSpacing;
      rowHeight = 0;
    }
    if (y + h + kPadding > kAtlas) return false;
    outX = x;
    outY = y;
    x += w + kSpacing;
    if (h > rowHeight) rowHeight = h;
    return true;
  }
};

std::vector<uint16_t> characters() {
  std::vector<uint16_t> out;
  for (uint16_t ch = 32; ch < 127; ++ch) out.push_back(ch);
  for (uint16_t ch = 160; ch < 256; ++ch) out.push_back(ch);
  out.push_back(0x2026);  // the ellipsis that truncated text ends with
  return out;
}
} // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: kt_ui_font_raster FONT.ttf NAME PIXELS GROUP_ID OUTPUT_DIR\n");
    return 2;
  }
  const std::string name = argv[2], dir = argv[5];
  const int pixels = std::atoi(argv[3]);
  const uint64_t group = std::strtoull(argv[4], nullptr, 10);
  FT_Library library;
  FT_Face face;
  if (pixels < 4 || pixels > 128 || FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0) {
    std::fprintf(stderr, "kt_ui_font_raster: cannot open %s at %d pixels\n", argv[1], pixels);
    return 1;
  }
  KtUIFontBuilder b;
  b.name = name;
  b.size = float(pixels);
  b.ascender = float(face->size->metrics.ascender) / 64.0f;
  b.descender = float(face->size->metrics.descender) / 64.0f;
  b.extent = b.ascender - b.descender;
  b.defaultChar = '?';
  b.materials = {{name, group}};
  std::vector<uint32_t> texels(kAtlas * kAtlas, 0x00FFFFFFu);
  Shelf shelf;
  for (uint16_t ch : characters()) {
    const FT_UInt index = FT_Get_Char_Index(face, ch);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    uint32_t x = 0, y = 0;
    if (!shelf.place(bitmap.width, bitmap.rows, x, y)) {
      std::fprintf(stderr, "kt_ui_font_raster: the atlas is full at U+%04X\n", ch);
      FT_Done_Face(face);
      FT_Done_FreeType(library);
      return 1;
    }
    for (uint32_t row = 0; row < bitmap.rows; ++row)
      for (uint32_t column = 0; column < bitmap.width; ++column) {
        const uint8_t coverage = bitmap.buffer[row * uint32_t(bitmap.pitch) + column];
        texels[(y + row) * kAtlas + x + column] = uint32_t(coverage) << 24 | 0x00FFFFFFu;
      }
    // Metrics in pixels (the font's units over S = pixels); the quad hangs from the glyph's top
    // at its origin, so the record's height and width are the bitmap's, the margin the padding.
    KtUIFontBuilder::Glyph g;
    g.ch = ch;
    g.offset = int16_t(slot->bitmap_left);
    g.advance = int16_t(slot->advance.x / 64 - slot->bitmap_left);
    const float m = float(kPadding) / float(kAtlas);
    g.u0 = float(x) / float(kAtlas) - m;
    g.u1 = float(x + bitmap.width) / float(kAtlas) + m;
    // v counts from the atlas's last row: the renderer samples at 1 - v, the texels' first row at 0.
    g.v0 = 1.0f - (float(y) / float(kAtlas) - m);
    g.v1 = 1.0f - (float(y + bitmap.rows) / float(kAtlas) + m);
    g.width = float(bitmap.width);
    g.height = float(bitmap.rows);
    g.margin = float(kPadding);
    g.top = float(slot->bitmap_top);
    g.bottom = float(slot->bitmap_top) - float(bitmap.rows);
    b.glyphs.push_back(g);
  }
  // Kerning: each character its own class, the pairs FreeType knows (most fonts: none at all).
  if (FT_HAS_KERNING(face)) {
    std::vector<uint16_t> kerned;
    for (const auto& g : b.glyphs)
      if (g.ch < 127) kerned.push_back(g.ch);
    b.classCount = uint16_t(kerned.size());
    b.kerning.assign(size_t(b.classCount) * b.classCount, 0);
    for (uint16_t i = 0; i < b.classCount; ++i) {
      b.classes[kerned[i]] = i;
      for (uint16_t j = 0; j < b.classCount; ++j) {
        FT_Vector k;
        if (FT_Get_Kerning(face, FT_Get_Char_Index(face, kerned[i]), FT_Get_Char_Index(face, kerned[j]),
                           FT_KERNING_DEFAULT, &k) == 0)
          b.kerning[size_t(i) * b.classCount + j] = int8_t(k.x / 64);
      }
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  const KtTextureSource atlas = KtTextureSource::plain2D(0x1001 /* BGRA8 */, kAtlas, kAtlas, texels);
  const bool ok = save(dir + "/" + name + ".uifm", b.metadata()) && save(dir + "/" + name + ".uifd", b.database()) &&
                  save(dir + "/" + name + "_glyphs.dat", atlas.data) && save(dir + "/" + name + "_glyphs.info", atlas.blob());
  if (ok) std::printf("kt_ui_font_raster: %s: %zu glyphs at %d pixels\n", name.c_str(), b.glyphs.size(), pixels);
  return ok ? 0 : 1;
}
