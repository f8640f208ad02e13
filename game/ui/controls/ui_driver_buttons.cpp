// The driver tile, kart tile, name plate, summary card and energy bar.
#include "ui/controls/ui_driver_buttons.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"
#include "ui/controls/ui_perk_lookups.h"

// Spreads the values of the driver menus' buttons over named child controls, any of which may be
// unbound. A logic button keeps most values and forwards them to the control cached or looked up
// for it, so they can be set before a control exists. When a driver or kart control is given its
// logic, setButton replays the kept values. The name plate instead runs its arrow as a small state
// machine stepped from update, and the summary card asks its logic for a kind to choose the child
// to fill. The energy bar has no logic button and draws only once its whole set of dots is bound.
KT_DEFINE_TYPE(UiButtonDriver, "UiButtonDriver", &UiButton::s_typeInfo);
// The shared template UiButtonPortraitTile declares no type info of its own, so the driver and
// kart types name UiButton as their parent.
KT_DEFINE_TYPE(UiButtonKart, "UiButtonKart", &UiButton::s_typeInfo);
KT_DEFINE_TYPE(UiButtonDriverName, "UiButtonDriverName", &UiButton::s_typeInfo);
KT_DEFINE_TYPE(UiButtonDriverSummary, "UiButtonDriverSummary", &UiButton::s_typeInfo);

namespace {
// Listed in the order of UiControlButtonDriver::Child, whose values index m_children; change both
// together. The other tables below pair with their own control's enum in the same way.
const char* const kDriverChildren[9] = {"button_texture", "button_segment", "button_trophy",
                                        "button_tick",    "button_texture_reflection", "button_gem",
                                        "button_coin",    "button_pill",    "button_cost"};
const char* const kKartChildren[3] = {"button_texture", "button_trophy", "button_tick"};
const char* const kNameChildren[7] = {"button_anim", "button_object", "button_object_left", "button_object_right",
                                      "button_text", "button_arrow",  "button_hitbox"};
// The kart comes before the helmet here, while card kind 0 is the helmet and 1 the kart, so a kind
// must not be used as a child index.
const char* const kSummaryChildren[6] = {"focus_anim", "panel_anim", "kart_texture", "helmet_texture", "perk_texture", "hitbox"};
// Three runs of five: on at 0 to 4, off at 5 to 9, gold at 10 to 14. setEnergy computes its
// indices from this layout; "dot3_gold", for example, is 2 * 5 + 3 - 1 = 12.
const char* const kEnergyDots[15] = {"dot1_on",   "dot2_on",   "dot3_on",   "dot4_on",   "dot5_on",
                                     "dot1_off",  "dot2_off",  "dot3_off",  "dot4_off",  "dot5_off",
                                     "dot1_gold", "dot2_gold", "dot3_gold", "dot4_gold", "dot5_gold"};

void colourOf(UiControl* child, const KtColourRgba& colour) {
  if (child != nullptr) child->setColour(colour);
}
// Accepts a null child, which also lets the summary card pass the result of picture() straight in
// when its kind has no picture.
void pictureOf(UiControl* child, const char* placeholder, const char* folder, const char* file) {
  if (child != nullptr) child->setTextureParams(placeholder, folder, file);
}
void iconOf(UiControl* child, bool shown) {
  if (child != nullptr) child->setIconShown(shown);
}
} // namespace

// ---- driver tile ----

UiControlButtonDriver::UiControlButtonDriver(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<9>(provider, typeCode, kDriverChildren) {}

// Icon and tick are read back from the logic, and both go off when there is none. Segments and
// trophy are hidden with the tile but not restored on showing; setSegments, setTrophyShown or a
// new setButton must do that.
void UiControlButtonDriver::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  const auto* logic = dynamic_cast<const UiButtonDriver*>(getButton());
  const bool on = shown != 0;
  ui_children::show(m_children[kTexture], on);
  iconOf(m_children[kTexture], on && logic != nullptr && logic->getIconFlag());
  ui_children::show(m_children[kTick], on && logic != nullptr && logic->getTickShown());
  ui_children::show(m_children[kReflection], on);
  if (!on) {
    ui_children::show(m_children[kSegment], false);
    ui_children::show(m_children[kTrophy], false);
  }
}

