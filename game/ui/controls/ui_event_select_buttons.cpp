// The difficulty buttons, cup panels, licence buttons, vote lights, cup arrows and player cards.
#include "ui/controls/ui_event_select_buttons.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"
#include "ui/kt_ui_camera.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_system.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Turns the state of event-select buttons and lobby player cards into visibility, frames, alphas
// and texts on named child controls. Difficulty, cup and licence come in pairs: a logic object
// holds the state, and its control finds it by dynamic_cast and pulls the values in setButton,
// after the base call. A cup's changes all funnel through one refresh, while difficulty and
// licence setters push single values. Vote lights, arrows and player cards have no logic type here
// and are driven by direct calls. The disabled-cup alphas and the pulse speed are file-wide and
// stay 0 until loadTweakables has run.
KT_DEFINE_TYPE(UiButtonEventSelectDifficulty, "UiButtonEventSelectDifficulty", &UiButton::s_typeInfo);
KT_DEFINE_TYPE(UiButtonEventSelectCup, "UiButtonEventSelectCup", &UiButton::s_typeInfo);
KT_DEFINE_TYPE(UiButtonEventSelectLicence, "UiButtonEventSelectLicence", &UiButton::s_typeInfo);

namespace {
// The order must match enum Child in the header, because a child is reached by using its
// enumerator as an index into m_children. Swapping two names here alone would send, for instance,
// the text key to the highlight. The tables below follow the same rule.
const char* const kDifficultyChildren[4] = {"object", "anim", "text", "highlight"};
const char* const kCupChildren[6] = {"background", "nub", "title", "number", "star_count", "star_icon"};
const char* const kLicenceChildren[7] = {"anim", "gloss_anim", "icon", "text", "lock", "special_icon", "special_text"};
const char* const kVoteChildren[2] = {"on", "glow"};
const char* const kArrowChildren[1] = {"icon"};
const char* const kPlayerChildren[11] = {"glow",   "icon_background", "icon",  "icon_glow", "name_background", "name",
                                         "points_background", "points", "ready_icon", "veto_icon", "licence"};
// Spacing of the animation markers in seconds, 10 frames at 60 a second; marker 5 is therefore 5/6
// = 50/60. Two-state looks here sit at 0 and at one step.
constexpr float kStep = 1.0f / 6.0f;
constexpr float kPointsBackgroundFrame = 50.0f / 60.0f;  // the buttons' animation marker 5

// One set of values for all panels and cards. At 0 a disabled cup's texts and star icon get alpha
// 0, and the pulse stands still at alpha 1.
float g_cupDisabledAlpha = 0.0f, g_cupIconDisabledAlpha = 0.0f, g_playerPulseSpeed = 0.0f;

// A missing entry, or an entry without a value, reads as 0 just like a stored 0, so callers cannot
// tell them apart.
float lobbyValue(const char* name) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
}
} // namespace

// The pulse picks up a new speed on its next step, but a cup panel applied its alpha in refresh
// and keeps the old one until it refreshes again.
void UiEventSelectButtons::loadTweakables() {
  g_cupDisabledAlpha = lobbyValue("ui.mp_event_select.cupDisabledAlpha");
  g_cupIconDisabledAlpha = lobbyValue("ui.mp_event_select.cupIconDisabledAlpha");
  g_playerPulseSpeed = lobbyValue("ui.mp_lobby.player_pulse_speed");
}

// ---- difficulty ----

UiControlEventSelectDifficulty::UiControlEventSelectDifficulty(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<4>(provider, typeCode, kDifficultyChildren) {}

void UiControlEventSelectDifficulty::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  for (int32_t child : {kObject, kAnim, kText}) ui_children::show(m_children[child], shown != 0);
  // Showing must not touch the highlight, which belongs to setHighlighted; hiding has to clear it,
  // as the loop above leaves it out.
  if (shown == 0) ui_children::show(m_children[kHighlight], false);
}

void UiControlEventSelectDifficulty::setText(const char* key, bool localise) { ui_children::text(m_children[kText], key, localise); }

// Drives the text child alone; the anim and object frames belong to setSelected.
void UiControlEventSelectDifficulty::setAnimationFrame(float frame) { ui_children::frame(m_children[kText], frame); }

