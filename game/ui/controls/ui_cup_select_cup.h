// One tile of the cup-select page: the classic or fantasy cup set, locked with the level it needs,
// with a "new tracks" sticker, or open with the player's level and engine class in that set.
#pragma once

#include "ui/controls/ui_button_variants.h"
#include "ui/kt_shared_string.h"

#include <cstdint>

class KtUIModule;

class UiControlCupSelectCup : public UiControlButton {
public:
  UI_BUTTON_IDENTITY(UiControlCupSelectCup, "CCSC")
  static constexpr int32_t kChildren = 24;
  enum Child : int32_t {
    kHitbox, kRootAnim, kTextClassic, kTextFantasy, kTextUnlock1, kTextUnlock2, kBackgroundClassic,
    kBackgroundFantasy, kStickerRoot, kStickerIcon, kStickerText, kLockedRoot, kLockedIcon, kLockedPill,
    kLockedRequires, kLockedLevel, kLevelRoot, kLevelTextClassic, kLevelTextFantasy, kLevelTextCc, kLevelImage,
    kLevelBackgroundClassic, kLevelBackgroundFantasy, kButton
  };
  static const char* const kChildNames[kChildren];

  explicit UiControlCupSelectCup(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // The type's pool with capacity objects reserved; 12 without UI memory, 37 when already registered.
  [[nodiscard]] static KtErrorCode registerPool(KtUIModule& module, uint32_t capacity);

  void registerChild(uint32_t id, UiControl* child) override;
  // The child of the table's index, null out of range or unbound.
  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }
  // Hidden: every child hidden first; then "root_anim" takes the flag.
  void setShown(uint8_t shown) override;
  // Children with a layer offset get (layer + offset) mod 256; the others keep theirs.
  void setDrawLayer(int32_t layer) override;

  virtual void setFantasy(int32_t fantasy);
  // The lock panel and the unlock texts, with the level needed shown one-based.
  virtual void setLocked(int32_t on, int32_t level);
  virtual void setNew(int32_t on);
  // The level panel of the set (fantasy or classic): level one-based, its engine class and blend.
  virtual void setLevel(int32_t on, int32_t fantasy, int32_t level);

  const char* getLockedText() const { return m_lockedText.c_str(); }
  const char* getLevelText() const { return m_levelText.c_str(); }
  const char* getCcText() const { return m_ccText.c_str(); }

private:
  UiControl* m_children[kChildren] = {};
  KtSharedString m_lockedText, m_levelText, m_ccText;
};