// Segments and trophy keep their own alpha. The tick is included, so this overwrites an earlier
// setTickAlpha; set the tick's alpha last.
void UiControlButtonDriver::setAlpha(float alpha) {
  for (int32_t child : {kTexture, kReflection, kTick, kGem, kCoin, kPill, kCost}) ui_children::alpha(m_children[child], alpha);
}

// Colour, picture and override go to portrait and reflection alike so that the two match; the icon
// and the lock go to the portrait alone.
void UiControlButtonDriver::setColour(const KtColourRgba& colour) {
  colourOf(m_children[kTexture], colour);
  colourOf(m_children[kReflection], colour);
}

void UiControlButtonDriver::setTextureParams(const char* placeholder, const char* folder, const char* file) {
  pictureOf(m_children[kTexture], placeholder, folder, file);
  pictureOf(m_children[kReflection], placeholder, folder, file);
}

void UiControlButtonDriver::setIconShown(bool shown) { iconOf(m_children[kTexture], shown); }

void UiControlButtonDriver::setPortraitOverride(const char* name) {
  ui_children::overrideName(m_children[kTexture], name);
  ui_children::overrideName(m_children[kReflection], name);
}

void UiControlButtonDriver::setPortraitLock(float alpha, const char* name, const KtMatrix4* matrix) {
  // Only a UiControlTexture has a lock appearance, so a child of another type is left as it is.
  if (auto* texture = dynamic_cast<UiControlTexture*>(m_children[kTexture])) texture->setLockAppearance(alpha, name, matrix);
}

void UiControlButtonDriver::setSegments(bool shown, uint32_t count, uint32_t filled, bool background) {
  UiControl* segments = m_children[kSegment];
  if (segments == nullptr) return;
  segments->setShown(shown ? 1 : 0);
  // A child that is not a UiControlSegments is still shown or hidden above, but takes no counts.
  if (auto* typed = dynamic_cast<UiControlSegments*>(segments)) typed->setSegments(count, filled, background, false);
}

void UiControlButtonDriver::setTrophyShown(bool shown) { ui_children::show(m_children[kTrophy], shown); }

void UiControlButtonDriver::setTickAlpha(float alpha) { ui_children::alpha(m_children[kTick], alpha); }

void UiControlButtonDriver::setTickShown(bool shown) { ui_children::show(m_children[kTick], shown); }

// At most one of the three symbols is visible. The text is written even while the price is hidden.
// The logic's starting kind is 3, which selects the pill.
void UiControlButtonDriver::setCost(bool shown, int32_t kind, const char* text) {
  ui_children::show(m_children[kCoin], shown && kind == 0);
  ui_children::show(m_children[kGem], shown && kind == 1);
  ui_children::show(m_children[kPill], shown && kind != 0 && kind != 1);
  ui_children::show(m_children[kCost], shown);
  ui_children::text(m_children[kCost], text, false);
}

// applyTo covers what the driver and kart tiles share; segments and price belong to the driver
// tile alone and follow it. Portrait lock and tick alpha are not kept by the logic, so they must
// be sent again after binding. With null or another button type the children stay as they were.
void UiControlButtonDriver::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  const auto* logic = dynamic_cast<const UiButtonDriver*>(button);
  if (logic == nullptr) return;
  logic->applyTo(*this);
  setSegments(logic->getSegmentsShown(), logic->getSegmentCount(), logic->getFilledCount(), logic->getSegmentBackground());
  setCost(logic->getCostShown(), logic->getCostKind(), logic->getCostText());
}

// Passed on but not stored: without a bound control the call has no effect, and a control bound
// later does not receive it. setTickAlpha works the same way.
void UiButtonDriver::setPortraitLock(float alpha, const char* name, const KtMatrix4* matrix) {
  if (m_typed != nullptr) m_typed->setPortraitLock(alpha, name, matrix);
}

// Stores first, so a control bound later gets the same four values through its setButton.
void UiButtonDriver::setSegments(bool shown, uint32_t count, uint32_t filled, bool background) {
  m_segmentsShown = shown, m_segmentCount = count, m_filledCount = filled, m_segmentBackground = background;
  if (m_typed != nullptr) m_typed->setSegments(shown, count, filled, background);
}

void UiButtonDriver::setTickAlpha(float alpha) {
  if (m_typed != nullptr) m_typed->setTickAlpha(alpha);
}

