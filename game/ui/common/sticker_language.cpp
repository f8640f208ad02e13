// The sticker texts' language.
#include "ui/common/sticker_language.h"

#include "framework/game_module.h"
#include "world/locale/kt_locale_module.h"

namespace shop_helpers {
namespace {
// Zero is a real language index, so a negative value marks the override as unset.
int32_t g_languageOverride = -1;
} // namespace

int32_t languageIndex() {
  if (g_languageOverride >= 0) return g_languageOverride;
  GameModule* game = GameModule::getInstance();
  KtLocaleModule* locale = game != nullptr ? game->getKtLocaleModule() : nullptr;
  return locale != nullptr ? locale->getLanguageIndex() : 0;
}

void setLanguageOverride(int32_t index) { g_languageOverride = index; }

// The set is fixed by index: 0, which languageIndex falls back to without a locale module, gets
// the normal field, as do unlisted indices.
bool usesSmallStickerText(int32_t language) {
  return language == 2 || language == 3 || language == 5 || language == 7 || language == 8;
}
} // namespace shop_helpers
