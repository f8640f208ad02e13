// A button of the shop's category grid: UiButtonShopCategory keeps the category's picture and
// marks; UiControlShopCategoryButton ("CSCB") shows them, with the "new" marker, the gloss and
// sparkles, the VIP tab and the looping name of the offers button.
#pragma once

#include "ui/kt_shared_string.h"
#include "ui/controls/ui_button.h"

#include <cstdint>

class UiButtonShopCategory : public UiButton {
  KT_DECLARE_TYPE()

public:
  UiButtonShopCategory(UiPage* page, uint8_t id, const char* textKey, bool gloss);
  // Kept and passed to a bound category control.
  void setIconOverride(const char* name);
  const char* getIconOverride() const { return m_iconOverride; }
  // The name is copied; the silhouette and folder are the UI's own texts.
  void setImage(const char* silhouette, const char* folder, const char* imageName);
  const char* getImageSilhouette() const { return m_imageSilhouette; }
  const char* getImageFolder() const { return m_imageFolder; }
  const char* getImageName() const { return m_imageName.c_str(); }

  uint8_t isNew = 0;
  uint8_t animatedText = 0;
  uint8_t gloss;
  uint8_t vipTab = 0;

private:
  const char* m_iconOverride;
  const char* m_imageSilhouette = nullptr;
  const char* m_imageFolder = nullptr;
  KtSharedString m_imageName;
};

class UiControlShopCategoryButton : public UiControlButton {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CSCB");
  static constexpr int32_t kChildren = 10;
  enum Child : int32_t {
    kHitbox, kFocusAnim, kPanelAnim, kTextAnim, kText, kCatTexture, kNewAnim, kCatGloss, kCatSparkles, kCatVipTab
  };
  static const char* const kChildNames[kChildren];
  explicit UiControlShopCategoryButton(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlButton(provider, typeCode) {}
  const char* getClassName() const override { return "UiControlShopCategoryButton"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The "new" marker, then the name loop: "ui.buttons.textLargeSpeed" times dt, wrapping at
  // "ui.buttons.textLargeEndFrame" frames.
  void update(const KtUIFrameRecord& frame) override;
  void step(float dt);
  bool hitTest(float x, float y) const override;
  void registerChild(uint32_t id, UiControl* child) override;
  // Hiding restarts the name loop.
  void setShown(uint8_t shown) override;
  void setText(const char* key, bool localise) override;
  void setTextureParams(const char* silhouette, const char* folder, const char* image) override;
  // Frame 10 (1/6 s) of the focus and panel animations when selected, 0 otherwise.
  void setSelected(bool selected) override;
  void setIconOverride(const char* name);
  // Only when both the gloss and the sparkles exist.
  void setGloss(bool on);
  void setVipTab(bool on);
  float getTextTime() const { return m_textTime; }
  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }

private:
  // The marker shown or hidden; shown, its frame follows the shared one of UiCommon.
  void showNew(bool isNew);
  float m_textTime = 0.0f;
  UiControl* m_children[kChildren] = {};
};
