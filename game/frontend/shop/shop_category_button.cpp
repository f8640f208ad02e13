// The shop's category buttons.
#include "frontend/shop/shop_category_button.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "frontend/shop/shop_helpers.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"

// Keeps a shop category's picture and marks in a logic button and mirrors them onto a control
// built from ten optional children. Pictures and icon overrides are pushed to the control when
// they are set, while the "new" marker and the moving name are read back from the logic on every
// update. The control reads gloss, sparkles and the VIP tab from the logic in setShown, so a
// change to those fields alone waits for the next such call. Children arrive through
// registerChild, and code that touches one allows for its absence.
KT_DEFINE_TYPE(UiButtonShopCategory, "UiButtonShopCategory", &UiButton::s_typeInfo);

namespace {
float buttonsValue(const char* name) {
  // A missing entry, or one without a value, reads as 0. For the end frame that means a loop of
  // length 0, and step then holds the name at frame 0.
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
}
} // namespace

UiButtonShopCategory::UiButtonShopCategory(UiPage* page, uint8_t id, const char* textKey, bool gloss)
    : UiButton(page, id, textKey, true), gloss(gloss ? 1 : 0), m_iconOverride(UiCommon::getDefaultDummyName()) {}

void UiButtonShopCategory::setIconOverride(const char* name) {
  m_iconOverride = name;
  // The cast gives null both for no control and for a control of another class; the name is then
  // only kept.
  if (auto* control = dynamic_cast<UiControlShopCategoryButton*>(getControl())) control->setIconOverride(name);
}

void UiButtonShopCategory::setImage(const char* silhouette, const char* folder, const char* imageName) {
  m_imageSilhouette = silhouette, m_imageFolder = folder;
  // A null name becomes an empty text, so the control below is handed a valid pointer in either
  // case.
  m_imageName = imageName != nullptr ? imageName : "";
  if (getControl() != nullptr) getControl()->setTextureParams(silhouette, folder, m_imageName.c_str());
}

// The order must match the Child enum, since registerChild uses the position found here as the
// index into m_children.
const char* const UiControlShopCategoryButton::kChildNames[kChildren] = {
    "hitbox", "focus_anim", "panel_anim", "text_anim", "text", "cat_texture", "new_anim", "cat_gloss", "cat_sparkles", "cat_vip_tab"};

void UiControlShopCategoryButton::update(const KtUIFrameRecord& frame) {
  UiControl::update(frame);
  step(frame.frameTime);
}

void UiControlShopCategoryButton::step(float dt) {
  const auto* logic = dynamic_cast<const UiButtonShopCategory*>(getButton());
  if (logic == nullptr) return;
  showNew(logic->isNew != 0);
  if (m_children[kTextAnim] == nullptr) return;
  if (logic->animatedText == 0) {
    m_children[kTextAnim]->setAnimationFrame(0.0f);
    return;
  }
  m_textTime += dt * buttonsValue("ui.buttons.textLargeSpeed");
  // The value counts frames at 60 per second: 90 gives a loop of 1.5 s. A time of 1.52 s then
  // wraps to 0.02 s, keeping the overshoot so that the pace stays even.
  const float loop = buttonsValue("ui.buttons.textLargeEndFrame") / 60.0f;
  // one wrap per frame; a loop of 0 length never grows past its start
  if (m_textTime >= loop) m_textTime = loop > 0.0f ? m_textTime - loop : 0.0f;
  m_children[kTextAnim]->setAnimationFrame(m_textTime);
}

void UiControlShopCategoryButton::showNew(bool isNew) {
  shop_helpers::show(m_children[kNewAnim], isNew);
  // every "new" marker pulses in step with the others
  UiCommon* common = UiCommon::instance();
  // The marker receives the address of the shared frame, not its present value, so it follows
  // later changes without being told.
  if (isNew && common != nullptr && m_children[kNewAnim] != nullptr) m_children[kNewAnim]->setAnimationFrameSource(&common->newBadgeFrame);
}

bool UiControlShopCategoryButton::hitTest(float x, float y) const {
  return m_children[kHitbox] != nullptr && m_children[kHitbox]->hitTest(x, y);
}

void UiControlShopCategoryButton::registerChild(uint32_t id, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kChildNames, kChildren, id);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

void UiControlShopCategoryButton::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  if (shown == 0) m_textTime = 0.0f;
  const bool on = shown != 0;
  const auto* logic = dynamic_cast<const UiButtonShopCategory*>(getButton());
  UiControl** c = m_children;
  shop_helpers::show(c[kHitbox], false);
  for (int32_t child : {kFocusAnim, kPanelAnim, kTextAnim, kText, kCatTexture}) shop_helpers::show(c[child], on);
  // without logic there is nothing to mark new; the decorations keep their package state
  showNew(logic != nullptr && on && logic->isNew != 0);
  shop_helpers::show(c[kCatGloss], logic == nullptr || (on && logic->gloss != 0));
  shop_helpers::show(c[kCatSparkles], logic == nullptr || (on && logic->gloss != 0));
  shop_helpers::show(c[kCatVipTab], logic == nullptr || (on && logic->vipTab != 0));
}

void UiControlShopCategoryButton::setText(const char* key, bool localise) { shop_helpers::text(m_children[kText], key, localise); }

void UiControlShopCategoryButton::setTextureParams(const char* silhouette, const char* folder, const char* image) {
  if (m_children[kCatTexture] != nullptr) m_children[kCatTexture]->setTextureParams(silhouette, folder, image);
}

void UiControlShopCategoryButton::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  shop_helpers::frame(m_children[kFocusAnim], selected ? shop_helpers::kFrame10 : 0.0f);
  shop_helpers::frame(m_children[kPanelAnim], selected ? shop_helpers::kFrame10 : 0.0f);
}

void UiControlShopCategoryButton::setIconOverride(const char* name) { shop_helpers::look(m_children[kCatTexture], name); }

// Changes the two children only. The logic's gloss flag stays as it is, and the next setShown
// applies that flag again.
void UiControlShopCategoryButton::setGloss(bool on) {
  if (m_children[kCatGloss] == nullptr || m_children[kCatSparkles] == nullptr) return;
  m_children[kCatGloss]->setShown(on ? 1 : 0);
  m_children[kCatSparkles]->setShown(on ? 1 : 0);
}

void UiControlShopCategoryButton::setVipTab(bool on) { shop_helpers::show(m_children[kCatVipTab], on); }
