// One pack the shop lists: UiButtonShopItem holds its price, marks and picture; the square and
// portrait panels ("CSSI", "CSPI") redraw themselves from it every frame, with the cashback
// badge ("CSCH") inside them.
#pragma once

#include "ui/kt_shared_string.h"
#include "ui/controls/ui_button.h"
#include "ui/framework/ui_control.h"

#include <cstdint>

class UiButtonShopItem : public UiButton {
  KT_DECLARE_TYPE()

public:
  // The list index becomes the button id.
  UiButtonShopItem(UiPage* page, int32_t listIndex, int32_t displayKind, int32_t row, float price, float fullPrice,
                   int32_t currency, bool owned, bool bundleDeal, int32_t sticker, bool sparkles);
  ~UiButtonShopItem() override;

  // The base binding, then the label and, for a shop panel, a redraw with the picture.
  void setControl(UiControlButton* control) override;
  void setImageOverride(const char* name);
  const char* getImageOverride() const { return m_imageOverride; }
  // Kept (the catalogue's texts outlive the item) and passed to a bound panel.
  void setImage(const char* silhouette, const char* folder, const char* image);
  const char* getImageSilhouette() const { return m_imageSilhouette; }
  const char* getImageFolder() const { return m_imageFolder; }
  const char* getImageName() const { return m_imageName; }
  // Price, currency, sticker, sparkles and cashback read again (an offer started or ended).
  void refreshFromCatalogue();

  int32_t displayKind;
  int32_t row;
  int32_t currency;  // 0 Stars, 1 Gems
  uint8_t highlighted = 0;
  uint8_t discounted = 0;
  uint8_t bundleOffer;
  uint8_t owned;
  uint8_t isNew = 0;
  int32_t sticker;
  uint8_t sparkles;
  uint8_t pairFlag = 0;  // drivers of categories 9 and 10 show head and kart
  uint8_t onOffer = 0;
  float price = 0.0f;
  KtSharedString priceText, fullPriceText, percentText, nameText, cashbackText;
  uint8_t cashbackShown = 0;
  uint8_t cashbackIsGems = 0;

private:
  void setPrices(float price, float fullPrice);
  void readCashback();

  const char* m_imageOverride = "DefaultDummy";
  const char* m_imageSilhouette = nullptr;
  const char* m_imageFolder = nullptr;
  const char* m_imageName = nullptr;
};

// The cashback badge: "text" with a coin or a gem.
class UiControlShopCashback : public UiControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CSCH");
  enum Child : int32_t { kText, kCoins, kGems, kChildren };
  explicit UiControlShopCashback(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  const char* getClassName() const override { return "UiControlShopCashback"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t id, UiControl* child) override;
  // Shows or hides the text; hiding hides both icons too.
  void setShown(uint8_t shown) override;
  // The icons at layer, the text one above.
  void setDrawLayer(int32_t layer) override;
  void setText(const char* text, bool localise) override;
  void setCurrency(bool gems);
  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }

private:
  UiControl* m_children[kChildren] = {};
};

// What the square and portrait panels share: 34 children, of which 8 to 10 differ.
class UiControlShopItemPanel : public UiControlButton {
public:
  static constexpr int32_t kChildren = 34;
  enum Child : int32_t {
    kHitbox, kText, kCostContainer, kCurrentCost, kPreviousCost, kCostStrikethrough, kStarGemIcon, kPanelBackground,
    kImage8, kImage9, kImage10, kGenericTexture, kNewRibbon, kNewRibbonText, kPurchasedRibbon, kPurchasedRibbonText,
    kStickerContainer, kStickerColour, kStickerTextLarge, kStickerTextSmall, kReducedRibbon, kReducedWasGemIcon,
    kReducedWasStarIcon, kReducedWasPrice, kReducedNowText, kReducedNowGemIcon, kReducedNowStarIcon, kReducedNowPrice,
    kReducedNowStrikethrough, kImageNode, kSparkles, kVipSticker, kCashback, kCashbackAlt
  };
  UiControlShopItemPanel(KtIUIServices* provider, uint32_t typeCode, const char* const* names, bool square);

  // The base update, then a redraw from the bound item.
  void update(const KtUIFrameRecord& frame) override;
  // Only the hit box answers.
  bool hitTest(float x, float y) const override;
  void registerChild(uint32_t id, UiControl* child) override;
  // Kept only: the children follow the item.
  void setShown(uint8_t shown) override;
  void setText(const char* key, bool localise) override;
  void setTextureParams(const char* silhouette, const char* folder, const char* image) override;
  const KtVector4* getNodeScreenPosition(int32_t display, bool scaled) override;
  // Redraws every child from the bound UiButtonShopItem; nothing without one.
  virtual void refresh();
  virtual void setImageOverride(const char* name);
  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }
  UiControlShopCashback* getCashback(int32_t index) const;

private:
  void showPlainPrice(const class UiButtonShopItem& item);
  void showSticker(const char* text, bool small, const char* colour);
  void showReducedRibbon(const UiButtonShopItem& item);
  void showImages(const UiButtonShopItem& item);
  // The children that take the image of the item's display kind (null where none).
  void imageTargets(const UiButtonShopItem& item, bool forOverride, UiControl* out[3]) const;

  const char* const* m_names;
  bool m_square;
  UiControl* m_children[kChildren] = {};
};

class UiControlShopSquareItem : public UiControlShopItemPanel {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CSSI");
  static const char* const kChildNames[kChildren];
  explicit UiControlShopSquareItem(KtIUIServices* provider, uint32_t typeCode = kTypeCode)
      : UiControlShopItemPanel(provider, typeCode, kChildNames, true) {}
  const char* getClassName() const override { return "UiControlShopSquareItem"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
};

class UiControlShopPortraitItem : public UiControlShopItemPanel {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CSPI");
  static const char* const kChildNames[kChildren];
  explicit UiControlShopPortraitItem(KtIUIServices* provider, uint32_t typeCode = kTypeCode)
      : UiControlShopItemPanel(provider, typeCode, kChildNames, false) {}
  const char* getClassName() const override { return "UiControlShopPortraitItem"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
};