void UiControlEventSelectDifficulty::setOverrideName(const char* name) { ui_children::overrideName(m_children[kObject], name); }

// A null button or one of another type fails the cast, and the children then keep what the
// previous button gave them.
void UiControlEventSelectDifficulty::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  const auto* logic = dynamic_cast<const UiButtonEventSelectDifficulty*>(button);
  if (logic == nullptr) return;
  setText(logic->getTextKey(), logic->isTextLocalised());
  setOverrideName(logic->getOverrideName());
  setAnimationFrame(logic->getFrame());
  setHighlighted(logic->isHighlighted());
}

// The base call comes first so the selection is recorded even when no difficulty logic is bound
// and the children stay untouched.
void UiControlEventSelectDifficulty::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  const auto* logic = dynamic_cast<const UiButtonEventSelectDifficulty*>(getButton());
  if (logic == nullptr) return;
  ui_children::frame(m_children[kAnim], selected ? 0.0f : kStep);
  // A button with frame 0.5 puts the object at about 0.667 when selected. Unselected, the object
  // goes to 0 whatever the button's frame is.
  ui_children::frame(m_children[kObject], selected ? logic->getFrame() + kStep : 0.0f);
}

void UiControlEventSelectDifficulty::setHighlighted(bool highlighted) { ui_children::show(m_children[kHighlight], highlighted); }

// Both strings are passed on as pointers, and the override name is kept as one, so it must outlive
// the button.
UiButtonEventSelectDifficulty::UiButtonEventSelectDifficulty(UiPage* ownerPage, uint8_t id, const char* labelKey,
                                                             const char* overrideName, float frame)
    : UiButton(ownerPage, id, labelKey, true), m_override(overrideName), m_frame(frame) {}

// The flag is stored before the control is looked up, so a highlight set with no control bound is
// still applied by the control's setButton.
void UiButtonEventSelectDifficulty::setHighlighted(bool highlighted) {
  m_highlighted = highlighted;
  if (auto* control = dynamic_cast<UiControlEventSelectDifficulty*>(getControl())) control->setHighlighted(highlighted);
}

// ---- cup panel ----

UiControlEventSelectCupPanel::UiControlEventSelectCupPanel(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<6>(provider, typeCode, kCupChildren) {}

void UiControlEventSelectCupPanel::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  refresh();
}

void UiControlEventSelectCupPanel::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  refresh();
}

// Rewrites the whole panel from the cup's current state, so callers need not know what changed and
// repeated calls are harmless.
void UiControlEventSelectCupPanel::refresh() {
  const auto* cup = dynamic_cast<const UiButtonEventSelectCup*>(getButton());
  if (cup == nullptr) return;
  // The children are dereferenced without null checks from here on, so this test has to stay ahead
  // of them. The flag it receives also makes getShown report 0.
  if (!ui_children::allBound(m_children, kCupChildren, kChildren, "UiControlEventSelectCupPanel", m_reported)) return;
  const bool disabled = cup->isDisabled();
  m_children[kBackground]->setAnimationFrame(disabled ? kStep : 0.0f);
  // The star icon is dimmed by its own value below, separately from the three texts.
  for (int32_t child : {kTitle, kNumber, kStarCount}) m_children[child]->setAlpha(disabled ? g_cupDisabledAlpha : 1.0f);
  m_children[kStarIcon]->setAlpha(disabled ? g_cupIconDisabledAlpha : 1.0f);
  m_children[kNub]->setAnimationFrame(cup->getNubFrame());
  // Only the title is a key to be localised; the number and star texts are finished strings and
  // must be passed with false.
  m_children[kTitle]->setText(cup->getTitleKey(), true);
  m_children[kNumber]->setText(cup->getNumberText(), false);
  m_children[kStarCount]->setText(cup->getStarsText(), false);
  showAll(true);
}

