// The default prefab button: the style tables, the refresh of its children and the glint.
#include "ui/controls/ui_button_default.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"

// Draws the prefab button from its logic's state. UiButtonDefault holds style, flags, price text
// and picture names; its setters store a value and call refresh, which reaches the control through
// m_typed when one of the right class is bound. The control's refresh then reads the state back
// from the logic and sets frames, override names and visibility in one place. Apart from that,
// update calls step to advance the glint and the looping label by the frame time. Both paths read
// the shared timings, so loadTweakables has to run before buttons are drawn.
KT_DEFINE_TYPE(UiButtonDefault, "UiButtonDefault", &UiButton::s_typeInfo);

namespace {
// The position in this table is the child's slot, so the order must match
// UiControlButtonDefault::Child entry for entry. A name moved here alone would bind a child to
// another child's slot.
const char* const kDefaultChildren[31] = {
    "button_hitbox",          "button_anim",           "button_text_anim",         "button_text",
    "button_text_buy",        "button_text_price",     "button_text_large_anim",   "button_text_large",
    "button_text_short",      "button_object",         "button_object_left",       "button_object_right",
    "button_short_object",    "button_short_object_left", "button_short_object_right", "button_object_flag_right",
    "button_object_flag_left", "button_object_cost_nub", "button_object_cost_middle", "button_object_cost_end",
    "button_object_gem_icon", "button_object_coin_icon", "button_glint",            "button_glint_object1",
    "button_glint_object2",   "button_flare",          "button_flare_object",      "button_stars",
    "button_gems",            "button_facebook",       "button_generic_icon"};

// Indexes objectPressed and text in ButtonTimings; the two key lists in loadTweakables follow the
// same order. kColours is the array size, so it stays last.
enum Colour : int32_t { kDefaultColour, kYellow, kBlue, kGreen, kRed, kColours };
// One colour per style, used to pick the pressed and text frames. Style 6, for example, gives kRed
// and so objectPressed[4] and text[4].
constexpr int32_t kStyleColours[UiButtonDefault::kStyles] = {kDefaultColour, kYellow, kYellow, kBlue, kBlue, kGreen, kRed,
                                                             kYellow, kDefaultColour, kBlue, kBlue, kGreen, kGreen};
// The second name is taken while the highlight is on. It differs from the first for the green
// styles 5, 11 and 12; the other rows repeat the name so that the lookup needs no special case.
const char* const kStyleOverrides[UiButtonDefault::kStyles][2] = {
    {"Buttons.Standard", "Buttons.Standard"}, {"Buttons.StarsBuy", "Buttons.StarsBuy"},
    {"Buttons.StarsBuy", "Buttons.StarsBuy"}, {"Buttons.GemsBuy", "Buttons.GemsBuy"},
    {"Buttons.GemsBuy", "Buttons.GemsBuy"},   {"Buttons.Green", "Buttons.GreenHighlight"},
    {"Buttons.Red", "Buttons.Red"},           {"Buttons.StarsBuy", "Buttons.StarsBuy"},
    {"Buttons.Standard", "Buttons.Standard"}, {"Buttons.Facebook", "Buttons.Facebook"},
    {"Buttons.Facebook", "Buttons.Facebook"}, {"Buttons.Green", "Buttons.GreenHighlight"},
    {"Buttons.Green", "Buttons.GreenHighlight"}};

// The "ui.buttons." values; frames already divided by 60.
struct ButtonTimings {
  float unpressed, pressed, objectUnpressed, objectPressed[kColours], text[kColours];
  // Mixed units: the alpha, the frequency and the two speeds are stored as read, while the start
  // and end values are divided by 60 like the frames above.
  float disabledAlpha, effectFrequency, effectStart, effectEnd, effectSpeed, textLargeEnd, textLargeSpeed;
};
// Shared by all default buttons and zero until loadTweakables runs; a disabled button drawn before
// that would get alpha 0.
ButtonTimings g_buttonTimings{};

// A missing entry and an entry without a value both give 0, so a lookup cannot fail towards the
// caller.
float buttonValue(const char* name) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
}

