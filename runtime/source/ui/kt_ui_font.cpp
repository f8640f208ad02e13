// Reading a UI font's two blocks and measuring text with its tables.
#include "ui/kt_ui_font.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"

#include <algorithm>
#include <cstring>

namespace {
// Little-endian reads over the block with a sticky failure: read a group, check once.
struct BlockCursor {
  const uint8_t* data;
  uint32_t size;
  uint32_t at = 0;
  bool failed = false;

  bool take(uint32_t bytes) {
    // Comparing with size - at cannot wrap as long as at stays within size, which holds once a
    // cursor starts inside its block. The assignment inside the return sets the flag and yields
    // false; from then on each later take fails too and at stops moving.
    if (failed || bytes > size - at) return !(failed = true);
    at += bytes;
    return true;
  }
  template <class T>
  T read() {
    // A failed read gives zero, so a class count past the end becomes 0 and the walk can go on to
    // the one check of failed.
    T value{};
    const uint32_t from = at;
    if (take(sizeof(T))) std::memcpy(&value, data + from, sizeof(T));
    return value;
  }
};

template <class T>
T readAt(const uint8_t* data, uint32_t offset) {
  // There is no bounds test here: the caller must have checked that offset + sizeof(T) lies inside
  // the block. Copying bytes allows an unaligned offset.
  T value;
  std::memcpy(&value, data + offset, sizeof(T));
  return value;
}

// Page table: 256 u16 entries, a 256 followed by that page's 256 entries. The offsets of the
// present pages (0 for absent) are recorded; false when the table runs past the block.
bool walkPages(BlockCursor& cursor, uint32_t (&offsets)[256], uint32_t& present) {
  present = 0;
  for (uint32_t& offset : offsets) {
    // 0 can mean absent because loadGlyphs starts the cursor past the header, so a present page
    // has a non-zero offset.
    offset = 0;
    if (cursor.read<uint16_t>() != 256) continue;
    offset = cursor.at;
    ++present;
    cursor.take(256 * sizeof(uint16_t));
  }
  return !cursor.failed;
}

// Result of the first pass over the block: offsets into the source data and counts, from which
// loadGlyphs sizes one allocation before it copies anything.
struct GlyphLayout {
  uint32_t glyphsAt, recordSize;
  uint32_t pages[256], pageCount;
  uint32_t classPages[256], classPageCount;
  uint32_t kerningAt;
};

// Copies present pages into place, advancing out; unlisted pages stay null.
void copyPages(const uint8_t* data, const uint32_t (&offsets)[256], const uint16_t* (&pages)[256], uint8_t*& out) {
  for (uint32_t i = 0; i < 256; ++i) {
    if (offsets[i] == 0) continue;
    std::memcpy(out, data + offsets[i], 512);
    pages[i] = reinterpret_cast<const uint16_t*>(out);
    out += 512;
  }
}

uint16_t foldAscii(uint16_t ch, uint32_t textCase) {
  if (textCase == KtUIFont::kUpper && ch >= 'a' && ch <= 'z') return static_cast<uint16_t>(ch - 32);
  if (textCase == KtUIFont::kLower && ch >= 'A' && ch <= 'Z') return static_cast<uint16_t>(ch + 32);
  return ch;
}

// A missing glyph is worth 0, so measuring goes on past characters the font lacks.
int32_t glyphAdvance(const KtUIGlyphRecord* glyph) {
  return glyph == nullptr ? 0 : glyph->metrics[2] + glyph->metrics[3];
}
} // namespace

KtErrorCode KtUIFont::readMetadataName(const void* data, uint32_t size, char (&out)[kNameSize]) {
  KT_FAIL_IF(data == nullptr || size < kMetadataHeaderSize, KtErr::kMalformed, "UI font: metadata of %u bytes", size);
  // One byte more than is copied, zeroed, so a name that fills all 34 bytes still ends in a zero.
  char field[35] = {};  // bytes 42 to 75
  std::memcpy(field, static_cast<const uint8_t*>(data) + 42, 34);
  (void)KtString::copyBounded(out, field, sizeof(out));
  return 0;
}

