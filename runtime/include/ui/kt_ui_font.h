// A UI font: the glyph, character and kerning tables text layout measures with (from a "UIFM"
// block) and one material batch per glyph material (from a "UIFD" block).
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;

// 48 bytes as stored: four 16-bit metrics, then the texture rectangle and quad shape.
struct KtUIGlyphRecord {
  int16_t metrics[4];  // [2] horizontal offset, [3] advance
  float u0, v0, u1, v1;
  float width, height, margin;
  float bottom, top;
  uint32_t unused;
};
static_assert(sizeof(KtUIGlyphRecord) == 48);

// The tables of one metadata block, owned by the font: nothing points into the asset, so the
// asset may go (or be shared by another font) while the tables live.
struct KtUIGlyphTables {
  static constexpr uint16_t kNone = 65535;

  float size = 0.0f;    // S: glyph metrics are in units of 1/S
  float extent = 0.0f;  // M: the vertical extent measurement reports
  uint16_t defaultChar = 0;
  uint32_t version = 0;  // 2 once read: version 1 records were widened on the copy
  float ascender = 0.0f;
  float descender = 0.0f;
  uint16_t glyphCount = 0;
  uint16_t classCount = 0;
  const uint16_t* pages[256] = {};       // glyph index per character, by high byte
  const KtUIGlyphRecord* glyphs = nullptr;
  const uint16_t* classPages[256] = {};  // kerning class per character
  const int8_t* kerning = nullptr;       // classCount x classCount

  // The glyph of ch; null when its page is absent or it has none (65535, or an index past the
  // table). Inline: text layout and the glyph quads look up every character.
  const KtUIGlyphRecord* lookup(uint16_t ch) const {
    const uint16_t* page = pages[ch >> 8];
    if (page == nullptr) return nullptr;
    const uint16_t index = page[ch & 0xFF];
    return index < glyphCount ? &glyphs[index] : nullptr;
  }
  // The glyph of ch, else of the default character, else null.
  const KtUIGlyphRecord* find(uint16_t ch) const {
    const KtUIGlyphRecord* glyph = lookup(ch);
    return glyph != nullptr ? glyph : lookup(defaultChar);
  }
  // Kerning units between ch and next; 0 unless both have a class. Inline: measuring and the
  // glyph positions ask it for every pair.
  int32_t kern(uint16_t ch, uint16_t next) const {
    if (classCount == 0) return 0;
    const uint16_t* a = classPages[ch >> 8];
    const uint16_t* b = classPages[next >> 8];
    if (a == nullptr || b == nullptr) return 0;
    const uint16_t row = a[ch & 0xFF];
    const uint16_t column = b[next & 0xFF];
    if (row >= classCount || column >= classCount) return 0;  // 65535 included
    return kerning[row * classCount + column];
  }
};

// Maps one UTF-16 unit for the text cases; the font folds ASCII without one.
class KtIUICaseMapper {
public:
  virtual ~KtIUICaseMapper() = default;
  virtual uint16_t toUpper(uint16_t ch) const = 0;
  virtual uint16_t toLower(uint16_t ch) const = 0;
};

// One material of the font's glyphs, as the database names it.
struct KtUIFontBatch {
  char material[17] = {};  // the record's 16 name bytes, terminated
  uint64_t resourceId = 0;
};

// Where a font's drawing data goes on the render side; null keeps the font measure-only.
class KtIUIRenderFontSink {
public:
  virtual ~KtIUIRenderFontSink() = default;
  virtual void fontCreated(const char* name) = 0;
  virtual void fontDestroyed(const char* name) = 0;
  virtual void addMaterial(const char* font, const KtUIFontBatch& batch) = 0;
  // Null when the glyph tables go.
  virtual void setGlyphData(const char* font, const KtUIGlyphTables* tables) = 0;
};

class KtUIFont {
public:
  static constexpr uint32_t kNameSize = 32;
  static constexpr uint32_t kMetadataHeaderSize = 94;  // up to the character page table
  static constexpr uint32_t kDatabaseRecordSize = 112;
  enum TextCase : uint32_t { kAsWritten = 0, kUpper = 1, kLower = 2 };

  // The name as a metadata (byte 42) or database (first record) block gives it, up to 31
  // characters; 86 (logged) when the block cannot hold it.
  [[nodiscard]] static KtErrorCode readMetadataName(const void* data, uint32_t size, char (&out)[kNameSize]);
  [[nodiscard]] static KtErrorCode readDatabaseName(const void* data, uint32_t size, char (&out)[kNameSize]);

