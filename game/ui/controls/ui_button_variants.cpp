// The button variants: their children, their pressed looks, and the logic values they copy at binding.
#include "ui/controls/ui_button_variants.h"

#include "ui/controls/ui_control_children.h"
#include "ui/controls/ui_perk_lookups.h"

// Implements the simpler button kinds, most of them as a pair: a logic class that keeps the values
// and a control class that applies them to named children. A logic setter stores its value and
// forwards it when m_typed holds a matching control. When a button is bound, the control's
// setButton reads the stored values, so settings made before binding are not lost. The shared
// template connects children to slots by name and can show or frame them all together. Pressed and
// disabled looks mostly come from uiStandardButtonFrame.
KT_DEFINE_TYPE(UiButtonControls, "UiButtonControls", &UiButton::s_typeInfo);
KT_DEFINE_TYPE(UiButtonOverride, "UiButtonOverride", &UiButton::s_typeInfo);
KT_DEFINE_TYPE(UiButtonToggle, "UiButtonToggle", &UiButton::s_typeInfo);
KT_DEFINE_TYPE(UiButtonTexture, "UiButtonTexture", &UiButton::s_typeInfo);
KT_DEFINE_TYPE(UiButtonMultiIcon, "UiButtonMultiIcon", &UiButton::s_typeInfo);
KT_DEFINE_TYPE(UiButtonPerk, "UiButtonPerk", &UiButton::s_typeInfo);

namespace {
// In each of these tables the position is the slot number, so a table and the slot constants its
// control uses must change together.
const char* const kPlainChildren[2] = {"button_text", "button_object"};
const char* const kSmallChildren[3] = {"press_anim", "material_anim", "hitbox"};
const char* const kStandardChildren[6] = {"button_anim",         "button_text",          "button_object",
                                          "button_object_left",  "button_object_right", "button_highlight"};
// This order also matches the layer offsets in UiControlButtonControls::setDrawLayer.
const char* const kControlsChildren[7] = {"background", "icon", "icon_flip", "text", "nto_icon", "nto_off_icon", "nto_text"};
const char* const kOverrideChildren[3] = {"button_text", "button_anim", "button_handle"};
const char* const kToggleChildren[2] = {"button_title", "button_data"};
const char* const kTextureChildren[3] = {"button_anim", "button_texture", "button_hide"};
const char* const kMultiIconChildren[4] = {"icon", "lock", "icon1", "icon2"};
const char* const kPerkChildren[1] = {"perk"};

// False for a control without a button, so an unbound control gets the normal look from the
// callers of this test.
bool boundAndDisabled(const UiControlButton& control) {
  const UiButton* button = control.getButton();
  return button != nullptr && !button->isEnabled();
}
} // namespace

template <int32_t N>
void UiControlButtonWithChildren<N>::registerChild(uint32_t id, UiControl* child) {
  // A negative slot means that the id is not in this control's table; such a child is ignored,
  // which lets a package contain extra children.
  const int32_t slot = ui_children::slotOf(m_names, N, id);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

// Treats all slots alike. Controls whose children depend on state have to choose child by child
// instead, as UiControlButtonControls does.
template <int32_t N>
void UiControlButtonWithChildren<N>::showAll(bool shown) {
  for (UiControl* child : m_children) ui_children::show(child, shown);
}

template <int32_t N>
void UiControlButtonWithChildren<N>::frameAll(float frame) {
  for (UiControl* child : m_children) ui_children::frame(child, frame);
}

// The template's members are defined in this source file, so other files can link just the sizes
// listed here. A control with a new number of children needs its own line; 31 serves the default
// button.
template class UiControlButtonWithChildren<1>;
template class UiControlButtonWithChildren<2>;
template class UiControlButtonWithChildren<3>;
template class UiControlButtonWithChildren<4>;
template class UiControlButtonWithChildren<5>;
template class UiControlButtonWithChildren<6>;
template class UiControlButtonWithChildren<7>;
template class UiControlButtonWithChildren<9>;
template class UiControlButtonWithChildren<13>;
template class UiControlButtonWithChildren<29>;
template class UiControlButtonWithChildren<31>;

// Disabled wins over selected: a disabled button gives 0.5 even while held, otherwise selected
// gives 0.25 and idle 0.
float uiStandardButtonFrame(const UiControlButton& control, bool selected) {
  if (boundAndDisabled(control)) return 0.5f;
  return selected ? 0.25f : 0.0f;
}

// ---- text ----

void UiControlButtonText::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  // This kind has no child table, so the frame goes to the control itself.
  setAnimationFrame(uiStandardButtonFrame(*this, selected));
}