void showRange(UiControl* const* children, std::initializer_list<int32_t> which, bool shown) {
  for (int32_t i : which) ui_children::show(children[i], shown);
}

// Shown with the text and frame when there is a text, else hidden.
void showLabel(UiControl* label, const UiButton& logic, float frame) {
  const bool has = logic.getTextKey() != nullptr;
  ui_children::show(label, has);
  if (!has) return;
  label->setText(logic.getTextKey(), logic.isTextLocalised());
  label->setAnimationFrame(frame);
}
} // namespace

// ---- logic ----

UiButtonDefault::UiButtonDefault(UiPage* ownerPage, uint8_t id, int32_t style, const char* textKey, bool localise,
                                 bool glint, bool animateText)
    : UiButton(ownerPage, id, textKey, localise), m_glint(glint), m_animateText(animateText) {
  // No control is bound yet, so this checks and stores the style, and the refresh inside it does
  // nothing. The virtual call resolves to this class while its constructor runs.
  setStyle(style);
}

// Fills the shared table but redraws nothing: buttons already on screen take new frames at their
// next refresh, while step reads the new speeds at once.
void UiButtonDefault::loadTweakables() {
  ButtonTimings& t = g_buttonTimings;
  // Converts a frame number to the animation's time value: 30 becomes 0.5.
  const auto frame = [](const char* name) { return buttonValue(name) / 60.0f; };
  t.unpressed = frame("ui.buttons.unpressedFrame");
  t.pressed = frame("ui.buttons.pressedFrame");
  t.objectUnpressed = frame("ui.buttons.objectUnpressedFrame");
  const char* const pressedKeys[kColours] = {"ui.buttons.objectPressedDefaultFrame", "ui.buttons.objectPressedYellowFrame",
                                             "ui.buttons.objectPressedBlueFrame", "ui.buttons.objectPressedGreenFrame",
                                             "ui.buttons.objectPressedRedFrame"};
  const char* const textKeys[kColours] = {"ui.buttons.textDefaultFrame", "ui.buttons.textYellowFrame",
                                          "ui.buttons.textBlueFrame", "ui.buttons.textGreenFrame",
                                          "ui.buttons.textRedFrame"};
  for (int32_t c = 0; c < kColours; ++c) t.objectPressed[c] = frame(pressedKeys[c]), t.text[c] = frame(textKeys[c]);
  t.disabledAlpha = buttonValue("ui.buttons.disabledAlpha");
  t.effectFrequency = buttonValue("ui.buttons.effectFrequency");
  t.effectStart = frame("ui.buttons.effectStartFrame");
  t.effectEnd = frame("ui.buttons.effectEndFrame");
  t.effectSpeed = buttonValue("ui.buttons.effectSpeed");
  t.textLargeEnd = frame("ui.buttons.textLargeEndFrame");
  t.textLargeSpeed = buttonValue("ui.buttons.textLargeSpeed");
}

// The cast gives null for a null control too, so unbinding also clears m_typed. It is set before
// the base call, so a refresh during that call already reaches the new control.
void UiButtonDefault::setControl(UiControlButton* control) {
  // a control of another class keeps the base forwarding only
  m_typed = dynamic_cast<UiControlButtonDefault*>(control);
  UiButton::setControl(control);
}

// Passes no reset, so a sweep or label loop under way continues through a state change. Passing
// pressed as false draws the released look.
void UiButtonDefault::refresh() {
  if (m_typed != nullptr) m_typed->refresh(false, false);
}

// The range check protects the control, which uses the style unchecked as an index into the
// 13-entry tables. Both -1 and 13 become 0.
void UiButtonDefault::setStyle(int32_t style) {
  if (style < 0 || style >= kStyles) {
    KtLog::warning("GAME", "UiButtonDefault: style %d is not one of 0-12; drawn as style 0\n", style);
    style = 0;
  }
  m_style = style;
  refresh();
}

// The base stores the flag first, because refresh reads it back through isEnabled.
void UiButtonDefault::setEnabled(bool enabled) {
  UiButton::setEnabled(enabled);
  refresh();
}

