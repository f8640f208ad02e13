// UI assets: thin bridges between bundles and the UI system or the text-style manager.
#include "world/ui/kt_ui_assets.h"

#include "ui/kt_ui_package_loader.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_short_name.h"
#include "../kt_package_reading.h"
#include "world/locale/kt_locale_module.h"
#include "world/ui/kt_ui_module.h"

#include <cstring>

// Turns loaded blocks into UI assets and takes them down again. createAsset picks the asset type
// from the factory's kind, then binds a package image or hands font bytes to the text-style
// manager; a screen or layout whose load is started stays pending until the UI system calls back.
// Text styles are read on the spot: loadStyles walks the sections of the package and
// applyParameter sets the field each parameter names. destroyAsset looks at the object's own type
// record to undo the matching load before it frees the asset.
KT_DEFINE_TYPE(KtUIAsset, "UIAsset", &KtDSTAsset::s_typeInfo);
KT_DEFINE_TYPE(KtUIFontDatabaseAsset, "UIAsset", &KtDSTAsset::s_typeInfo);
KT_DEFINE_TYPE(KtUIFontMetadataAsset, "UIAsset", &KtDSTAsset::s_typeInfo);
KT_DEFINE_TYPE(KtUILayoutAsset, "UILayoutAsset", &KtDSTAsset::s_typeInfo);
KT_DEFINE_TYPE(KtUIXAnimDatabaseAsset, "UIAsset", &KtDSTAsset::s_typeInfo);
KT_DEFINE_TYPE(KtUITextStyleAsset, "UITextStyleAsset", &KtDSTAsset::s_typeInfo);