KtErrorCode KtUIFont::readDatabaseName(const void* data, uint32_t size, char (&out)[kNameSize]) {
  KT_FAIL_IF(data == nullptr || size < 8, KtErr::kMalformed, "UI font: database of %u bytes", size);
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Added in 64 bits: with a stored offset of 0xFFFFFFFF a 32-bit sum would wrap to 3 and pass the
  // size test below.
  const uint64_t table = 4ull + readAt<uint32_t>(bytes, 4);
  KT_FAIL_IF(table + kDatabaseRecordSize > size, KtErr::kMalformed, "UI font: database header past %u bytes", size);
  const char* name = reinterpret_cast<const char*>(bytes + table);
  KT_FAIL_IF(strnlen(name, kNameSize) >= kNameSize, KtErr::kNameTooLong, "UI font: database name too long");
  std::memcpy(out, name, strnlen(name, kNameSize) + 1);
  return 0;
}

KtUIFont::KtUIFont(KtIAllocPool* allocator, KtIAllocPool* batchPool, const char* name, KtIUIRenderFontSink* sink)
    : m_allocator(allocator), m_batchPool(batchPool != nullptr ? batchPool : allocator), m_sink(sink),
      m_batches(allocator) {
  (void)KtString::copyBounded(m_name, name != nullptr ? name : "", sizeof(m_name));
  if (m_sink != nullptr) m_sink->fontCreated(m_name);
}

KtUIFont::~KtUIFont() {
  dropGlyphs();
  releaseMaterials();
  if (m_sink != nullptr) m_sink->fontDestroyed(m_name);
}