// Switching the glint off stops new sweeps; one already moving runs to its end frame in step.
void UiButtonDefault::setGlint(bool glint) {
  m_glint = glint;
  refresh();
}

// Changes the look of styles 5, 11 and 12 while they are enabled; see kStyleOverrides.
void UiButtonDefault::setHighlight(bool highlight) {
  m_highlight = highlight;
  refresh();
}

void UiButtonDefault::setAnimateText(bool animate) {
  m_animateText = animate;
  refresh();
}

// The text is formatted at full length first and then cut to fit m_price, which has four
// characters and the terminator. Styles 2 and 4 are the ones that display it.
void UiButtonDefault::setPrice(float value, int32_t kind) {
  char text[32];
  UiCommon::formatValue(text, sizeof(text), value, kind);
  (void)KtString::copyBounded(m_price, text, sizeof(m_price));  // at most four characters
  refresh();
}

// The four pointers are kept, not copied, so the strings must stay valid while the button uses
// them. A null overrideName hides the picture.
void UiButtonDefault::setGenericIcon(const char* overrideName, const char* placeholder, const char* folder,
                                     const char* file) {
  m_iconOverride = overrideName, m_iconPlaceholder = placeholder, m_iconFolder = folder, m_iconFile = file;
  refresh();
}

// ---- control ----

UiControlButtonDefault::UiControlButtonDefault(KtIUIServices* provider, uint32_t typeCode)
    : UiControlButtonWithChildren<31>(provider, typeCode, kDefaultChildren) {}

bool UiControlButtonDefault::complete() {
  if (ui_children::allBound(m_children, m_names, kChildren, "UiControlButtonDefault", m_reported)) return true;
  // Calls the base version on purpose: this class's setShown calls refresh, which calls complete
  // again and would never end.
  UiControlButton::setShown(0);
  return false;
}

// Without a bound hit box nothing is hit, rather than the whole button area.
bool UiControlButtonDefault::hitTest(float x, float y) const {
  return m_children[kHitbox] != nullptr && m_children[kHitbox]->hitTest(x, y);
}

// The base call comes first so that getButton already returns the new logic. The reset makes a
// reused control start its glint wait and label loop from the beginning.
void UiControlButtonDefault::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  refresh(true, false);
}

void UiControlButtonDefault::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  refresh(false, selected);
}

// Refresh has to follow the base call, since it hides the control again when children are missing.
void UiControlButtonDefault::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  refresh(false, false);
}

// Writes all four possible labels whatever the style and leaves visibility to refreshLabels. The
// price child is left out because its text comes from the logic's price.
void UiControlButtonDefault::setText(const char* key, bool localise) {
  for (int32_t child : {kText, kTextBuy, kTextLarge, kTextShort}) ui_children::text(m_children[child], key, localise);
}

// Three levels keep pictures above the body and text above the pictures. The mask wraps each level
// to a byte: layer 255 gives 255, 0 and 1. The loop relies on the six body slots being consecutive
// in Child.
void UiControlButtonDefault::setDrawLayer(int32_t layer) {
  for (int32_t i = kObject; i <= kShortObjectRight; ++i) ui_children::layer(m_children[i], layer & 0xFF);
  for (int32_t i : {kCostNub, kCostMiddle, kCostEnd, kGlintObject1, kGlintObject2, kFlareObject, kStars, kGems,
                    kFacebook, kGenericIcon})
    ui_children::layer(m_children[i], (layer + 1) & 0xFF);
  for (int32_t i : {kText, kTextBuy, kTextPrice, kTextLarge, kTextShort, kGemIcon, kCoinIcon})
    ui_children::layer(m_children[i], (layer + 2) & 0xFF);
}

