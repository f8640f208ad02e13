// op_driver_portrait: the portrait's slide, its picture following the selection and its taps.
#include "overlays/op_driver_portrait.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/common/ui_common.h"
#include "ui/framework/ui_control.h"
#include "ui/system/ui_input.h"

// Keeps a large driver picture in step with the front end's selection and slides it on and off
// screen. activate resets the children, fills in the picture and decides the tick; update then
// follows the overlay's states, sliding while it turns on or off and refreshing the picture while
// active. The slide is the frame of one animation control, driven by the state time against a
// length from the game values.
OVERLAY_DEFINE_TYPE(OP_DriverPortrait);

namespace {
// Same order as the Child enum: child() finds a control by that index, so an entry moved here
// alone would swap controls.
const UiPageName kPortraitChildren[OP_DriverPortrait::kChildren] = {
    uiPageName("transition_anim"), uiPageName("driver_image"), uiPageName("icon_tick"),
    uiPageName("icon_gem"),        uiPageName("icon_coin"),    uiPageName("text_cost")};
} // namespace

OP_DriverPortrait::OP_DriverPortrait(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator,
                                     const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  setTransition(0, 0);
  setChildTable(kChildren, m_children, kPortraitChildren);
}

void OP_DriverPortrait::loadTweakables() {
  m_transitionTime = GameValueDatabase::findValue("ui.mp_driver_summary.driverPortraitTransitionTime");
}

void OP_DriverPortrait::setLayer(bool inFront) {
  static constexpr struct {
    int32_t child, front, behind;
  } kLayers[] = {{kDriverImage, 4, 12}, {kIconTick, 5, 13}, {kIconGem, 5, 13}, {kIconCoin, 5, 13}, {kTextCost, 6, 14}};
  // The two sets lie 8 apart, so image, icons and text keep their order among themselves either
  // way. The transition animation has no entry and keeps its layer.
  for (const auto& layer : kLayers)
    if (UiControl* control = child(layer.child)) control->setDrawLayer(inFront ? layer.front : layer.behind);
}

bool OP_DriverPortrait::isTapped() const {
  static constexpr int32_t kPhases[] = {UiInput::kPanReleased, UiInput::kTap, UiInput::kHeldReleased, UiInput::kDoubleTap};
  const UiInput* input = getInput();
  const UiControl* image = child(kDriverImage);
  UiTouch touch;
  if (input == nullptr || image == nullptr || !input->findTouchOfPhases(kPhases, 4, touch, true)) return false;
  // Both ends of the touch must hit the image, so a drag that starts elsewhere and ends here is no
  // tap.
  return image->hitTest(touch.startPosition.x, touch.startPosition.y) && image->hitTest(touch.position.x, touch.position.y);
}

void OP_DriverPortrait::refreshPortrait() {
  const UiCommon* common = UiCommon::instance();
  UiImageRef picture;
  UiCommon::getOutfitImage(common != nullptr ? common->getSelectedDriverInfo() : nullptr, picture, false, 0);
  if (UiControl* image = child(kDriverImage)) {
    image->setOverrideName(UiCommon::getDefaultDummyName());
    image->setTextureParams(picture.silhouette, picture.folder, picture.image);
  }
}

void OP_DriverPortrait::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  for (UiControl* control : m_children)
    if (control != nullptr) control->setShown(0);
  if (UiControl* anim = child(kTransitionAnim)) {
    anim->setShown(1);
    // Starting a slide at the off-screen frame keeps the portrait from showing at rest before the
    // first update moves it.
    anim->setAnimationFrame(animate != 0 ? kOffScreenFrame : 0.0f);
  }
  refreshPortrait();
  if (UiControl* image = child(kDriverImage)) image->setShown(1), image->setIconShown(false);
  // A negative selection gets no tick, even if the current driver has the same negative value.
  const UiCommon* common = UiCommon::instance();
  // the tick is decided here only: a later selection moves the picture, not the tick
  const bool current = common != nullptr && common->getSelectedDriver() >= 0 && UiCommon::getCurrentDriver() == common->getSelectedDriver();
  if (UiControl* tick = child(kIconTick)) tick->setShown(current ? 1 : 0);
}

void OP_DriverPortrait::deactivate(int32_t nextPage, uint8_t parameter) {
  for (UiControl* control : m_children)
    if (control != nullptr) control->setShown(0);
  OverlayPage::deactivate(nextPage, parameter);
}

bool OP_DriverPortrait::slide(float dt, bool in) {
  addStateTime(dt);
  const float length = GameValueFloat::readEntryNumber(m_transitionTime);
  UiControl* anim = child(kTransitionAnim);
  // Tested before the division below, so a length of 0 ends the slide at once.
  if (getStateTime() >= length) {
    if (anim != nullptr) anim->setAnimationFrame(in ? 0.0f : kOffScreenFrame);
    animate = 0;
    return true;
  }
  // With a length of 0.5, a slide in at time 0.125 has fraction 0.25 and frame 0.75 * 1.667 =
  // 1.25.
  const float fraction = getStateTime() / length;
  if (anim != nullptr) anim->setAnimationFrame((in ? 1.0f - fraction : fraction) * kOffScreenFrame);
  return false;
}

void OP_DriverPortrait::update(float dt) {
  OverlayPage::update(dt);
  switch (getState()) {
  case kOn:
    if (animate == 0 || slide(dt, true)) setState(kActive);
    break;
  case kActive:
    refreshPortrait();
    if (UiControl* image = child(kDriverImage)) image->setIconShown(false);
    break;
  case kOff:
    if (animate == 0 || slide(dt, false)) onTransitionOffComplete();
    break;
  default:
    break;
  }
}