KtErrorCode KtUIFont::loadGlyphs(const void* data, uint32_t size) {
  // The old glyphs go before the new block is examined, so a failed load leaves the font with no
  // glyphs, not with the former ones.
  dropGlyphs();
  KT_FAIL_IF(data == nullptr || size < kMetadataHeaderSize, KtErr::kMalformed, "UI font %s: metadata of %u bytes",
             m_name, size);
  const auto* bytes = static_cast<const uint8_t*>(data);
  KtUIGlyphTables tables;
  tables.size = readAt<float>(bytes, 0);
  tables.extent = readAt<float>(bytes, 4);
  tables.defaultChar = readAt<uint16_t>(bytes, 8);
  tables.version = readAt<uint32_t>(bytes, 76);
  tables.ascender = readAt<float>(bytes, 84);
  tables.descender = readAt<float>(bytes, 88);
  tables.glyphCount = readAt<uint16_t>(bytes, 92);
  KT_FAIL_IF(tables.version != 1 && tables.version != 2, KtErr::kUnsupportedVersion, "UI font %s: version %u",
             m_name, tables.version);
  // Sizes divide every metric; one that is not a positive number would make every width NaN.
  KT_FAIL_IF(!(tables.size > 0.0f && tables.size < 1e30f), KtErr::kMalformed, "UI font %s: size %g", m_name,
             static_cast<double>(tables.size));

  GlyphLayout layout{};
  BlockCursor cursor{bytes, size, kMetadataHeaderSize};
  walkPages(cursor, layout.pages, layout.pageCount);
  layout.recordSize = tables.version == 2 ? 48 : 8;
  layout.glyphsAt = cursor.at;
  cursor.take(tables.glyphCount * layout.recordSize);
  tables.classCount = cursor.read<uint16_t>();
  walkPages(cursor, layout.classPages, layout.classPageCount);
  layout.kerningAt = cursor.at;
  // The cast matters: two uint16_t operands are promoted to int, where 65535 * 65535 does not fit,
  // while it does fit in uint32_t.
  cursor.take(uint32_t(tables.classCount) * tables.classCount);
  KT_FAIL_IF(cursor.failed, KtErr::kMalformed, "UI font %s: tables run past %u bytes", m_name, size);

  const uint32_t glyphBytes = tables.glyphCount * uint32_t(sizeof(KtUIGlyphRecord));
  const uint32_t total = glyphBytes + (layout.pageCount + layout.classPageCount) * 512u +
                         uint32_t(tables.classCount) * tables.classCount;
  // One block holds records, pages, class pages and kerning in that order, so one free releases
  // them all. At least one byte is requested, because a non-null m_glyphBlock is how dropGlyphs
  // knows that tables are loaded.
  auto* block = static_cast<uint8_t*>(m_allocator->allocateAligned(total > 0 ? total : 1, 16));
  KT_FAIL_IF(block == nullptr, KtErr::kNoMemory, "UI font %s: no room for %u bytes of tables", m_name, total);
  // Version 1 records hold the four metrics only: widened here, zeros beyond them.
  std::memset(block, 0, glyphBytes);
  auto* glyphs = reinterpret_cast<KtUIGlyphRecord*>(block);
  for (uint32_t i = 0; i < tables.glyphCount; ++i)
    std::memcpy(&glyphs[i], bytes + layout.glyphsAt + i * layout.recordSize, layout.recordSize);
  tables.glyphs = glyphs;
  tables.version = 2;
  uint8_t* out = block + glyphBytes;
  copyPages(bytes, layout.pages, tables.pages, out);
  copyPages(bytes, layout.classPages, tables.classPages, out);
  std::memcpy(out, bytes + layout.kerningAt, uint32_t(tables.classCount) * tables.classCount);
  tables.kerning = reinterpret_cast<const int8_t*>(out);

  char header[kNameSize];
  if (readMetadataName(data, size, header) == 0 && std::strcmp(header, "icons") == 0) {
    // The icon font's two wide symbols need room the artwork's records do not give them.
    for (auto [ch, extra] : {std::pair<uint16_t, int16_t>{0x37, 32}, {0x22, 16}}) {
      // The entry is checked against glyphCount because page values come straight from the data. A
      // metrics[3] of 10 becomes 42 for 0x37 and 26 for 0x22.
      const uint16_t* page = tables.pages[0];
      if (page != nullptr && page[ch] < tables.glyphCount)
        glyphs[page[ch]].metrics[3] = static_cast<int16_t>(glyphs[page[ch]].metrics[3] + extra);
    }
  }
  // The members are filled after the last step that can fail. The sink then gets the address of
  // m_tables, so the tables must stay in place until dropGlyphs passes null.
  m_tables = tables;
  m_glyphBlock = block;
  // Line feed is left null even if the font has a glyph for it, as measureSpan treats 10 as a line
  // break.
  for (uint16_t ch = 0; ch < kAsciiCount; ++ch) m_ascii[ch] = ch != 10 ? m_tables.lookup(ch) : nullptr;
  if (m_sink != nullptr) m_sink->setGlyphData(m_name, &m_tables);
  return 0;
}