// Every branch shows its own label and hides those of the other branches, so changing style leaves
// no old text behind. Relies on refresh having confirmed that all children are bound.
void UiControlButtonDefault::refreshLabels(const UiButtonDefault& logic, int32_t style, bool enabled, float textFrame) {
  UiControl* const* c = m_children;
  // Not tied to enabled, unlike the branches for 8 and 10: a disabled price button keeps its price
  // text although refresh hides its bar and coin or gem.
  if (style == 2 || style == 4) {
    showRange(c, {kText, kTextLargeAnim, kTextLarge, kTextShort}, false);
    ui_children::show(c[kTextAnim], true);
    showLabel(c[kTextBuy], logic, textFrame);
    c[kTextPrice]->setShown(1);
    // The price is finished text, not a key, so it is not localised.
    c[kTextPrice]->setText(logic.getPriceText(), false);
  } else if (style == 8 && enabled) {
    showRange(c, {kTextAnim, kText, kTextBuy, kTextPrice, kTextShort}, false);
    ui_children::show(c[kTextLargeAnim], true);
    showLabel(c[kTextLarge], logic, textFrame);
  } else if (style == 10 && enabled) {
    showRange(c, {kTextAnim, kText, kTextBuy, kTextPrice, kTextLargeAnim, kTextLarge}, false);
    showLabel(c[kTextShort], logic, textFrame);
  } else {
    showRange(c, {kTextBuy, kTextPrice, kTextLargeAnim, kTextLarge, kTextShort}, false);
    ui_children::show(c[kTextAnim], true);
    showLabel(c[kText], logic, textFrame);
  }
}

void UiControlButtonDefault::refresh(bool reset, bool pressed) {
  const auto* logic = dynamic_cast<const UiButtonDefault*>(getButton());
  // No logic, or logic of another class, has no style to draw, so the children are hidden.
  if (logic == nullptr) {
    showAll(false);
    return;
  }
  // Everything below uses the children without null checks and must stay behind this test.
  if (!complete()) return;
  const ButtonTimings& t = g_buttonTimings;
  // A zero timer means the first sweep comes after a full effectFrequency wait.
  if (reset) m_sweeping = false, m_glintTimer = 0.0f, m_glintFrame = t.effectStart, m_labelFrame = 0.0f;
  const int32_t style = logic->getStyle();
  const bool enabled = logic->isEnabled();
  const int32_t colour = kStyleColours[style];
  // A disabled button ignores pressed here and takes the default text frame and the
  // "Buttons.Disabled" look, whatever its style.
  const float bodyFrame = enabled && pressed ? t.pressed : t.unpressed;
  const float objectFrame = enabled && pressed ? t.objectPressed[colour] : t.objectUnpressed;
  const float textFrame = enabled ? t.text[colour] : t.text[kDefaultColour];
  const char* override = enabled ? kStyleOverrides[style][logic->getHighlight() ? 1 : 0] : "Buttons.Disabled";
  setAlpha(enabled ? 1.0f : t.disabledAlpha);
  UiControl* const* c = m_children;
  c[kAnim]->setShown(1);
  c[kAnim]->setAnimationFrame(bodyFrame);
  // Style 10 has the short body while enabled; disabled, it falls back to the long body, and
  // refreshLabels makes the same switch for its label.
  const bool shortBody = style == 10 && enabled;
  showRange(c, {kObject, kObjectLeft, kObjectRight}, !shortBody);
  showRange(c, {kShortObject, kShortObjectLeft, kShortObjectRight}, shortBody);
  // Sets the visible trio, relying on body, left and right being neighbours in Child: slots 9 to
  // 11 for the long body, 12 to 14 for the short one.
  for (int32_t i = shortBody ? kShortObject : kObject, end = i + 3; i < end; ++i) {
    c[i]->setOverrideName(override);
    c[i]->setAnimationFrame(objectFrame);
  }
  const bool coinBar = style == 2 && enabled, gemBar = style == 4 && enabled;
  showRange(c, {kCostNub, kCostMiddle, kCostEnd}, coinBar || gemBar);
  ui_children::show(c[kCoinIcon], coinBar);
  ui_children::show(c[kGemIcon], gemBar);
  showRange(c, {kFlagRight, kFlagLeft}, !coinBar && !gemBar && enabled && (style == 8 || style == 11));
  refreshLabels(*logic, style, enabled, textFrame);
  ui_children::show(c[kGems], enabled && (style == 3 || style == 4));
  ui_children::show(c[kStars], enabled && (style == 1 || style == 2));
  ui_children::show(c[kFacebook], enabled && (style == 9 || style == 10));
  // The generic picture depends on neither style nor enabled state, just on whether an override
  // name was given.
  if (logic->getGenericIconOverride() != nullptr) {
    c[kGenericIcon]->setOverrideName(logic->getGenericIconOverride());
    c[kGenericIcon]->setTextureParams(logic->getGenericIconPlaceholder(), logic->getGenericIconFolder(),
                                      logic->getGenericIconFile());
    c[kGenericIcon]->setShown(1);
  } else {
    c[kGenericIcon]->setShown(0);
  }
  // These stay shown all the time; step makes the sweep appear and vanish through kGlint and
  // kFlare.
  showRange(c, {kGlintObject1, kGlintObject2, kFlareObject}, true);
  // Allows new sweeps and lets the timer count. Turning it off freezes the timer: with a frequency
  // of 5, stopping at 2 leaves 3 to wait once it is on again.
  m_glintRunning = logic->getGlint() && enabled;
}