namespace {
// The package image is checked whole before anything reads it; the bytes stay where they are.
bool bindBlock(const KtDSTDataBuffer* block, KtValuePackage& package) {
  // A missing block is reported in the same way as a refused image, so callers need a single test.
  if (block == nullptr || block->data == nullptr) return false;
  return package.bind(static_cast<uint8_t*>(block->data), block->size) == 0;
}

KtUISystem* uiSystemOf(KtUIModule* module) { return module != nullptr ? module->getUISystem() : nullptr; }

// A section named by a dictionary entry, opened as an item list or a dictionary.
bool openList(const KtValuePackageSection& dict, const char* name, KtValuePackageSection& out) {
  uint32_t word = 0;
  if (KtValuePackage::findHandleByName(dict, KtShortName(name), word) != 0) return false;
  // A name can be found while its handle lacks the present bit. Such an entry is treated as
  // missing, and no section is opened for it.
  if ((word & KtValuePackage::kPresent) == 0) return false;
  return KtValuePackage::getItemListSection(dict.package->openSection(word), out) == 0;
}

bool openItem(const KtValuePackageSection& list, uint32_t index, KtValuePackageSection& out) {
  uint32_t word = 0;
  if (KtValuePackage::getListHandle(list, index, word) != 0 || (word & KtValuePackage::kPresent) == 0) return false;
  // The item is opened as an id section, so its entries can be found by name, whereas openList
  // returns a list that is read by index.
  return KtValuePackage::getIdSection(list.package->openSection(word), out) == 0;
}

bool readText(const KtValuePackageSection& dict, const char* name, char* out, uint32_t capacity) {
  uint32_t handle = 0;
  if (KtValuePackage::findHandleByName(dict, KtShortName(name), handle) != 0) return false;
  return ktworld::readPackageText(*dict.package, handle, out, capacity);
}

// Keys are matched in two ways. Those tested with anyCase ignore case, while those tested with
// exact must agree letter for letter, so "Font" is not taken for "font" and is ignored.
bool anyCase(const char* key, const char* name) { return KtString::compareNoCase(key, name) == 0; }
bool exact(const char* key, const char* name) { return std::strcmp(key, name) == 0; }

KtColourRgba colourOf(const char* text) {
  // The number is split from its top byte down: a value of 0x11223344 fills the four members with
  // 0x11, 0x22, 0x33 and 0x44 in that order.
  const uint32_t v = KtString::toUInt(text, nullptr, 0);
  return KtColourRgba{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                      static_cast<uint8_t>(v)};
}

// The word's number in a list, or leaves out unchanged.
void pickWord(const char* value, const char* const* words, uint32_t count, uint32_t& out) {
  for (uint32_t i = 0; i < count; ++i)
    if (KtString::compareNoCase(value, words[i]) == 0) {
      out = i;
      return;
    }
}

// Works on the font already stored in the style. Four language codes have a rule, and any other
// leaves the font alone. "icons" is kept under each rule; "grobold_osd_2d" is kept for "rus" and
// "pol" but replaced for "jap" and "kor".
void substituteFont(KtUITextStyle& style, const char* language) {
  struct Rule {
    const char* language;
    const char* font;
    bool keepsOsd;  // "grobold_osd_2d" is kept as well as "icons"
  };
  static const Rule kRules[] = {{"jap", "Japanese_std_2d", false},
                                {"rus", "Russian_2d", true},
                                {"pol", "Polish_2d", true},
                                {"kor", "Korean_2d", false}};
  for (const Rule& rule : kRules) {
    if (std::strcmp(language, rule.language) != 0) continue;
    if (std::strcmp(style.font, "icons") == 0) return;
    if (rule.keepsOsd && std::strcmp(style.font, "grobold_osd_2d") == 0) return;
    (void)KtString::copyBounded(style.font, rule.font, sizeof(style.font));
    return;
  }
}

// A key sets at most one field, and an unknown key changes nothing. The two shadow offsets go into
// the caller's array instead of the style; loadStyles copies them over after the last parameter.
void applyParameter(KtUITextStyle& style, const char* key, const char* value, const char* language,
                    float shadow[2]) {
  // The index of a word is the value stored, so reordering a table changes what the style means:
  // "right" is stored as 2 and "truncate" as 4. Both alignments share one table, which makes "top"
  // 4 and not 0.
  static const char* const kAlign[] = {"left", "centre", "right", "full", "top", "bottom"};
  static const char* const kWrap[] = {"none", "clampwidth", "clampuniform", "wordwrap", "truncate"};
  static const char* const kFontType[] = {"texture", "mesh"};
  // The language affects two keys of this chain. A height is scaled by 0.85 for "rus", so 40 is
  // stored as 34, and a font may be swapped for another.
  if (anyCase(key, "textscale")) style.textScale = KtString::toFloat(value);
  else if (anyCase(key, "height"))
    style.height = KtString::toFloat(value) * (std::strcmp(language, "rus") == 0 ? 0.85f : 1.0f);
  else if (anyCase(key, "depth")) style.depth = KtString::toFloat(value);
  else if (anyCase(key, "tracking")) style.tracking = KtString::toFloat(value);
  else if (anyCase(key, "leading")) style.leading = KtString::toFloat(value);
  else if (anyCase(key, "line_indent")) style.lineIndent = KtString::toFloat(value);
  else if (anyCase(key, "inheritlh")) style.inheritLineHeight = KtString::toUInt(value, nullptr, 0) != 0;
  else if (anyCase(key, "glyphvoffset")) style.glyphVOffset = KtString::toFloat(value);
  else if (exact(key, "font")) {
    (void)KtString::copyBounded(style.font, value, sizeof(style.font));
    // This must follow the copy, because the rules compare the font held in the style with the
    // names to keep.
    substituteFont(style, language);
  } else if (anyCase(key, "fontcolour")) style.fontColour = colourOf(value);
  else if (anyCase(key, "fontOuterColour")) style.outerColour = colourOf(value);
  else if (exact(key, "textcase")) {
    // Any other word leaves the case setting as it was.
    if (anyCase(value, "upper")) style.textCase = KtUITextStyle::kUpper;
    else if (anyCase(value, "lower")) style.textCase = KtUITextStyle::kLower;
    else if (anyCase(value, "mixed")) style.textCase = KtUITextStyle::kMixed;
  } else if (exact(key, "fontType")) pickWord(value, kFontType, 2, style.fontType);
  else if (exact(key, "halign")) pickWord(value, kAlign, 6, style.hAlign);
  else if (exact(key, "valign")) pickWord(value, kAlign, 6, style.vAlign);
  else if (exact(key, "wrapping")) pickWord(value, kWrap, 5, style.wrapping);
  else if (anyCase(key, "lowFontcolour")) style.lowColour = colourOf(value);
  else if (anyCase(key, "highFontcolour")) style.highColour = colourOf(value);
  else if (anyCase(key, "dropShadowcolour")) style.dropShadowColour = colourOf(value);
  else if (anyCase(key, "boldness")) style.boldness = KtString::toFloat(value);
  else if (anyCase(key, "outlineBoldness")) style.outlineBoldness = KtString::toFloat(value);
  else if (anyCase(key, "softness")) style.softness = KtString::toFloat(value);
  else if (anyCase(key, "outlineSoftness")) style.outlineSoftness = KtString::toFloat(value);
  else if (anyCase(key, "dropShadowX")) shadow[0] = KtString::toFloat(value);
  else if (anyCase(key, "dropShadowY")) shadow[1] = KtString::toFloat(value);
}
} // namespace

// The result code is not looked at: a failed load ends the wait just as a good one does, so the
// asset does not stay pending on a screen that will not come.
void KtUIAsset::onPackageLoaded(KtErrorCode) { (void)setPending(0); }

void KtUILayoutAsset::onElementPackageLoaded() { (void)setPending(0); }