KtErrorCode KtUIFont::loadMaterials(const void* data, uint32_t size) {
  char header[kNameSize];
  if (KtErrorCode code = readDatabaseName(data, size, header)) return code;  // a long name: no batch
  const auto* bytes = static_cast<const uint8_t*>(data);
  const uint32_t table = 4 + readAt<uint32_t>(bytes, 4);  // readDatabaseName checked it fits
  // At least 1, since readDatabaseName made sure that one whole record fits after table; the
  // subtraction cannot wrap for the same reason. A partial record at the end is not counted.
  const uint32_t records = (size - table) / kDatabaseRecordSize;
  const uint32_t first = readAt<uint32_t>(bytes, table + 104);
  const uint32_t count = readAt<uint32_t>(bytes, table + 108);
  // Written as a subtraction so that first + count cannot wrap. With 8 records, first 3 and count
  // 5 pass; first 4 and count 5 do not.
  KT_FAIL_IF(first > records || count > records - first, KtErr::kMalformed,
             "UI font %s: materials %u..+%u past %u records", m_name, first, count, records);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = table + (first + i) * kDatabaseRecordSize;
    // A non-zero word at 108 makes this an alias, and the word at 104 is the index of the record
    // to read instead. The target's own alias word is not looked at, so one step is taken and a
    // loop of aliases cannot hang the load.
    if (readAt<uint32_t>(bytes, at + 108) != 0) {
      const uint32_t alias = readAt<uint32_t>(bytes, at + 104);
      KT_FAIL_IF(alias >= records, KtErr::kMalformed, "UI font %s: alias %u past %u records", m_name, alias, records);
      at = table + alias * kDatabaseRecordSize;
    }
    char name[17] = {};
    std::memcpy(name, bytes + at, 16);
    if (m_batches.find(name) != nullptr) continue;  // the first of a name stays
    auto* batch = ktPoolNew<KtUIFontBatch>(m_batchPool);
    KT_FAIL_IF(batch == nullptr, KtErr::kNoMemory, "UI font %s: no room for batch %s", m_name, name);
    std::memcpy(batch->material, name, sizeof(name));
    batch->resourceId = readAt<uint64_t>(bytes, at + 32);
    // The key is the batch's own array and not the local name, which ends with this pass of the
    // loop. On failure the batch is deleted here, as releaseMaterials finds batches through the
    // map; those from earlier passes stay.
    if (KtErrorCode code = m_batches.insert(batch->material, batch)) {
      ktPoolDelete(m_batchPool, batch);
      return KT_FAIL(code == KtErr::kNoRoom ? KtErr::kNoMemory : code, "UI font %s: batch map full", m_name);
    }
    if (m_sink != nullptr) m_sink->addMaterial(m_name, *batch);
  }
  return 0;
}

void KtUIFont::dropGlyphs() {
  if (m_glyphBlock == nullptr) return;
  // The sink is told first; the other way round it would hold a pointer into freed tables.
  if (m_sink != nullptr) m_sink->setGlyphData(m_name, nullptr);
  ktPoolFree(m_allocator, m_glyphBlock);
  m_glyphBlock = nullptr;
  m_tables = KtUIGlyphTables{};
  std::fill_n(m_ascii, kAsciiCount, nullptr);
}

void KtUIFont::releaseMaterials() {
  for (auto& pair : m_batches) ktPoolDelete(m_batchPool, pair.value);
  m_batches.clear();
}

const KtUIFontBatch* KtUIFont::findBatch(const char* material) const {
  auto* batch = const_cast<KtHashMap<const char*, KtUIFontBatch*>&>(m_batches).find(material);
  return batch != nullptr ? *batch : nullptr;
}

float KtUIFont::getAscentRatio() const { return hasGlyphs() ? m_tables.ascender / m_tables.size : 75.0f; }
float KtUIFont::getDescentRatio() const { return hasGlyphs() ? m_tables.descender / m_tables.size : 25.0f; }
float KtUIFont::scaleAscent(float x) const { return hasGlyphs() ? x * m_tables.ascender / m_tables.size : 0.0f; }

uint16_t KtUIFont::applyCase(uint16_t ch, uint32_t textCase) const {
  if (textCase == kAsWritten) return ch;
  if (m_caseMapper == nullptr) return foldAscii(ch, textCase);
  return textCase == kUpper ? m_caseMapper->toUpper(ch) : textCase == kLower ? m_caseMapper->toLower(ch) : ch;
}

const KtUIGlyphRecord* KtUIFont::shownGlyph(uint16_t ch, uint32_t textCase, uint16_t& shown) const {
  const KtUIGlyphRecord* glyph = m_tables.lookup(ch);
  // The fallback is picked before the case is applied. For kUpper, 'a' is looked up first and then
  // 'A' is shown; if 'a' is missing, the default character is shown even when 'A' exists.
  shown = glyph != nullptr ? ch : m_tables.defaultChar;
  if (textCase == kAsWritten && glyph != nullptr) return glyph;
  shown = applyCase(shown, textCase);
  return m_tables.find(shown);
}