// The title is kept as a pointer and must outlive the button; the number and star texts are
// formatted into the button's own buffers.
UiButtonEventSelectCup::UiButtonEventSelectCup(UiPage* ownerPage, uint8_t id, bool disabled, const char* titleKey, int32_t cupNumber,
                                               float nubFrame)
    : UiButton(ownerPage, id), m_disabled(disabled), m_title(titleKey), m_nubFrame(nubFrame) {
  // The buffer holds 3 characters and a terminator, so 999 is the largest number shown whole.
  std::snprintf(m_number, sizeof(m_number), "%d", static_cast<int>(cupNumber));
  std::snprintf(m_stars, sizeof(m_stars), "%d / %d", 0, 0);
}

// m_comingSoon is what later makes setStars keep the question mark, so star totals can be set on
// such a cup without a special case in the caller.
UiButtonEventSelectCup::UiButtonEventSelectCup(UiPage* ownerPage, uint8_t id, const char* titleKey, float nubFrame)
    : UiButton(ownerPage, id), m_comingSoon(true), m_disabled(true), m_title(titleKey), m_nubFrame(nubFrame) {
  std::snprintf(m_number, sizeof(m_number), "?");
  std::snprintf(m_stars, sizeof(m_stars), "?");
}

// Without a cup panel bound this does nothing; the stored values reach the panel when its
// setButton refreshes.
void UiButtonEventSelectCup::refreshControl() {
  if (auto* panel = dynamic_cast<UiControlEventSelectCupPanel*>(getControl())) panel->refresh();
}

// Changes the cup's own flag, which refresh turns into a dimmed look; the base button's enabled
// state is not set here.
void UiButtonEventSelectCup::setDisabled(bool disabled) {
  m_disabled = disabled;
  refreshControl();
}

void UiButtonEventSelectCup::setStars(int32_t earned, int32_t total) {
  if (m_comingSoon) {
    std::snprintf(m_stars, sizeof(m_stars), "?");
  } else {
    // Seven characters fit, so 100/120 is just shown whole; anything longer is cut by snprintf.
    std::snprintf(m_stars, sizeof(m_stars), "%d/%d", static_cast<int>(earned), static_cast<int>(total));
  }
  refreshControl();
}

// For a cup the animation frame means the nub's frame; the background's frame follows the disabled
// flag instead.
void UiButtonEventSelectCup::setAnimationFrame(float frame) {
  m_nubFrame = frame;
  refreshControl();
}

// ---- licence ----

UiControlEventSelectLicence::UiControlEventSelectLicence(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<7>(provider, typeCode, kLicenceChildren) {}

// Showing brings up only the two animated layers. Icon, text, lock and special children depend on
// their own setters, so after a hide those must be called again to bring them back.
void UiControlEventSelectLicence::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  if (shown != 0) {
    ui_children::show(m_children[kAnim], true);
    ui_children::show(m_children[kGlossAnim], true);
  } else {
    showAll(false);
  }
}

// A null key hides the text child, so a button without a label leaves no stale text visible.
void UiControlEventSelectLicence::setText(const char* key, bool localise) {
  ui_children::show(m_children[kText], key != nullptr);
  ui_children::text(m_children[kText], key, localise);
}

// The selected look, icon, lock and count are replayed in full, so a control moved from one button
// to another drops the first one's values for these.
void UiControlEventSelectLicence::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  const auto* logic = dynamic_cast<const UiButtonEventSelectLicence*>(button);
  if (logic == nullptr) return;
  setSelectedLook(logic->isSelected());
  setIcon(logic->getIconOverrideName(), logic->getIconPlaceholder(), logic->getIconFolder(), logic->getIconFile());
  setLocked(logic->isLocked());
  setSpecialCount(logic->getSpecialCount());
}

void UiControlEventSelectLicence::setSelectedLook(bool selected) {
  // Both layers are needed before either moves, which keeps the gloss in step with the anim
  // beneath it.
  if (m_children[kAnim] == nullptr || m_children[kGlossAnim] == nullptr) return;
  m_children[kAnim]->setAnimationFrame(selected ? kStep : 0.0f);
  m_children[kGlossAnim]->setAnimationFrame(selected ? kStep : 0.0f);
}