void UiControlButtonDefault::update(const KtUIFrameRecord& frame) {
  UiControlButton::update(frame);
  step(frame.frameTime);
}

void UiControlButtonDefault::step(float dt) {
  // Update may run before the package's children are bound, and refresh does not guard this path,
  // so the four children used below are checked here.
  if (getButton() == nullptr || m_children[kGlint] == nullptr || m_children[kFlare] == nullptr ||
      m_children[kTextAnim] == nullptr || m_children[kTextLargeAnim] == nullptr)
    return;
  const ButtonTimings& t = g_buttonTimings;
  UiControl* glint = m_children[kGlint];
  UiControl* flare = m_children[kFlare];
  bool started = false;
  if (m_glintRunning && !m_sweeping) {
    m_glintTimer += dt;
    if (m_glintTimer >= t.effectFrequency) {
      // shown at the start frame; the sweep moves from the next frame
      m_sweeping = started = true;
      m_glintFrame = t.effectStart;
      glint->setShown(1), flare->setShown(1);
      glint->setAnimationFrame(m_glintFrame), flare->setAnimationFrame(m_glintFrame);
    }
  }
  if (m_sweeping && !started) {
    // Frame values are in sixtieths, so a step of 1/60 at speed 1 moves on by exactly one
    // animation frame.
    m_glintFrame += dt * t.effectSpeed;
    if (m_glintFrame >= t.effectEnd) {
      // The frame is held at the end value so it cannot overshoot, and the timer restarts here, so
      // the wait is counted from the end of one sweep to the start of the next.
      m_glintFrame = t.effectEnd, m_sweeping = false, m_glintTimer = 0.0f;
      glint->setShown(0), flare->setShown(0);
    }
    glint->setAnimationFrame(m_glintFrame), flare->setAnimationFrame(m_glintFrame);
  } else if (!m_sweeping && !m_glintRunning) {
    glint->setShown(0), flare->setShown(0);
  }
  const UiButton* logic = getButton();
  // A disabled button keeps its label at the frame reached; the glint above is handled first so
  // that a sweep can still finish.
  if (!logic->isEnabled()) return;
  const auto* prefab = dynamic_cast<const UiButtonDefault*>(logic);
  if (prefab == nullptr) return;
  UiControl* label = nullptr;
  // Style 8 loops its large label whatever the animate flag says; other styles loop the normal one
  // at half speed when the flag is set. Both share m_labelFrame.
  if (prefab->getStyle() == 8) {
    m_labelFrame += dt * t.textLargeSpeed;
    label = m_children[kTextLargeAnim];
  } else if (prefab->getAnimateText()) {
    m_labelFrame += dt * t.textLargeSpeed * 0.5f;
    label = m_children[kTextAnim];
  }
  if (label == nullptr) return;
  // each loop takes the loop's length off; a zero length would never come back down
  while (t.textLargeEnd > 0.0f && m_labelFrame >= t.textLargeEnd) m_labelFrame -= t.textLargeEnd;
  // The remainder is kept when the loop wraps, so timing does not drift: with an end of 0.5, a
  // frame of 0.75 continues at 0.25.
  label->setAnimationFrame(m_labelFrame);
}