// ---- plain ----

UiControlButtonPlain::UiControlButtonPlain(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<2>(provider, typeCode, kPlainChildren) {}

void UiControlButtonPlain::update(const KtUIFrameRecord& frame) {
  UiControlButton::update(frame);
  // Repeated at each update, so a button disabled without a selection change still takes the
  // disabled frame.
  if (boundAndDisabled(*this)) frameAll(0.5f);
}

void UiControlButtonPlain::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  showAll(shown != 0);
}

void UiControlButtonPlain::setText(const char* key, bool localise) { ui_children::text(m_children[kText], key, localise); }

// The label goes one layer above the body so that the body cannot cover it: layer 10 gives 10 and
// 11.
void UiControlButtonPlain::setDrawLayer(int32_t layer) {
  ui_children::layer(m_children[kObject], layer);
  ui_children::layer(m_children[kText], layer + 1);
}

void UiControlButtonPlain::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  // Body and label move to the same frame, so the two must be animated on matching timelines.
  frameAll(uiStandardButtonFrame(*this, selected));
}

// ---- small ----

UiControlButtonSmall::UiControlButtonSmall(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<3>(provider, typeCode, kSmallChildren) {}

void UiControlButtonSmall::update(const KtUIFrameRecord& frame) {
  UiControlButton::update(frame);
  const UiButton* button = getButton();
  // Recomputed at each update, so an alpha set from elsewhere does not last. Having no button
  // counts as disabled here, unlike in boundAndDisabled.
  setAlpha(button != nullptr && button->isEnabled() ? 1.0f : 0.5f);
}

void UiControlButtonSmall::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  showAll(shown != 0);
}

// The look belongs to the material child, so override names and texture parameters are passed to
// it and not to the control.
void UiControlButtonSmall::setOverrideName(const char* name) { ui_children::overrideName(m_children[kMaterial], name); }

void UiControlButtonSmall::setTextureParams(const char* placeholder, const char* folder, const char* file) {
  if (m_children[kMaterial] != nullptr) m_children[kMaterial]->setTextureParams(placeholder, folder, file);
}

// The hit box is left out, since its purpose is to receive hits and not to be drawn over
// something.
void UiControlButtonSmall::setDrawLayer(int32_t layer) {
  UiControlButton::setDrawLayer(layer);
  ui_children::layer(m_children[kPress], layer);
  ui_children::layer(m_children[kMaterial], layer);
}

void UiControlButtonSmall::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  // Unbinding ends here; the hit box matters just when there is a button to give it to.
  if (button == nullptr) return;
  UiControl* hitbox = m_children[kHitbox];
  if (hitbox == nullptr) {
    // the package is outside data: without its hitbox the button would react all over
    if (!m_reported) KtLog::warning("GAME", "UiControlButtonSmall: package lacks child \"hitbox\"; hidden\n");
    // Kept per control, so binding again does not repeat the warning.
    m_reported = true;
    // The base version hides the control itself without going through this class's setShown and
    // its children.
    UiControlButton::setShown(0);
    return;
  }
  // The button then tests hits against this child instead of the whole control. A hit box without
  // a first display element is not handed over, and the button's hit control stays as it was.
  if (hitbox->getDisplayElement(0) != nullptr) button->setHitControl(hitbox);
}

void UiControlButtonSmall::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  // The press animation follows selection alone, while the material also holds the pressed frame
  // as long as the button is disabled.
  ui_children::frame(m_children[kPress], selected ? kPressedFrame : 0.0f);
  ui_children::frame(m_children[kMaterial], selected || boundAndDisabled(*this) ? kPressedFrame : 0.0f);
}

// ---- standard ----

UiControlButtonStandard::UiControlButtonStandard(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<6>(provider, typeCode, kStandardChildren) {}

void UiControlButtonStandard::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  showAll(shown != 0);
}