// Visibility hangs on the override name alone: with a null name the icon is hidden even if a
// folder and file are given.
void UiControlEventSelectLicence::setIcon(const char* overrideName, const char* placeholder, const char* folder, const char* file) {
  UiControl* icon = m_children[kIcon];
  if (icon == nullptr) return;
  icon->setShown(overrideName != nullptr);
  icon->setOverrideName(overrideName);
  icon->setTextureParams(placeholder, folder, file);
}

void UiControlEventSelectLicence::setIconAlpha(float alpha) { ui_children::alpha(m_children[kIcon], alpha); }

void UiControlEventSelectLicence::setTextAlpha(float alpha) { ui_children::alpha(m_children[kText], alpha); }

void UiControlEventSelectLicence::setLocked(bool locked) { ui_children::show(m_children[kLock], locked); }

void UiControlEventSelectLicence::setSpecialShown(bool shown) {
  ui_children::show(m_children[kSpecialIcon], shown);
  ui_children::show(m_children[kSpecialText], shown);
}

// Sets visibility as well as text, so an earlier setSpecialShown(false) is undone by any non-zero
// count.
void UiControlEventSelectLicence::setSpecialCount(int32_t count) {
  setSpecialShown(count != 0);
  // Formatted into a member, not a local, so the text handed to the child stays valid after the
  // return. A count of 1234 is cut to 123.
  std::snprintf(m_special, sizeof(m_special), "%d", static_cast<int>(count));
  ui_children::text(m_children[kSpecialText], m_special, false);
}

// The result points into m_screen, one slot per display, and is overwritten by the next call for
// the same display. Copy it to keep it. Any display other than 1 uses slot 0 and camera0.
const KtMatrix4* UiControlEventSelectLicence::getNodeWorldMatrix(int32_t display) {
  KtMatrix4& out = m_screen[display == 1 ? 1 : 0];
  // Reset first, so each early return below hands back an identity matrix and not the position of
  // an earlier call.
  out = KtMatrix4();
  const KtUIElementBase* element = getDisplayElement(display);
  if (element == nullptr) return &out;
  KtMatrix4 world;
  element->getWorldMatrix(world, display);
  // Column 3 holds the translation; the element's rotation and scale are dropped from the result.
  const KtVector4& t = world.col[3];
  if (element->is2D()) {
    // in layout space already: where the 3D case below lands too
    out.col[3].x = t.x, out.col[3].y = t.y;
    return &out;
  }
  KtUISystem* ui = getServices() != nullptr ? getServices()->getUISystem() : nullptr;
  const KtUICamera* camera = ui != nullptr ? ui->findCamera(display == 1 ? "camera0Ex" : "camera0") : nullptr;
  if (camera == nullptr) return &out;
  KtVector4 ndc;
  // Projection gives -1 to 1 with y up, while the conversion below takes 0 to 1 with y down. The
  // centre (0, 0) becomes (0.5, 0.5), and the top left (-1, 1) becomes (0, 0).
  KtUICameraTable::projectPoint(ndc, *camera, t.x, t.y, t.z);
  // the layout point the UI camera draws on the same spot of the screen
  KtUIElementBase::screenToLayout((ndc.x + 1.0f) * 0.5f, (1.0f - ndc.y) * 0.5f, out.col[3].x, out.col[3].y,
                                  display == 1 ? 1 : 0);
  return &out;
}

// Caches the cast result for the setters below. It is null for no control or one of another type,
// and the setters then only store. It is assigned before the base call, so a setter reached from
// there already sees the new control.
void UiButtonEventSelectLicence::setControl(UiControlButton* control) {
  m_typed = dynamic_cast<UiControlEventSelectLicence*>(control);
  UiButton::setControl(control);
}

void UiButtonEventSelectLicence::setSelected(bool selected) {
  m_selected = selected;
  if (m_typed != nullptr) m_typed->setSelectedLook(selected);
}

// Only the pointers are kept, and they are handed out again at the next binding, so all four
// strings must outlive the button's use of them.
void UiButtonEventSelectLicence::setIcon(const char* overrideName, const char* placeholder, const char* folder, const char* file) {
  m_iconOverride = overrideName, m_iconPlaceholder = placeholder, m_iconFolder = folder, m_iconFile = file;
  if (m_typed != nullptr) m_typed->setIcon(overrideName, placeholder, folder, file);
}

