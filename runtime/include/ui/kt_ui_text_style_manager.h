// The UI's named text styles and its fonts: styles are made by the style asset's reader and
// found by text elements; a font is made when either of its two assets ("UIFM" glyph tables,
// "UIFD" materials) arrives and goes when both have gone.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/core/kt_error.h"
#include "base/math/kt_colour_rgba.h"
#include "ui/kt_ui_property_access.h"

#include <cstdint>

class KtIAllocPool;
class KtIUICaseMapper;
class KtIUIRenderFontSink;
class KtIUIServices;
class KtLocaleModule;
class KtLockedFixedBlockPool;
class KtUIFont;

// A style's content; the property store sees it as an object that declares nothing.
struct KtUITextStyle : KtIUIPropertyOwner {
  enum TextCase : uint8_t { kMixed = 0, kUpper = 1, kLower = 2 };

  void declareProperties(KtIUIPropertyRegistrar&, uint32_t) override {}

  char name[32] = {};
  char font[32] = "avenir_heavy";
  uint32_t fontType = 1;
  uint32_t textCase = kMixed;
  uint32_t hAlign = 0;
  uint32_t vAlign = 4;
  float glyphVOffset = 0.0f;
  uint32_t wrapping = 3;
  float lineIndent = 0.0f;
  bool inheritLineHeight = false;
  float tracking = 0.0f;
  float leading = 0.0f;
  float height = 0.3f;
  float depth = 0.3f;
  float textScale = 1.0f;
  KtColourRgba fontColour{255, 255, 255, 255};
  KtColourRgba outerColour{255, 255, 255, 255};
  KtColourRgba lowColour{255, 255, 255, 255};
  KtColourRgba highColour{255, 255, 255, 255};
  KtColourRgba dropShadowColour{0, 0, 0, 0};
  float dropShadowOffset[2] = {0.0f, 0.0f};
  float boldness = 0.0f;
  float outlineBoldness = 0.0f;
  float softness = 0.0f;
  float outlineSoftness = 0.0f;
};

class KtUITextStyleManager {
public:
  static constexpr uint32_t kNameSize = 32;
  static constexpr uint32_t kBatchBlockSize = 320;
  static constexpr uint32_t kBatchBlockCount = 1450;

  KtUITextStyleManager(KtIUIServices* services, KtIAllocPool* uiPool, KtLocaleModule* locale);
  virtual ~KtUITextStyleManager();
  KtUITextStyleManager(const KtUITextStyleManager&) = delete;
  KtUITextStyleManager& operator=(const KtUITextStyleManager&) = delete;

  // A new style under name (cut to 31 characters) with the defaults, for the reader to fill;
  // null without room. A name already present keeps its first style: the one answered then is
  // the manager's scratch style, filled and forgotten (never listed, never leaked).
  KtUITextStyle* createStyle(const char* name);
  const KtUITextStyle* findStyle(const char* name) const;
  uint32_t getStyleCount() const { return m_styles.count(); }
  // One store object "textstyle<name>" per style; the first failure is answered, the rest go on.
  [[nodiscard]] KtErrorCode registerStyles(KtIUIPropertyStore* store);

  // 0 loaded, 1 when that half of the font was already there (nothing changes), 12 without
  // room, 86 (logged) for a block whose name cannot be read. outName: the font's name.
  [[nodiscard]] virtual KtErrorCode addFontDatabase(const void* block, uint32_t size, char (&outName)[kNameSize]);
  [[nodiscard]] virtual KtErrorCode removeFontDatabase(const char* name);  // 0, or 2 when absent
  [[nodiscard]] virtual KtErrorCode addFontMetadata(const void* block, uint32_t size, char (&outName)[kNameSize]);
  [[nodiscard]] virtual KtErrorCode removeFontMetadata(const char* name);
  KtUIFont* findFont(const char* name) const;
  uint32_t getFontCount() const { return m_fonts.count(); }

  // Fonts made from then on draw through sink; fonts measure with mapper's case folding.
  void setRenderFontSink(KtIUIRenderFontSink* sink) { m_sink = sink; }
  void setCaseMapper(const KtIUICaseMapper* mapper);

  KtLocaleModule* getLocaleModule() const { return m_locale; }
  KtIUIServices* getServices() const { return m_services; }

private:
  enum Half : uint8_t { kMaterials, kGlyphs };
  [[nodiscard]] KtErrorCode addFontHalf(Half half, const void* block, uint32_t size, char (&outName)[kNameSize]);
  [[nodiscard]] KtErrorCode removeFontHalf(Half half, const char* name);
  void destroyFont(KtUIFont* font);

  KtIUIServices* m_services;
  KtIAllocPool* m_pool;
  KtLocaleModule* m_locale;
  KtLockedFixedBlockPool* m_batchPool = nullptr;
  KtIUIRenderFontSink* m_sink = nullptr;
  const KtIUICaseMapper* m_caseMapper = nullptr;
  KtHashMap<const char*, KtUIFont*> m_fonts;         // keyed by the font's own name
  KtHashMap<const char*, KtUITextStyle*> m_styles;   // keyed by the style's own name
  KtUITextStyle* m_scratch = nullptr;                // what a repeated name fills
};
