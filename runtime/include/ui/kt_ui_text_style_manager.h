// The text styles and fonts of the UI framework as its host sees them, until the framework
// itself lands: styles are created under a name with the framework's defaults and keep every
// field they are given; font databases and metadata are kept by name.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/math/kt_colour_rgba.h"

#include <cstdint>

class KtIAllocPool;
class KtIUIServices;
class KtLocaleModule;

struct KtUITextStyle {
  enum TextCase : uint8_t { kMixed = 0, kUpper = 1, kLower = 2 };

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

  KtUITextStyleManager(KtIUIServices* services, KtIAllocPool* uiPool, KtLocaleModule* locale);
  ~KtUITextStyleManager();
  KtUITextStyleManager(const KtUITextStyleManager&) = delete;
  KtUITextStyleManager& operator=(const KtUITextStyleManager&) = delete;

  // A new style under name (cut to 31 characters) with the defaults; null without room. A
  // style of the same name made earlier stays, the newer one is found first.
  KtUITextStyle* createStyle(const char* name);
  const KtUITextStyle* findStyle(const char* name) const;
  uint32_t getStyleCount() const { return m_styles.count(); }

  // The name is filled in ("fontdb_<n>", "fontmeta_<n>"); 12 without room.
  [[nodiscard]] KtErrorCode loadFontDatabase(const void* block, char (&outName)[kNameSize]);
  [[nodiscard]] KtErrorCode unloadFontDatabase(const char* name);
  [[nodiscard]] KtErrorCode loadFontMetadata(const void* block, char (&outName)[kNameSize]);
  [[nodiscard]] KtErrorCode unloadFontMetadata(const char* name);
  uint32_t getFontDatabaseCount() const { return m_fontDatabases.count(); }
  uint32_t getFontMetadataCount() const { return m_fontMetadata.count(); }

  KtLocaleModule* getLocaleModule() const { return m_locale; }
  KtIUIServices* getServices() const { return m_services; }

private:
  struct Name {
    char text[kNameSize];
  };
  [[nodiscard]] KtErrorCode addName(KtVector<Name>& list, const char* prefix, char (&outName)[kNameSize]);
  [[nodiscard]] static KtErrorCode removeName(KtVector<Name>& list, const char* name);

  KtIUIServices* m_services;
  KtIAllocPool* m_pool;
  KtLocaleModule* m_locale;
  KtVector<KtUITextStyle*> m_styles;
  KtVector<Name> m_fontDatabases;
  KtVector<Name> m_fontMetadata;
  uint32_t m_nextFont = 1;
};