// Expects a root with a "children" list, where each child has a "name" and a "params" list of name
// and value pairs. Returns 0 when everything was read and 1 at the first piece that cannot be
// opened or read. Nothing is rolled back then, so styles created earlier in the block stay with
// the manager.
int32_t KtUITextStyleAsset::loadStyles(const KtDSTDataBuffer& block) {
  KtValuePackage package;
  if (!bindBlock(&block, package)) return 1;
  KtValuePackageSection root;
  if (KtValuePackage::getIdSection(package.root(), root) != 0) return 1;
  KtValuePackageSection styles;
  if (!openList(root, "children", styles)) return 1;
  KtLocaleModule* locale = textStyles != nullptr ? textStyles->getLocaleModule() : nullptr;
  const char* language = locale != nullptr ? locale->getLanguageCode() : "";
  const uint32_t count = KtValuePackage::getCount(styles);
  for (uint32_t i = 0; i < count; ++i) {
    KtValuePackageSection styleDict;
    char name[32];
    if (!openItem(styles, i, styleDict) || !readText(styleDict, "name", name, sizeof(name))) return 1;
    // With no manager, or when no style comes back, the parameters are still read but not applied,
    // so a broken block is reported either way.
    KtUITextStyle* style = textStyles != nullptr ? textStyles->createStyle(name) : nullptr;
    KtValuePackageSection params;
    if (!openList(styleDict, "params", params)) return 1;
    // Starts afresh for each style, so one without shadow keys gets an offset of 0, 0 and not that
    // of the style before it.
    float shadow[2] = {0.0f, 0.0f};
    const uint32_t paramCount = KtValuePackage::getCount(params);
    for (uint32_t p = 0; p < paramCount; ++p) {
      KtValuePackageSection param;
      char key[64];
      char value[256];
      if (!openItem(params, p, param) || !readText(param, "name", key, sizeof(key)) ||
          !readText(param, "value", value, sizeof(value)))
        return 1;
      if (style != nullptr) applyParameter(*style, key, value, language, shadow);
    }
    if (style != nullptr) {
      style->dropShadowOffset[0] = shadow[0];
      style->dropShadowOffset[1] = shadow[1];
    }
  }
  return 0;
}

// A case whose asset cannot be made breaks out to the shared failure at the end, which logs it and
// returns null. A missing or refused block is not such a failure: the asset is still returned,
// with nothing loaded for it.
KtDSTAsset* KtUIAssetFactory::createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info,
                                          const KtAssetGuid* guidIn, uint32_t*) {
  const KtAssetGuid guid = guidIn != nullptr ? *guidIn : KtAssetGuid{};
  KtIAllocPool* objects = getObjectAllocator();
  // Screens, layouts and text styles take their package from info, while fonts and animation
  // databases take their bytes from data.
  switch (m_kind) {
    case kPackage: {
      auto* asset = ktPoolNew<KtUIAsset>(objects, guid);
      if (asset == nullptr) break;
      asset->dataPool = getDataAllocator();
      asset->uiModule = m_module;
      KtUISystem* ui = uiSystemOf(m_module);
      if (!bindBlock(info, asset->package) || ui == nullptr) return asset;  // holds nothing, published at once
      // The pending word is raised before the load starts, so a callback that arrives during the
      // call is not overwritten by it.
      asset->holdsPackage = true;
      (void)asset->setPending(1);
      // A failed start is queued all the same and its delegate still clears the pending word.
      (void)ui->loadScreenPackage(&asset->package, &asset->handle,
                                  KtUISystem::LoadedCallback::fromMember(asset, &KtUIAsset::onPackageLoaded));
      return asset;
    }
    case kFontDatabase:
    case kFontMetadata: {
      if (m_kind == kFontDatabase) {
        auto* asset = ktPoolNew<KtUIFontDatabaseAsset>(objects, guid);
        if (asset == nullptr) break;
        asset->dataPool = getDataAllocator();
        asset->textStyles = m_textStyles;
        // The asset's name goes along with the block, and destroyAsset removes the font again by
        // that same field.
        if (m_textStyles != nullptr && data != nullptr)  // a refused block is logged; the asset holds no font
          (void)m_textStyles->addFontDatabase(data->data, data->size, asset->name);
        return asset;
      }
      auto* asset = ktPoolNew<KtUIFontMetadataAsset>(objects, guid);
      if (asset == nullptr) break;
      asset->dataPool = getDataAllocator();
      asset->textStyles = m_textStyles;
      if (m_textStyles != nullptr && data != nullptr)
        (void)m_textStyles->addFontMetadata(data->data, data->size, asset->name);
      return asset;
    }
    case kLayout: {
      auto* asset = ktPoolNew<KtUILayoutAsset>(objects, guid);
      if (asset == nullptr) break;
      asset->dataPool = getDataAllocator();
      asset->uiModule = m_module;
      KtUISystem* ui = uiSystemOf(m_module);
      if (!bindBlock(info, asset->package) || ui == nullptr) return asset;
      // A layout has no handle; the UI system is given the asset pointer itself, and destroyAsset
      // passes the same pointer to drop it. Pending is again raised before the load begins.
      asset->holdsPackage = true;
      (void)asset->setPending(1);
      (void)ui->loadElementPackage(asset, &asset->package);  // every outcome ends in onElementPackageLoaded
      return asset;
    }
    case kTextStyle: {
      auto* asset = ktPoolNew<KtUITextStyleAsset>(objects, guid);
      if (asset == nullptr) break;
      asset->dataPool = getDataAllocator();
      asset->textStyles = m_textStyles;
      // A block that is not read whole is only logged, and the asset keeps whatever styles were
      // made before the reading stopped.
      if (info != nullptr && asset->loadStyles(*info) != 0)
        KtLog::outputArgs("UI", "text styles: a block was not read whole\n");
      return asset;
    }
    case kAnimDatabase: {
      auto* asset = ktPoolNew<KtUIXAnimDatabaseAsset>(objects, guid);
      if (asset == nullptr) break;
      asset->dataPool = getDataAllocator();
      asset->uiModule = m_module;
      KtUISystem* ui = uiSystemOf(m_module);
      if (!bindBlock(data, asset->package) || ui == nullptr) return asset;
      // No pending word is set for this kind, so the asset does not wait for a callback as a
      // screen or a layout does.
      asset->holdsPackage = true;
      (void)ui->loadAnimationPackage(&asset->package, &asset->handle);
      return asset;
    }
  }
  (void)KT_FAIL(KtErr::kNoMemory, "UI assets: no room for an asset");
  return nullptr;
}