void UiButtonDriver::setCost(bool shown, int32_t kind, float amount) {
  m_costShown = shown, m_costKind = kind;
  // Formatted once into the member buffer, which is then both sent now and replayed on binding.
  // The control receives a pointer into this button, and the next setCost rewrites the same
  // characters.
  UiCommon::formatValue(m_costText, sizeof(m_costText), amount, kind);
  if (m_typed != nullptr) m_typed->setCost(shown, kind, m_costText);
}

// ---- kart tile ----

UiControlButtonKart::UiControlButtonKart(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<3>(provider, typeCode, kKartChildren) {}

// The trophy goes off even when the tile is being shown, and the logic's kept trophy flag is not
// read here, so call setTrophyShown after showing.
void UiControlButtonKart::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  const auto* logic = dynamic_cast<const UiButtonKart*>(getButton());
  const bool on = shown != 0;
  ui_children::show(m_children[kTexture], on);
  // Unlike on the driver tile, the icon is left untouched when hiding or when no logic is bound.
  if (on && logic != nullptr) iconOf(m_children[kTexture], logic->getIconFlag());
  ui_children::show(m_children[kTrophy], false);
  ui_children::show(m_children[kTick], on && logic != nullptr && logic->getTickShown());
}

void UiControlButtonKart::setAlpha(float alpha) {
  ui_children::alpha(m_children[kTexture], alpha);
  ui_children::alpha(m_children[kTick], alpha);
}

void UiControlButtonKart::setColour(const KtColourRgba& colour) { colourOf(m_children[kTexture], colour); }

void UiControlButtonKart::setTextureParams(const char* placeholder, const char* folder, const char* file) {
  pictureOf(m_children[kTexture], placeholder, folder, file);
}

void UiControlButtonKart::setIconShown(bool shown) { iconOf(m_children[kTexture], shown); }

void UiControlButtonKart::setPortraitOverride(const char* name) { ui_children::overrideName(m_children[kTexture], name); }

void UiControlButtonKart::setTrophyShown(bool shown) { ui_children::show(m_children[kTrophy], shown); }

void UiControlButtonKart::setTickShown(bool shown) { ui_children::show(m_children[kTick], shown); }

void UiControlButtonKart::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  const auto* logic = dynamic_cast<const UiButtonKart*>(button);
  // Every value the kart logic keeps is in the shared set, so applyTo alone brings the control up
  // to date.
  if (logic != nullptr) logic->applyTo(*this);
}

// ---- name plate ----

UiControlButtonDriverName::UiControlButtonDriverName(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<7>(provider, typeCode, kNameChildren) {}

void UiControlButtonDriverName::update(const KtUIFrameRecord& frame) {
  UiControlButton::update(frame);
  stepArrow(frame.frameTime);
}

// Moves the arrow frame by dt and keeps it within 0 and kArrowTime. Opening from 0 with steps of
// 0.1 gives 0.1, then 0.2, which is cut to 1/6 and ends in kOpen.
void UiControlButtonDriverName::stepArrow(float dt) {
  if (m_arrowState == kOpening) {
    m_arrowFrame += dt;
    if (m_arrowFrame >= kArrowTime) m_arrowFrame = kArrowTime, m_arrowState = kOpen;
  } else if (m_arrowState == kOpen) {
    m_arrowFrame = kArrowTime;
  } else if (m_arrowState == kClosing) {
    m_arrowFrame -= dt;
    if (m_arrowFrame <= 0.0f) m_arrowFrame = 0.0f, m_arrowState = kClosed;
  } else {
    m_arrowFrame = 0.0f;
  }
  // Sent on every step, also at rest, so an arrow child bound late still gets the right frame.
  ui_children::frame(m_children[kArrow], m_arrowFrame);
}

// Affects visibility only; the arrow's state and frame carry on from where they were.
void UiControlButtonDriverName::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  showAll(shown != 0);
}

void UiControlButtonDriverName::setText(const char* key, bool localise) { ui_children::text(m_children[kText], key, localise); }

void UiControlButtonDriverName::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  // The arrow is left out because stepArrow owns its frame. The others jump to frame 1/6 when
  // selected and back to 0 when not.
  for (int32_t child : {kAnim, kObject, kObjectLeft, kObjectRight, kText, kHitbox})
    ui_children::frame(m_children[child], selected ? kArrowTime : 0.0f);
}

