// Text styles by name and the fonts their two assets make.
#include "ui/kt_ui_text_style_manager.h"

#include "base/core/kt_string.h"
#include "base/core/memory/kt_locked_fixed_block_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "ui/kt_ui_font.h"

#include <cstdio>
#include <cstring>

// Keeps two maps, styles by name and fonts by name, and owns the values in both. A font is built
// from two separately loaded halves, glyphs and materials, which may come in either order: the
// name read out of each block pairs them. The first half to arrive creates the font, the second
// fills it in, and removing the last one destroys it. All fonts are handed the same batch pool, so
// that pool has to outlive them.
KtUITextStyleManager::KtUITextStyleManager(KtIUIServices* services, KtIAllocPool* uiPool, KtLocaleModule* locale)
    : m_services(services), m_pool(uiPool), m_locale(locale), m_fonts(uiPool), m_styles(uiPool) {
  // Batches are small, many and freed from any thread that drops a font: a locked block pool.
  m_batchPool = ktPoolNew<KtLockedFixedBlockPool>(uiPool, uiPool, kBatchBlockSize, kBatchBlockCount);
}

// Fonts go first because they were given m_batchPool, which is deleted last.
KtUITextStyleManager::~KtUITextStyleManager() {
  for (auto& pair : m_fonts) destroyFont(pair.value);
  m_fonts.clear();
  for (auto& pair : m_styles) ktPoolDelete(m_pool, pair.value);
  m_styles.clear();
  ktPoolDelete(m_pool, m_scratch);
  ktPoolDelete(m_pool, m_batchPool);
}

// A null name is listed as the empty string. For a name already listed the result is the shared
// scratch style, which findStyle and registerStyles never see and which the next duplicate
// overwrites, so callers must finish with it before creating another style.
KtUITextStyle* KtUITextStyleManager::createStyle(const char* name) {
  const char* key = name != nullptr ? name : "";
  if (m_styles.find(key) != nullptr) {
    // Lookups keep the first style of a name; the reader still needs somewhere to write.
    if (m_scratch == nullptr) m_scratch = ktPoolNew<KtUITextStyle>(m_pool);
    if (m_scratch == nullptr) return nullptr;
    // Destroying and rebuilding in place clears whatever the previous duplicate wrote, without a
    // new allocation.
    m_scratch->~KtUITextStyle();
    new (m_scratch) KtUITextStyle();
    (void)KtString::copyBounded(m_scratch->name, key, sizeof(m_scratch->name));
    return m_scratch;
  }
  auto* style = ktPoolNew<KtUITextStyle>(m_pool);
  if (style == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "UI: no room for text style %s", key);
    return nullptr;
  }
  (void)KtString::copyBounded(style->name, key, sizeof(style->name));
  // The key is the style's own copy of the name, which lives as long as the entry, not the
  // caller's buffer. Changing the name of a listed style would break its lookup.
  if (KtErrorCode code = m_styles.insert(style->name, style)) {
    ktPoolDelete(m_pool, style);
    (void)KT_FAIL(code == KtErr::kNoRoom ? KtErr::kNoMemory : code, "UI: no room to list text style %s", key);
    return nullptr;
  }
  return style;
}

const KtUITextStyle* KtUITextStyleManager::findStyle(const char* name) const {
  auto* style = const_cast<KtHashMap<const char*, KtUITextStyle*>&>(m_styles).find(name);
  return style != nullptr ? *style : nullptr;
}

// One failure does not stop the rest: every style is offered to the store and the first error is
// returned.
KtErrorCode KtUITextStyleManager::registerStyles(KtIUIPropertyStore* store) {
  KT_FAIL_IF(store == nullptr, KtErr::kInvalid, "UI: no property store for the text styles");
  KtErrorCode first = 0;
  for (auto& pair : m_styles) {
    char objectName[64];
    // A style called title is registered as textstyletitle. The precision cuts the name at 31
    // characters, so the result takes at most 41 bytes with its terminator.
    std::snprintf(objectName, sizeof(objectName), "textstyle%.31s", pair.value->name);
    if (KtErrorCode code = store->registerObject(pair.value, objectName); code != 0 && first == 0) first = code;
  }
  return first;
}