// Chooses the clean-up by the address of the type record. The registered name would not do, since
// several of these types share "UIAsset". A text-style asset has no branch and is just freed.
void KtUIAssetFactory::destroyAsset(KtDSTAsset* base, const KtAssetGuid*) {
  if (base == nullptr) return;
  const KtObjectTypeInfo* type = base->getType();
  if (type == &KtUIAsset::s_typeInfo) {
    auto* asset = static_cast<KtUIAsset*>(base);
    // A handle of 0 stands for no loaded package, so there is nothing to give back. This also
    // covers assets returned early by createAsset.
    if (KtUISystem* ui = uiSystemOf(asset->uiModule); ui != nullptr && asset->handle != 0) (void)ui->unloadScreenPackage(asset->handle);
  } else if (type == &KtUIFontDatabaseAsset::s_typeInfo) {
    auto* asset = static_cast<KtUIFontDatabaseAsset*>(base);
    // The name is copied out first, so the removal works on a local buffer and not on memory
    // inside the asset.
    char name[sizeof(asset->name)];
    std::memcpy(name, asset->name, sizeof(name));
    if (asset->textStyles != nullptr) (void)asset->textStyles->removeFontDatabase(name);
  } else if (type == &KtUIFontMetadataAsset::s_typeInfo) {
    auto* asset = static_cast<KtUIFontMetadataAsset*>(base);
    char name[sizeof(asset->name)];
    std::memcpy(name, asset->name, sizeof(name));
    if (asset->textStyles != nullptr) (void)asset->textStyles->removeFontMetadata(name);
  } else if (type == &KtUILayoutAsset::s_typeInfo) {
    auto* asset = static_cast<KtUILayoutAsset*>(base);
    if (KtUISystem* ui = uiSystemOf(asset->uiModule)) {
      // Rendering is switched off while the element tree is taken down, so a half-destroyed tree
      // is not drawn. The earlier setting is put back afterwards, so rendering that was already
      // off stays off.
      const bool wasRendering = ui->isRendering();
      ui->setRendering(false);
      KtUIPackage::destroyElementTree(*ui, asset->root);
      // The tree is gone at this point, so the pointer is cleared before the asset is handed to
      // the UI system once more.
      asset->root = nullptr;
      (void)ui->removeElementPackage(asset);  // also drops a load still queued
      ui->setRendering(wasRendering);
    }
  } else if (type == &KtUIXAnimDatabaseAsset::s_typeInfo) {
    auto* asset = static_cast<KtUIXAnimDatabaseAsset*>(base);
    if (KtUISystem* ui = uiSystemOf(asset->uiModule); ui != nullptr && asset->handle != 0)
      ui->unloadAnimationPackage(asset->handle);
  }
  // Comes last because the branches above read the handle, name or tree from the asset. The pool
  // is the one createAsset took it from.
  ktPoolDelete(getObjectAllocator(), base);
}