  // Tables come from allocator, batches from batchPool (allocator when null).
  KtUIFont(KtIAllocPool* allocator, KtIAllocPool* batchPool, const char* name, KtIUIRenderFontSink* sink = nullptr);
  ~KtUIFont();
  KtUIFont(const KtUIFont&) = delete;
  KtUIFont& operator=(const KtUIFont&) = delete;

  // Reads the tables into memory of the font's own; the block is never written. 86 for a
  // block whose tables do not fit in it, 43 for a version other than 1 or 2, 12 without
  // memory: the font keeps no glyph data then.
  [[nodiscard]] KtErrorCode loadGlyphs(const void* data, uint32_t size);
  // One batch per material record, the first of a repeated name kept; 86 when the records do
  // not fit in the block (the batches read before stay).
  [[nodiscard]] KtErrorCode loadMaterials(const void* data, uint32_t size);
  void dropGlyphs();
  void releaseMaterials();

  bool hasGlyphs() const { return m_glyphBlock != nullptr; }
  bool hasBatches() const { return m_batches.count() != 0; }
  const KtUIGlyphTables& getTables() const { return m_tables; }
  const KtUIFontBatch* findBatch(const char* material) const;
  uint32_t getBatchCount() const { return m_batches.count(); }
  const char* getName() const { return m_name; }
  void setCaseMapper(const KtIUICaseMapper* mapper) { m_caseMapper = mapper; }

  float getAscentRatio() const;
  float getDescentRatio() const;
  float scaleAscent(float x) const;
  // Each writes {width, height, extent, extent}; zeros without glyph data.
  void measureGlyph(float out[4], uint16_t ch, float scale, float tracking, uint32_t textCase) const;
  void measureText(float out[4], const uint16_t* text, float scale, float tracking, uint32_t textCase) const;
  void measureRange(float out[4], const uint16_t* first, const uint16_t* last, float scale, float tracking,
                    uint32_t textCase) const;
  // The width measureRange reports, for the common word: as written, in a font without kerning,
  // every character with a glyph and no line feed. False, and nothing written, for any other.
  // Inline: layout asks it of every word.
  bool measurePlainWidth(float& width, const uint16_t* first, const uint16_t* last, float scale, float tracking,
                         uint32_t textCase) const {
    if (textCase != kAsWritten || m_tables.classCount != 0 || !hasGlyphs() || first == nullptr) return false;
    int32_t units = 0;
    for (const uint16_t* at = first; at < last; ++at) {
      const KtUIGlyphRecord* glyph = plainGlyph(*at);
      if (glyph == nullptr) return false;
      units += glyph->metrics[2] + glyph->metrics[3];
    }
    const float line = float(units) / m_tables.size + float(last - first) * tracking;
    width = scale * (line > 0.0f ? line : 0.0f);
    return true;
  }

  // The record of ch as written, as m_tables.lookup answers it; null for a line feed too.
  // Inline: measuring and emission ask it of every character, most of them ASCII.
  const KtUIGlyphRecord* plainGlyph(uint16_t ch) const {
    return ch < kAsciiCount ? m_ascii[ch] : m_tables.lookup(ch);
  }

  // ch through the text case (1 upper, 2 lower).
  uint16_t applyCase(uint16_t ch, uint32_t textCase) const;
  // The glyph ch shows and the character it shows: a missing character takes the default's
  // glyph first, the case then maps what was written. Null without either.
  const KtUIGlyphRecord* shownGlyph(uint16_t ch, uint32_t textCase, uint16_t& shown) const;
  // The font's batch when it has exactly one: a font drawn from one atlas serves every
  // character with it.
  const KtUIFontBatch* getOnlyBatch() const;

private:
  void measureSpan(float out[4], const uint16_t* first, const uint16_t* last, float scale, float tracking,
                   uint32_t textCase, float lineFeedHeight) const;

  KtIAllocPool* m_allocator;
  KtIAllocPool* m_batchPool;
  KtIUIRenderFontSink* m_sink;
  const KtIUICaseMapper* m_caseMapper = nullptr;
  char m_name[kNameSize] = {};
  KtUIGlyphTables m_tables;
  void* m_glyphBlock = nullptr;  // owns every table m_tables points to
  static constexpr uint16_t kAsciiCount = 128;
  const KtUIGlyphRecord* m_ascii[kAsciiCount] = {};  // m_tables.lookup of each, the line feed's null
  KtHashMap<const char*, KtUIFontBatch*> m_batches;  // keyed by the batch's own name
};