KtUIFont* KtUITextStyleManager::findFont(const char* name) const {
  auto* font = const_cast<KtHashMap<const char*, KtUIFont*>&>(m_fonts).find(name);
  return font != nullptr ? *font : nullptr;
}

// The mapper is kept as well as passed on, because addFontHalf gives it to fonts created later.
void KtUITextStyleManager::setCaseMapper(const KtIUICaseMapper* mapper) {
  m_caseMapper = mapper;
  for (auto& pair : m_fonts) pair.value->setCaseMapper(mapper);
}

KtErrorCode KtUITextStyleManager::addFontDatabase(const void* block, uint32_t size, char (&outName)[kNameSize]) {
  return addFontHalf(kMaterials, block, size, outName);
}
KtErrorCode KtUITextStyleManager::addFontMetadata(const void* block, uint32_t size, char (&outName)[kNameSize]) {
  return addFontHalf(kGlyphs, block, size, outName);
}
KtErrorCode KtUITextStyleManager::removeFontDatabase(const char* name) { return removeFontHalf(kMaterials, name); }
KtErrorCode KtUITextStyleManager::removeFontMetadata(const char* name) { return removeFontHalf(kGlyphs, name); }

// Returns 0 when the half is loaded, 1 when the font already has that half and the block is
// ignored, or an error code.
KtErrorCode KtUITextStyleManager::addFontHalf(Half half, const void* block, uint32_t size, char (&outName)[kNameSize]) {
  char name[kNameSize];
  if (KtErrorCode code = half == kGlyphs ? KtUIFont::readMetadataName(block, size, name)
                                         : KtUIFont::readDatabaseName(block, size, name))
    return code;
  KtUIFont* font = findFont(name);
  if (font == nullptr) {
    font = ktPoolNew<KtUIFont>(m_pool, m_pool, m_batchPool, name, m_sink);
    KT_FAIL_IF(font == nullptr, KtErr::kNoMemory, "UI: no room for font %s", name);
    font->setCaseMapper(m_caseMapper);
    if (KtErrorCode code = m_fonts.insert(font->getName(), font)) {
      ktPoolDelete(m_pool, font);
      return KT_FAIL(code == KtErr::kNoRoom ? KtErr::kNoMemory : code, "UI: no room to list font %s", name);
    }
  } else if (half == kGlyphs ? font->hasGlyphs() : font->hasBatches()) {
    std::memcpy(outName, name, sizeof(outName));
    return 1;
  }
  // The name goes out before loading, so a caller whose load fails still knows which font to
  // remove.
  std::memcpy(outName, name, sizeof(outName));
  // A half that fails to load leaves the font listed without it: its asset's removal clears it.
  return half == kGlyphs ? font->loadGlyphs(block, size) : font->loadMaterials(block, size);
}

KtErrorCode KtUITextStyleManager::removeFontHalf(Half half, const char* name) {
  KtUIFont* font = findFont(name);
  if (font == nullptr) return KtError::setLast(KtErr::kNotFound);
  // With both halves loaded, removing the glyphs keeps the font for its materials; removing the
  // materials next finds no glyphs and takes the path that destroys the font.
  const bool otherStays = half == kGlyphs ? font->hasBatches() : font->hasGlyphs();
  if (otherStays) {
    if (half == kGlyphs) font->dropGlyphs();
    else font->releaseMaterials();
    return 0;
  }
  (void)m_fonts.erase(font->getName());
  // This has to follow the erase, whose key is the name held by the font itself.
  destroyFont(font);
  return 0;
}

void KtUITextStyleManager::destroyFont(KtUIFont* font) { ktPoolDelete(m_pool, font); }