void UiControlButtonStandard::setText(const char* key, bool localise) { ui_children::text(m_children[kText], key, localise); }

void UiControlButtonStandard::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  // All six children, the label and highlight included, take the one frame, so the parts change
  // look together.
  frameAll(uiStandardButtonFrame(*this, selected));
}

// ---- controls ----

UiControlButtonControls::UiControlButtonControls(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<7>(provider, typeCode, kControlsChildren) {}

void UiControlButtonControls::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  // Hiding can treat all children alike, but showing cannot: the icon and its flipped twin share a
  // place, and showing all would draw both.
  if (shown == 0) {
    showAll(false);
    return;
  }
  // shown again: the icons by the flipped flag, the second display's children hidden
  for (int32_t child : {kBackground, kText}) ui_children::show(m_children[child], true);
  ui_children::show(m_children[kIcon], !m_flipped);
  ui_children::show(m_children[kIconFlip], m_flipped);
  for (int32_t child : {kNtoIcon, kNtoOffIcon, kNtoText}) ui_children::show(m_children[child], false);
}

void UiControlButtonControls::setDrawLayer(int32_t layer) {
  // Offsets by slot: with layer 10 the background gets 10, the icons and text 11, the two output
  // icons 12 and the output text 13.
  static constexpr int32_t kAbove[kChildren] = {0, 1, 1, 1, 2, 2, 3};
  for (int32_t i = 0; i < kChildren; ++i) ui_children::layer(m_children[i], layer + kAbove[i]);
}

void UiControlButtonControls::setText(const char* key, bool localise) { ui_children::text(m_children[kText], key, localise); }

void UiControlButtonControls::setBackgroundOverride(const char* name) {
  ui_children::overrideName(m_children[kBackground], name);
}

// Both versions get the name, so flipping later is a matter of visibility and needs no new
// override.
void UiControlButtonControls::setIconOverride(const char* name) {
  ui_children::overrideName(m_children[kIcon], name);
  ui_children::overrideName(m_children[kIconFlip], name);
}

void UiControlButtonControls::setFlipped(bool flipped) {
  // Remembered because setShown needs it to choose the right icon when the control is shown again.
  m_flipped = flipped;
  ui_children::show(m_children[kIcon], !flipped);
  ui_children::show(m_children[kIconFlip], flipped);
}

void UiControlButtonControls::setNativeTvOutput(bool on) {
  ui_children::show(m_children[kNtoIcon], on);
  ui_children::show(m_children[kNtoOffIcon], on);
  // The text has a fixed key and is set before the child is shown, so it never appears with older
  // text.
  ui_children::text(m_children[kNtoText], "lng_controls_native_tv_active", true);
  ui_children::show(m_children[kNtoText], on);
  // The output icons replace the normal ones, so both versions are hidden whichever way the button
  // is flipped.
  if (on) {
    ui_children::show(m_children[kIcon], false);
    ui_children::show(m_children[kIconFlip], false);
  }
}

void UiControlButtonControls::setIconAlpha(float alpha) {
  // The background is left out and keeps its own alpha, so the button can fade its content without
  // fading its body.
  for (int32_t child : {kIcon, kIconFlip, kText})
    if (m_children[child] != nullptr) m_children[child]->setAlpha(alpha);
}

void UiControlButtonControls::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  const auto* logic = dynamic_cast<UiButtonControls*>(button);
  // A button of another class, or none, leaves the children as they were.
  if (logic == nullptr) return;
  setText(logic->getTextKey(), logic->isTextLocalised());
  setBackgroundOverride(logic->getBackgroundOverride());
  setIconOverride(logic->getIconOverride());
  setFlipped(logic->isFlipped());
  // Must come after setFlipped, which shows one of the normal icons; in the other order that icon
  // would appear together with the output icons.
  setNativeTvOutput(logic->isNativeTvOutput());
  setIconAlpha(logic->getIconAlpha());
}

// The text key is always treated as localised here; there is no parameter for literal text.
UiButtonControls::UiButtonControls(UiPage* ownerPage, uint8_t id, const char* textKey, const char* backgroundOverride,
                                   const char* iconOverride, bool flipped)
    : UiButton(ownerPage, id, textKey, true), m_background(backgroundOverride), m_icon(iconOverride), m_flipped(flipped) {}