// Binding does not replay this alpha, nor the text alpha; set them again after a new control is
// bound.
void UiButtonEventSelectLicence::setIconAlpha(float alpha) {
  m_iconAlpha = alpha;
  if (m_typed != nullptr) m_typed->setIconAlpha(alpha);
}

void UiButtonEventSelectLicence::setLocked(bool locked) {
  m_locked = locked;
  if (m_typed != nullptr) m_typed->setLocked(locked);
}

// The wish itself is not stored. After a rebind or a new count the special children follow the
// count alone, so a hide has to be repeated.
void UiButtonEventSelectLicence::setSpecialShown(bool shown) {
  if (m_typed != nullptr) m_typed->setSpecialShown(shown && m_specialCount != 0);
}

// Stored first because setSpecialShown tests it: with a count of 0 a later show request is still
// forwarded as hidden.
void UiButtonEventSelectLicence::setSpecialCount(int32_t count) {
  m_specialCount = count;
  if (m_typed != nullptr) m_typed->setSpecialCount(count);
}

void UiButtonEventSelectLicence::setTextAlpha(float alpha) {
  m_textAlpha = alpha;
  if (m_typed != nullptr) m_typed->setTextAlpha(alpha);
}

// ---- vote lights and cup arrow ----

UiControlEventSelectDifficultyVote::UiControlEventSelectDifficultyVote(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<2>(provider, typeCode, kVoteChildren) {}

// Because showing restores neither light, setOn and setGlow must be called again after a hide.
void UiControlEventSelectDifficultyVote::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  if (shown == 0) showAll(false);
}

// The frame is set even when the light is hidden, so it is already in the right pose when next
// shown.
void UiControlEventSelectDifficultyVote::setOn(bool shown, float frame) {
  ui_children::show(m_children[kOn], shown);
  ui_children::frame(m_children[kOn], frame);
}

void UiControlEventSelectDifficultyVote::setGlow(bool shown, float frame, float alpha) {
  ui_children::show(m_children[kGlow], shown);
  ui_children::frame(m_children[kGlow], frame);
  ui_children::alpha(m_children[kGlow], alpha);
}

UiControlEventSelectCupArrow::UiControlEventSelectCupArrow(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<1>(provider, typeCode, kArrowChildren) {}

void UiControlEventSelectCupArrow::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  ui_children::show(m_children[0], shown != 0);
}

// The frame is kept in m_frame too, so getAnimationFrame agrees with the icon.
void UiControlEventSelectCupArrow::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  m_frame = selected ? kStep : 0.0f;
  ui_children::frame(m_children[0], m_frame);
}

void UiControlEventSelectCupArrow::update(const KtUIFrameRecord& frame) {
  UiControlButton::update(frame);
  const UiButton* button = getButton();
  // Applied on each update and after the base's, so it wins over a setSelected(false) made since
  // the last one. m_frame is left alone.
  if (button != nullptr && !button->isEnabled()) ui_children::frame(m_children[0], kStep);
}

// ---- player card ----

UiControlEventSelectPlayer::UiControlEventSelectPlayer(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<11>(provider, typeCode, kPlayerChildren) {}

void UiControlEventSelectPlayer::registerChild(uint32_t id, UiControl* child) {
  // The base must run first: it fills the slot that the comparisons below look at.
  UiControlComposite<11>::registerChild(id, child);
  // A null child would equal a still empty ready or veto slot and then be dereferenced.
  if (child == nullptr) return;
  if (child == m_children[kReadyIcon]) child->setOverrideName("TickButton.Selected");
  if (child == m_children[kVetoIcon]) child->setOverrideName("TickButton.Cross");
}

// Call this before the card's other setters: it shows the icon, points and licence whatever
// setIcon, setPoints or setLicence asked for, and it clears ready and veto.
void UiControlEventSelectPlayer::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  for (int32_t slot = 0; slot < kChildren; ++slot) {
    if (slot == kGlow || slot == kIconGlow) {
      // A glow is only ever hidden here; stepPulse shows it when the pulse is on.
      if (shown == 0) ui_children::show(m_children[slot], false);
    } else {
      ui_children::show(m_children[slot], shown != 0 && slot != kReadyIcon && slot != kVetoIcon);
    }
  }
}

