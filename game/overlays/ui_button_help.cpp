// The help-button row's tab button: the logic keeps the tab, the image and the badge; the control
// shows them on its five children.
#include "overlays/ui_button_help.h"

#include "overlays/overlay_page.h"
#include "overlays/overlay_page_manager.h"
#include "ui/common/ui_common.h"

// Links a help tab's logic with the control that draws it. The logic stores the frame, the image
// and the new flag, and forwards each one while a help control is bound. The control's setButton
// reads the stored values back, so what was set before the binding is not lost. Enabled state and
// new flag are read again at each control update, which keeps alpha and badge current without a
// call from the logic.
KT_DEFINE_TYPE(UiButtonHelp, "UiButtonHelp", &UiButton::s_typeInfo);

namespace {
// The names follow the order of the Child enum, since the methods below index m_children with it.
const char* const kHelpButtonChildren[UiControlHelpButton::kChildren] = {"button_texture", "button_background", "button_anim",
                                                                         "tutorial_point", "new_anim"};

// While the backing fade is up every button keeps its full alpha, disabled or not.
bool backingFadeUp() {
  const OverlayPage* fade = OverlayPageManager::get().getOverlay(OverlayPageManager::kBackingFade);
  return fade != nullptr && fade->getState() == UiPage::kActive;
}
} // namespace

void UiButtonHelp::setControl(UiControlButton* control) {
  UiButton::setControl(control);
  // A null control casts to null as well, so after an unbinding the setters only store.
  m_helpControl = dynamic_cast<UiControlHelpButton*>(control);
}

void UiButtonHelp::setAnimationFrame(float frame) {
  m_frame = frame;
  if (m_helpControl != nullptr) m_helpControl->setAnimationFrame(frame);
}

void UiButtonHelp::setTextureName(const char* name) {
  m_textureName = name;
  if (m_helpControl != nullptr) m_helpControl->setTextureName(name);
}

void UiButtonHelp::setTextureParams(const char* silhouette, const char* folder, const char* image) {
  // Only the pointers are kept and setButton reads them again later, so the strings must outlive
  // every binding of this button.
  m_params[0] = silhouette, m_params[1] = folder, m_params[2] = image;
  if (m_helpControl != nullptr) m_helpControl->setTextureParams(silhouette, folder, image);
}

void UiButtonHelp::setNew(bool isNew) {
  m_new = isNew ? 1 : 0;
  if (m_helpControl != nullptr) m_helpControl->showNew(isNew);
}

UiControlHelpButton::UiControlHelpButton(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<5>(provider, typeCode, kHelpButtonChildren) {}

void UiControlHelpButton::update(const KtUIFrameRecord& frame) {
  UiControlButton::update(frame);
  refreshLook();
}

void UiControlHelpButton::refreshLook() {
  // With no button bound, or one of another kind, alpha and badge stay as they were.
  const auto* logic = dynamic_cast<const UiButtonHelp*>(getButton());
  if (logic == nullptr) return;
  setAlpha(logic->isEnabled() || backingFadeUp() ? 1.0f : 0.5f);
  showNew(logic->isNew());
}

void UiControlHelpButton::showNew(bool isNew) {
  UiControl* badge = m_children[kNewAnim];
  if (badge == nullptr) return;
  // Both flags are needed: a button that turns new while its control is hidden gets its badge at
  // the next setShown.
  badge->setShown(isNew && m_shownFlag ? 1 : 0);
  UiCommon* common = UiCommon::instance();
  if (isNew && common != nullptr) badge->setAnimationFrameSource(&common->newBadgeFrame);
}

void UiControlHelpButton::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  // Stored before showNew, which reads it. The badge is left out of the loop because it also
  // depends on the new flag.
  m_shownFlag = shown != 0;
  for (int32_t child : {kTexture, kBackground, kAnim, kTutorialPoint}) ui_children::show(m_children[child], m_shownFlag);
  const auto* logic = dynamic_cast<const UiButtonHelp*>(getButton());
  showNew(logic != nullptr && logic->isNew());
}

void UiControlHelpButton::setTextureParams(const char* silhouette, const char* folder, const char* image) {
  if (m_children[kTexture] != nullptr) m_children[kTexture]->setTextureParams(silhouette, folder, image);
}

void UiControlHelpButton::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  const auto* logic = dynamic_cast<const UiButtonHelp*>(button);
  if (logic == nullptr) return;
  setAnimationFrame(logic->getAnimationFrame());
  setTextureName(logic->getTextureName());
  setTextureParams(logic->getTextureSilhouette(), logic->getTextureFolder(), logic->getTextureImage());
  showNew(logic->isNew());
}

void UiControlHelpButton::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  ui_children::frame(m_children[kBackground], selected ? kSelectedFrame : 0.0f);
}