void UiButtonControls::setControl(UiControlButton* control) {
  // Null when the control is of another class or missing; the setters below then store without
  // forwarding.
  m_typed = dynamic_cast<UiControlButtonControls*>(control);
  UiButton::setControl(control);
}

// The value is stored first, so a control bound later finds it in setButton. The other setters of
// this class work in the same way.
void UiButtonControls::setBackgroundOverride(const char* name) {
  m_background = name;
  if (m_typed != nullptr) m_typed->setBackgroundOverride(name);
}

void UiButtonControls::setIconOverride(const char* name) {
  m_icon = name;
  if (m_typed != nullptr) m_typed->setIconOverride(name);
}

void UiButtonControls::setFlipped(bool flipped) {
  m_flipped = flipped;
  if (m_typed != nullptr) m_typed->setFlipped(flipped);
}

void UiButtonControls::setNativeTvOutput(bool on) {
  m_nativeTv = on;
  if (m_typed != nullptr) m_typed->setNativeTvOutput(on);
}

// The stored alpha is also what setButton applies, so a faded button stays faded on a new control.
void UiButtonControls::setIconAlpha(float alpha) {
  m_iconAlpha = alpha;
  if (m_typed != nullptr) m_typed->setIconAlpha(alpha);
}

// ---- override ----

UiControlButtonOverride::UiControlButtonOverride(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<3>(provider, typeCode, kOverrideChildren) {}

void UiControlButtonOverride::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  showAll(shown != 0);
}

void UiControlButtonOverride::setText(const char* key, bool localise) { ui_children::text(m_children[kText], key, localise); }

// The label sits one layer above the handle; the animation child's layer is not changed here.
void UiControlButtonOverride::setDrawLayer(int32_t layer) {
  ui_children::layer(m_children[kHandle], layer);
  ui_children::layer(m_children[kText], layer + 1);
}

void UiControlButtonOverride::setHandleOverride(const char* name) { ui_children::overrideName(m_children[kHandle], name); }

void UiControlButtonOverride::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  // No cast is needed, as the override name is read through UiButton itself, so logic of any
  // button class can supply the handle's look.
  if (button != nullptr) setHandleOverride(button->getOverrideName());
}

UiButtonOverride::UiButtonOverride(UiPage* ownerPage, uint8_t id, const char* textKey, const char* overrideName,
                                   bool localise)
    : UiButton(ownerPage, id, textKey, localise), m_override(overrideName) {}

void UiButtonOverride::setControl(UiControlButton* control) {
  m_typed = dynamic_cast<UiControlButtonOverride*>(control);
  UiButton::setControl(control);
}

// Reaches the handle child at once when bound; otherwise the name waits in m_override.
void UiButtonOverride::setOverrideName(const char* name) {
  m_override = name;
  if (m_typed != nullptr) m_typed->setHandleOverride(name);
}

// ---- toggle ----

UiControlButtonToggle::UiControlButtonToggle(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<2>(provider, typeCode, kToggleChildren) {}

void UiControlButtonToggle::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  showAll(shown != 0);
}

// The button's text is the title; the changing option goes to the other child through
// setOptionText.
void UiControlButtonToggle::setText(const char* key, bool localise) { ui_children::text(m_children[kTitle], key, localise); }

void UiControlButtonToggle::setOptionText(const char* key, bool localised) {
  ui_children::text(m_children[kData], key, localised);
}

void UiControlButtonToggle::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  frameAll(uiStandardButtonFrame(*this, selected));
}

void UiControlButtonToggle::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  // Fetches the current option at binding, because showOption does nothing while the logic has no
  // control.
  if (const auto* logic = dynamic_cast<UiButtonToggle*>(button))
    setOptionText(logic->getCurrentOption(), logic->areOptionsLocalised());
}

// A null list forces the count to 0, so the two members cannot disagree. The array is kept by
// pointer and must stay valid as long as the toggle uses it.
UiButtonToggle::UiButtonToggle(UiPage* ownerPage, uint8_t id, const char* titleKey, const char* const* options,
                               int32_t count, bool titleLocalised, bool optionsLocalised)
    : UiButton(ownerPage, id, titleKey, titleLocalised), m_options(options), m_count(options != nullptr ? count : 0),
      m_optionsLocalised(optionsLocalised) {}