void UiControlButtonDriverName::setArrow(int32_t request) {
  // 1 and 3 name moves under way, not resting states, so they are ignored as requests.
  if (request == 1 || request == 3) return;
  if (request == kOpen) {
    // A fresh opening starts at frame 0. Repeating the request while opening or open changes
    // nothing, so it can be sent repeatedly without restarting the move.
    if (m_arrowState == kClosed) m_arrowState = kOpening, m_arrowFrame = 0.0f;
    else if (m_arrowState == kClosing) m_arrowState = kOpening;  // reverses from its frame
    return;
  }
  // Closing from rest starts at the full frame, while a plate still opening turns round where it
  // is: stopped at 0.1, it needs 0.1 to close instead of 1/6. A closed or closing plate ignores
  // the request.
  if (m_arrowState == kOpen) m_arrowState = kClosing, m_arrowFrame = kArrowTime;
  else if (m_arrowState == kOpening) m_arrowState = kClosing;
}

void UiControlButtonDriverName::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  // Goes through setArrow, so a closed plate bound to a logic asking for 2 plays the opening move
  // over the next updates and does not jump to open.
  if (const auto* logic = dynamic_cast<const UiButtonDriverName*>(button)) setArrow(logic->getArrow());
}

UiButtonDriverName::UiButtonDriverName(UiPage* ownerPage, uint8_t id, const char* textKey, bool localise)
    : UiButton(ownerPage, id, textKey, localise) {}

void UiButtonDriverName::setEnabled(bool enabled) {
  UiButton::setEnabled(enabled);
  UiControlButton* control = getControl();
  if (control == nullptr) return;
  const GameValueEntry* entry = GameValueDatabase::findValue("ui.buttons.disabledAlpha");
  // A missing entry or a null value gives 0, which makes the disabled plate fully transparent.
  const float disabled = entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
  control->setAlpha(enabled ? 1.0f : disabled);
}

// Null without a control or with one of another type, so callers must allow for that.
UiControl* UiButtonDriverName::getHitControl() const {
  const auto* control = dynamic_cast<const UiControlButtonDriverName*>(getControl());
  return control != nullptr ? control->getChild(UiControlButtonDriverName::kHitbox) : nullptr;
}

void UiButtonDriverName::setArrow(int32_t request) {
  // The request is kept as given, so a plate bound later picks it up in its setButton.
  m_arrow = request;
  if (auto* control = dynamic_cast<UiControlButtonDriverName*>(getControl())) control->setArrow(request);
}

// ---- summary card ----

UiControlButtonDriverSummary::UiControlButtonDriverSummary(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<6>(provider, typeCode, kSummaryChildren) {}

// The kind lives in the logic button, so the control cannot choose a child until one is bound; -1
// matches no card.
int32_t UiControlButtonDriverSummary::kind() const {
  const auto* logic = dynamic_cast<const UiButtonDriverSummary*>(getButton());
  return logic != nullptr ? logic->getKind() : -1;
}

// Null for a perk card as well as for an unbound one, since the perk child takes a PerkDescription
// and not a texture. Image and override calls on such cards therefore change nothing.
UiControl* UiControlButtonDriverSummary::picture() const {
  switch (kind()) {
    case 0: return m_children[kHelmet];
    case 1: return m_children[kKart];
    default: return nullptr;
  }
}

void UiControlButtonDriverSummary::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  const bool on = shown != 0;
  ui_children::show(m_children[kFocus], on);
  ui_children::show(m_children[kPanel], on);
  // Without a button the kind is unknown, so the three pictures keep their visibility. With a
  // button of another type the kind is -1 and all three are hidden.
  if (getButton() == nullptr) return;
  const int32_t k = kind();
  ui_children::show(m_children[kHelmet], on && k == 0);
  ui_children::show(m_children[kKart], on && k == 1);
  ui_children::show(m_children[kPerk], on && k == 2);
}

void UiControlButtonDriverSummary::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  // Reuses the name plate's 1/6 as the selected frame, so changing kArrowTime also changes the
  // frame shown here.
  ui_children::frame(m_children[kFocus], selected ? UiControlButtonDriverName::kArrowTime : 0.0f);
  ui_children::frame(m_children[kPanel], selected ? UiControlButtonDriverName::kArrowTime : 0.0f);
}

void UiControlButtonDriverSummary::setTextureParams(const char* placeholder, const char* folder, const char* file) {
  pictureOf(picture(), placeholder, folder, file);
}