void KtUIFont::measureGlyph(float out[4], uint16_t ch, float scale, float tracking, uint32_t textCase) const {
  if (!hasGlyphs()) {
    std::fill(out, out + 4, 0.0f);
    return;
  }
  const auto units = static_cast<float>(glyphAdvance(m_tables.find(applyCase(ch, textCase))));
  // Metrics are in font units, so dividing by size makes them fractions of the scale. With size
  // 40, extent 50, advance 20, tracking 0.1 and scale 2, the width is 2 * (0.1 + 0.5) = 1.2 and
  // the extent 2.5.
  const float extent = scale * m_tables.extent / m_tables.size;
  out[0] = scale * (tracking + units / m_tables.size);
  out[1] = scale;
  out[2] = extent;
  out[3] = extent;
}

void KtUIFont::measureText(float out[4], const uint16_t* text, float scale, float tracking, uint32_t textCase) const {
  const uint16_t* end = text;
  while (end != nullptr && *end != 0) ++end;
  measureSpan(out, text, end, scale, tracking, textCase, 1.0f);
}

void KtUIFont::measureRange(float out[4], const uint16_t* first, const uint16_t* last, float scale, float tracking,
                            uint32_t textCase) const {
  // A line feed here adds a whole line, where measureText adds one unit.
  measureSpan(out, first, last, scale, tracking, textCase, m_tables.size);
}

void KtUIFont::measureSpan(float out[4], const uint16_t* first, const uint16_t* last, float scale, float tracking,
                           uint32_t textCase, float lineFeedHeight) const {
  if (!hasGlyphs()) {
    std::fill(out, out + 4, 0.0f);
    return;
  }
  const float s = m_tables.size;
  // A line's advances and kerning add up in whole font units, divided once.
  const auto width = [&](int32_t units, uint32_t count) { return float(units) / s + float(count) * tracking; };
  int32_t units = 0;
  uint32_t count = 0;
  float widest = 0.0f, height = s;
  // A null start becomes an empty span, so neither loop below reads through it.
  if (first == nullptr) last = first;
  // Most words: as written, no kerning, no line feed, every glyph there. A word that is not is
  // measured again by the full walk below.
  if (textCase == kAsWritten && m_tables.classCount == 0) {
    const uint16_t* at = first;
    for (; at < last; ++at) {
      const KtUIGlyphRecord* glyph = plainGlyph(*at);
      if (glyph == nullptr) break;
      units += glyph->metrics[2] + glyph->metrics[3];
    }
    if (at == last) {
      count = uint32_t(last - first);
      last = first;  // nothing left for the full walk
    } else {
      // The partial sum is thrown away, because the full walk starts again at first; count is
      // still 0 here.
      units = 0;
    }
  }
  for (const uint16_t* at = first; at < last; ++at) {
    if (*at == 10) {
      widest = std::max(widest, width(units, count));
      units = 0;
      count = 0;
      // With size 40, one line feed makes the height 80 through measureRange and 41 through
      // measureText, before scale.
      height += lineFeedHeight;
      continue;
    }
    uint16_t shown = *at;
    const KtUIGlyphRecord* glyph = textCase == kAsWritten ? m_tables.lookup(shown) : nullptr;
    if (glyph == nullptr) glyph = shownGlyph(*at, textCase, shown);
    units += glyphAdvance(glyph);
    // Kerning needs a next character inside the span. At the last one nothing past the end is
    // read, which matters for measureRange, where the text may go on.
    if (at + 1 < last) units += m_tables.kern(*at, at[1]);
    ++count;
  }
  // The last line has no line feed to close it, so it is compared here. An empty span gives width
  // 0 and the height of one line.
  const float line = width(units, count);
  const float extent = scale * m_tables.extent / s;
  out[0] = scale * std::max(widest, line);
  out[1] = scale * height;
  out[2] = extent;
  out[3] = extent;
}

const KtUIFontBatch* KtUIFont::getOnlyBatch() const {
  if (m_batches.count() != 1) return nullptr;
  for (auto& pair : const_cast<KtHashMap<const char*, KtUIFontBatch*>&>(m_batches)) return pair.value;
  return nullptr;
}