void UiButtonToggle::setControl(UiControlButton* control) {
  m_typed = dynamic_cast<UiControlButtonToggle*>(control);
  UiButton::setControl(control);
}

// The common last step of the index changes, so the label cannot lag behind m_index while a
// control is bound.
void UiButtonToggle::showOption() {
  if (m_typed != nullptr) m_typed->setOptionText(getCurrentOption(), m_optionsLocalised);
}

void UiButtonToggle::stepBack() {
  if (m_options == nullptr || m_count < 1) return;
  // Wraps at the start: with three options, index 0 is replaced by 3 and becomes 2, while index 2
  // simply becomes 1.
  m_index = (m_index < 1 ? m_count : m_index) - 1;
  showOption();
}

void UiButtonToggle::stepForward() {
  if (m_options == nullptr || m_count < 1) return;
  // Wraps at the end: with three options, 1 becomes 2 and 2 becomes 0.
  m_index = m_index + 1 < m_count ? m_index + 1 : 0;
  showOption();
}

const char* UiButtonToggle::getCurrentOption() const {
  if (m_options == nullptr || m_count < 1) return nullptr;
  // Corrects the stored index although the method is const, so later steps start from the option
  // actually returned. With no options the result is null, and callers must expect that.
  if (m_index < 0 || m_index >= m_count) m_index = 0;
  return m_options[m_index];
}

void UiButtonToggle::setOptions(const char* const* options, int32_t count, bool localised) {
  m_options = options;
  m_count = options != nullptr ? count : 0;
  m_optionsLocalised = localised;
  // A null list leaves the label and the index alone; the count is already 0, so stepping has no
  // effect.
  if (m_options == nullptr) return;
  // An index that still fits is kept: going from four options to two keeps 1 but turns 3 into 0.
  if (m_index >= m_count) m_index = 0;
  showOption();
}

void UiButtonToggle::setIndex(int32_t index) {
  // An index out of range is ignored and the old one stays; the label is written again in both
  // cases.
  if (index >= 0 && index < m_count) m_index = index;
  showOption();
}

// ---- picture ----

UiControlButtonTexture::UiControlButtonTexture(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<3>(provider, typeCode, kTextureChildren) {}

void UiControlButtonTexture::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  ui_children::show(m_children[kAnim], shown != 0);
  ui_children::show(m_children[kTexture], shown != 0);
  // This child stays hidden in both directions, which is why showAll is not used here.
  ui_children::show(m_children[kHide], false);
}

// Redirected to the animation child, so the picture does not follow the button's frame.
void UiControlButtonTexture::setAnimationFrame(float frame) { ui_children::frame(m_children[kAnim], frame); }

// Fades the picture and leaves the button's animation child at its own alpha.
void UiControlButtonTexture::setAlpha(float alpha) {
  if (m_children[kTexture] != nullptr) m_children[kTexture]->setAlpha(alpha);
}

void UiControlButtonTexture::setIconShown(bool shown) {
  if (m_children[kTexture] != nullptr) m_children[kTexture]->setIconShown(shown);
}

void UiControlButtonTexture::setTextureParams(const char* placeholder, const char* folder, const char* file) {
  if (m_children[kTexture] != nullptr) m_children[kTexture]->setTextureParams(placeholder, folder, file);
}

void UiControlButtonTexture::setPictureOverride(const char* name) { ui_children::overrideName(m_children[kTexture], name); }

void UiControlButtonTexture::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  const auto* logic = dynamic_cast<UiButtonTexture*>(button);
  // The calls below copy the whole stored look, so a control that served another picture button
  // keeps none of its settings.
  if (logic == nullptr) return;
  setAlpha(logic->getAlpha());
  setAnimationFrame(logic->getAnimationFrame());
  setPictureFrame(logic->getTextureFrame());
  setPictureOverride(logic->getPictureOverride());
  setTextureParams(logic->getImagePlaceholder(), logic->getImageFolder(), logic->getImageFile());
  setIconShown(logic->getIconFlag());
}