void UiControlButtonDriverSummary::setIconShown(bool shown) {
  // The perk child takes an icon flag although picture() leaves it out, hence the separate choice
  // for kind 2.
  iconOf(kind() == 2 ? m_children[kPerk] : picture(), shown);
}

void UiControlButtonDriverSummary::setPerk(const PerkDescription* perk, bool showEmptyTitle) {
  // Goes to the perk child whatever the card's kind; setShown decides whether it is seen.
  if (m_children[kPerk] != nullptr) m_children[kPerk]->setPerk(perk, showEmptyTitle);
}

void UiControlButtonDriverSummary::setOverride(const char* name) { ui_children::overrideName(picture(), name); }

UiButtonDriverSummary::UiButtonDriverSummary(UiPage* ownerPage, uint8_t id, int32_t kind)
    : UiButton(ownerPage, id), m_kind(kind) {}

void UiButtonDriverSummary::setControl(UiControlButton* control) {
  // Set before the base call, so the new control is already in place for whatever the base does.
  // Null or another control type clears it, after which the setters only store.
  m_typed = dynamic_cast<UiControlButtonDriverSummary*>(control);
  UiButton::setControl(control);
}

UiControl* UiButtonDriverSummary::getHitControl() const {
  return m_typed != nullptr ? m_typed->getChild(UiControlButtonDriverSummary::kHitbox) : nullptr;
}

void UiButtonDriverSummary::setOverride(const char* name) {
  // Only the pointer is kept, so the string must stay valid for as long as this button may hand it
  // out. The same goes for the three strings of setImage.
  m_override = name;
  if (m_typed != nullptr) m_typed->setOverride(name);
}

void UiButtonDriverSummary::setImage(const char* placeholder, const char* folder, const char* file) {
  m_placeholder = placeholder, m_folder = folder, m_file = file;
  if (m_typed != nullptr) m_typed->setTextureParams(placeholder, folder, file);
}

void UiButtonDriverSummary::setIconFlag(bool flag) {
  m_iconFlag = flag;
  if (m_typed != nullptr) m_typed->setIconShown(flag);
}

void UiButtonDriverSummary::setPerkById(uint32_t id, bool showEmptyTitle) {
  // The lookup happens once, here; the button keeps the resulting pointer and not the id.
  setPerk(UiPerkLookups::findPerk(id), showEmptyTitle);
}

void UiButtonDriverSummary::setPerk(const PerkDescription* perk, bool showEmptyTitle) {
  // The description is not copied, so it must outlive its use by this button.
  m_perk = perk, m_showEmptyTitle = showEmptyTitle;
  if (m_typed != nullptr) m_typed->setPerk(perk, showEmptyTitle);
}

// ---- energy bar ----

void UiControlDriverEnergyBar::registerChild(uint32_t id, UiControl* child) {
  // One search covers all three runs, so the slot already tells both the dot's number and its
  // look. Other ids are ignored.
  const int32_t slot = ui_children::slotOf(kEnergyDots, 3 * kDots, id);
  if (slot >= 0) ui_children::bind(*this, m_dots[slot], child);
}

void UiControlDriverEnergyBar::setDrawLayer(int32_t layer) {
  // All fifteen dots share one layer, with no offsets between the on, off and gold versions.
  for (UiControl* dot : m_dots) ui_children::layer(dot, layer);
}

void UiControlDriverEnergyBar::setEnergy(int32_t capacity, int32_t energy) {
  // The loop below uses the dots without null checks, so every one must be bound first. Hiding is
  // not undone here: once the dots are complete, the caller has to show the bar again.
  if (!ui_children::allBound(m_dots, kEnergyDots, 3 * kDots, "UiControlDriverEnergyBar", m_reported)) {
    setShown(0);
    return;
  }
  // n is the dot's number, counted from 1. Capacity 4 with energy 2 turns dots 1 and 2 on and 3
  // and 4 off, and leaves place 5 empty. Capacity -1 with energy 0 shows the five gold dots alone;
  // a higher energy would show its on dots as well.
  for (int32_t n = 1; n <= kDots; ++n) {
    m_dots[n - 1]->setShown(energy >= n ? 1 : 0);
    m_dots[kDots + n - 1]->setShown(capacity >= n && energy < n ? 1 : 0);
    m_dots[2 * kDots + n - 1]->setShown(capacity == -1 ? 1 : 0);
  }
}