void UiControlEventSelectPlayer::update(const KtUIFrameRecord& frame) {
  UiControl::update(frame);
  stepPulse(frame.frameTime);
}

// Both glows share one phase and so brighten together. Without the main glow bound nothing
// happens, not even to the icon's glow.
void UiControlEventSelectPlayer::stepPulse(float dt) {
  UiControl* glow = m_children[kGlow];
  UiControl* iconGlow = m_children[kIconGlow];
  if (glow == nullptr) return;
  glow->setShown(m_pulse);
  ui_children::show(iconGlow, m_pulse);
  if (!m_pulse) return;
  m_phase += dt * g_playerPulseSpeed;
  // The absolute value keeps alpha within 0 to 1 and halves the period: phase 0 gives 1, pi/2
  // gives 0 and pi gives 1 again.
  const float alpha = std::fabs(std::cos(m_phase));
  glow->setAlpha(alpha);
  ui_children::alpha(iconGlow, alpha);
}

void UiControlEventSelectPlayer::setPulse(bool on) {
  // Repeating the same value leaves the phase alone, so a caller may set the flag every frame
  // without freezing the pulse at its start.
  if (on != m_pulse) m_phase = 0.0f;
  m_pulse = on;
}

// Tints the glows and the icon and name backgrounds by moving them to the same frame; the points
// background ignores the argument and stays on its fixed marker.
void UiControlEventSelectPlayer::setColourFrame(float frame) {
  for (int32_t slot : {kGlow, kIconGlow, kIconBackground, kNameBackground}) ui_children::frame(m_children[slot], frame);
  ui_children::frame(m_children[kPointsBackground], kPointsBackgroundFrame);
}

void UiControlEventSelectPlayer::setName(const char* text) { ui_children::text(m_children[kName], text, false); }

void UiControlEventSelectPlayer::setIcon(bool shown, const char* overrideName, const char* placeholder, const char* folder,
                                         const char* file) {
  UiControl* icon = m_children[kIcon];
  if (icon == nullptr) return;
  icon->setShown(shown);
  icon->setOverrideName(overrideName);
  icon->setTextureParams(placeholder, folder, file);
}

void UiControlEventSelectPlayer::setIconFromAddress(bool shown, const char* overrideName, const char* placeholder, const char* address) {
  UiControl* icon = m_children[kIcon];
  if (icon == nullptr) return;
  // The copy lets the caller's string go away while the icon still uses the address. The "%s"
  // format keeps percent signs in an address from being read as conversions, and a null address
  // becomes an empty string.
  std::snprintf(m_address, sizeof(m_address), "%s", address != nullptr ? address : "");
  icon->setShown(shown);
  icon->setOverrideName(overrideName);
  icon->setTexture(placeholder, m_address, 128, 128);
}

// Only exactly 1 takes the singular word, so 0 and negative values read as plural. The flag covers
// the text alone, not its background.
void UiControlEventSelectPlayer::setPoints(bool shown, int32_t points) {
  const char* word = UiCommon::localised(points == 1 ? "lng_point" : "lng_points");
  // a long translation is cut, never overflows
  std::snprintf(m_points, sizeof(m_points), "%d %s", static_cast<int>(points), word != nullptr ? word : "");
  ui_children::show(m_children[kPoints], shown);
  ui_children::text(m_children[kPoints], m_points, false);
}

void UiControlEventSelectPlayer::setReady(bool ready) { ui_children::show(m_children[kReadyIcon], ready); }

void UiControlEventSelectPlayer::setVeto(bool veto) { ui_children::show(m_children[kVetoIcon], veto); }

void UiControlEventSelectPlayer::setLicence(bool shown, const char* overrideName, const char* placeholder, const char* folder,
                                            const char* file) {
  UiControl* licence = m_children[kLicence];
  if (licence == nullptr) return;
  licence->setShown(shown);
  licence->setOverrideName(overrideName);
  licence->setTextureParams(placeholder, folder, file);
}