// Here the picture child has a frame of its own, separate from the button frame that
// setAnimationFrame sends to kAnim.
void UiControlButtonTextureAnim::setPictureFrame(float frame) { ui_children::frame(getChild(kTexture), frame); }

// Passes no text key to the base, since this kind has a picture in place of a label.
UiButtonTexture::UiButtonTexture(UiPage* ownerPage, uint8_t id, const char* overrideName, const char* placeholder,
                                 const char* folder, const char* file, bool iconFlag)
    : UiButton(ownerPage, id), m_override(overrideName), m_placeholder(placeholder), m_folder(folder), m_file(file),
      m_iconFlag(iconFlag) {}

void UiButtonTexture::setControl(UiControlButton* control) {
  m_typed = dynamic_cast<UiControlButtonTexture*>(control);
  UiButton::setControl(control);
}

void UiButtonTexture::setAnimationFrame(float frame) {
  m_frame = frame;
  if (m_typed != nullptr) m_typed->setAnimationFrame(frame);
}

// Kept in the logic as well, so the alpha survives a change of control.
void UiButtonTexture::setAlpha(float alpha) {
  m_alpha = alpha;
  if (m_typed != nullptr) m_typed->setAlpha(alpha);
}

void UiButtonTexture::setPictureOverride(const char* name) {
  m_override = name;
  if (m_typed != nullptr) m_typed->setPictureOverride(name);
}

// The three names describe one picture and are replaced together, so a new file is never combined
// with an old folder.
void UiButtonTexture::setImage(const char* placeholder, const char* folder, const char* file) {
  m_placeholder = placeholder, m_folder = folder, m_file = file;
  if (m_typed != nullptr) m_typed->setTextureParams(placeholder, folder, file);
}

void UiButtonTexture::setIconFlag(bool flag) {
  m_iconFlag = flag;
  if (m_typed != nullptr) m_typed->setIconShown(flag);
}

// ---- multi-icon ----

UiControlButtonMultiIcon::UiControlButtonMultiIcon(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<4>(provider, typeCode, kMultiIconChildren) {}

void UiControlButtonMultiIcon::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  showAll(shown != 0);
}

void UiControlButtonMultiIcon::setTextureParams(const char* placeholder, const char* folder, const char* file) {
  // Of the four children, the main icon alone takes the image; the lock and the two extra icons
  // are not affected.
  if (m_children[kIcon] != nullptr) m_children[kIcon]->setTextureParams(placeholder, folder, file);
}

void UiControlButtonMultiIcon::setIconOverride(const char* name) { ui_children::overrideName(m_children[kIcon], name); }

void UiControlButtonMultiIcon::setLockShown(bool shown) { ui_children::show(m_children[kLock], shown); }

// Null means that there is no extra icon: the child is hidden and its last override stays in place
// unseen. A name shows the child and then applies it.
void UiControlButtonMultiIcon::setIcon1Override(const char* name) {
  ui_children::show(m_children[kIcon1], name != nullptr);
  if (name != nullptr) ui_children::overrideName(m_children[kIcon1], name);
}

void UiControlButtonMultiIcon::setIcon2Override(const char* name) {
  ui_children::show(m_children[kIcon2], name != nullptr);
  if (name != nullptr) ui_children::overrideName(m_children[kIcon2], name);
}

void UiControlButtonMultiIcon::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  const auto* logic = dynamic_cast<UiButtonMultiIcon*>(button);
  // Logic of another class has none of these values, so the children are not touched.
  if (logic == nullptr) return;
  setIconOverride(logic->getIconOverride());
  setLockShown(logic->isLockShown());
  setTextureParams(logic->getImagePlaceholder(), logic->getImageFolder(), logic->getImageFile());
  setIconShown(logic->getIconFlag());
  // Runs for a null name too, which hides an extra icon left by the previously bound button.
  setIcon1Override(logic->getIcon1Override());
  setIcon2Override(logic->getIcon2Override());
}

// The image names and the two extra icons are not parameters; they come later through setImage and
// the icon setters.
UiButtonMultiIcon::UiButtonMultiIcon(UiPage* ownerPage, uint8_t id, const char* iconOverride, bool lockShown,
                                     bool iconFlag, int32_t userValue)
    : UiButton(ownerPage, id), m_userValue(userValue), m_icon(iconOverride), m_lock(lockShown ? 1 : 0),
      m_iconFlag(iconFlag) {}

void UiButtonMultiIcon::setControl(UiControlButton* control) {
  m_typed = dynamic_cast<UiControlButtonMultiIcon*>(control);
  UiButton::setControl(control);
}

void UiButtonMultiIcon::setIconOverride(const char* name) {
  m_icon = name;
  if (m_typed != nullptr) m_typed->setIconOverride(name);
}

void UiButtonMultiIcon::setLockShown(bool shown) {
  // Stored as 1 or 0 rather than as a bool, while the control still receives the plain flag.
  m_lock = shown ? 1 : 0;
  if (m_typed != nullptr) m_typed->setLockShown(shown);
}

void UiButtonMultiIcon::setImage(const char* placeholder, const char* folder, const char* file) {
  m_placeholder = placeholder, m_folder = folder, m_file = file;
  if (m_typed != nullptr) m_typed->setTextureParams(placeholder, folder, file);
}

// Passing null removes the icon, both now and at later bindings.
void UiButtonMultiIcon::setIcon1Override(const char* name) {
  m_icon1 = name;
  if (m_typed != nullptr) m_typed->setIcon1Override(name);
}

void UiButtonMultiIcon::setIcon2Override(const char* name) {
  m_icon2 = name;
  if (m_typed != nullptr) m_typed->setIcon2Override(name);
}

void UiButtonMultiIcon::setIconFlag(bool flag) {
  m_iconFlag = flag;
  if (m_typed != nullptr) m_typed->setIconShown(flag);
}

// ---- perk ----

UiControlButtonPerk::UiControlButtonPerk(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<1>(provider, typeCode, kPerkChildren) {}

void UiControlButtonPerk::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  showAll(shown != 0);
}

// The perk picture is the single child, so slot 0 is used directly throughout this class.
void UiControlButtonPerk::setDrawLayer(int32_t layer) { ui_children::layer(m_children[0], layer); }

// The icon flag stands for the lock: UiButtonPerk passes its locked state through this call.
void UiControlButtonPerk::setIconShown(bool shown) {
  if (m_children[0] != nullptr) m_children[0]->setIconShown(shown);
}

void UiControlButtonPerk::setPerk(const PerkDescription* perk, bool showEmptyTitle) {
  // The child does the drawing of the perk; this control just passes the description and the title
  // flag on.
  if (m_children[0] != nullptr) m_children[0]->setPerk(perk, showEmptyTitle);
}

void UiControlButtonPerk::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  const auto* logic = dynamic_cast<UiButtonPerk*>(button);
  if (logic == nullptr) return;
  setPerk(logic->getPerk(), logic->getShowEmptyTitle());
  // Applied separately from the perk, because the lock can change later without a new description.
  setIconShown(logic->isLocked());
}

UiButtonPerk::UiButtonPerk(UiPage* ownerPage, uint8_t id, uint32_t perkId) : UiButton(ownerPage, id) {
  // The lookup happens once, at construction; m_perk then holds the found description, not the id.
  m_perk = UiPerkLookups::findPerk(perkId);
}

void UiButtonPerk::setControl(UiControlButton* control) {
  m_typed = dynamic_cast<UiControlButtonPerk*>(control);
  UiButton::setControl(control);
}

void UiButtonPerk::setLocked(bool locked) {
  m_locked = locked;
  if (m_typed != nullptr) m_typed->setIconShown(locked);
}

// Looks the id up and continues in setPerk, so both ways of choosing a perk store and forward
// alike.
void UiButtonPerk::setPerkById(uint32_t id, bool showEmptyTitle) { setPerk(UiPerkLookups::findPerk(id), showEmptyTitle); }

void UiButtonPerk::setPerk(const PerkDescription* perk, bool showEmptyTitle) {
  // Both values are stored together because setButton hands them to a new control as a pair.
  m_perk = perk, m_showEmptyTitle = showEmptyTitle;
  if (m_typed != nullptr) m_typed->setPerk(perk, showEmptyTitle);
}
