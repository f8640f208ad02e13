// op_help: the tutorial hint bubble.
#include "overlays/op_help.h"

#include "base/core/kt_log.h"
#include "base/math/kt_vector4.h"
#include "base/text/kt_hash.h"
#include "framework/database/database.h"
#include "framework/database/event_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "overlays/overlay_helpers.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_resolution.h"

#include <cstdio>

// Fades, moves and fills one container while the caller picks which bubble in it is seen.
// setAnchors stores the caller's two points and a style, and the style selects both the bubble and
// the pointer tip that has to land on the point. From then on update works the position out again
// in each state but idle, so a moving anchor is followed. setLayer comes before
// setCentreDecoration, which stacks its pieces from the stored layer. deactivate forgets anchors
// and style, so the next hint needs setAnchors again.
OVERLAY_DEFINE_TYPE(OP_Help);

namespace {
const char* const kHintChildren[UiControlHelpTutorialHint::kChildren] = {"text", "marshal", "bubble"};

// Entry i names the control kept in m_controls[i], so this order has to match the Control enum; a
// name moved on its own would bind its node to another constant.
const UiPageName kHelpChildren[OP_Help::kControls] = {
    uiPageName("container"),
    uiPageName("left_pointer_container"),
    uiPageName("right_pointer_container"),
    uiPageName("centre_container"),
    uiPageName("tutorial_centre_marshal"),
    uiPageName("tutorial_centre_special_flag"),
    uiPageName("tutorial_centre_special_flag_override"),
    uiPageName("tutorial_centre_special_flag_sparkles"),
    uiPageName("tutorial_centre_special_flag_ring"),
    uiPageName("bottom_pointer_container"),
    uiPageName("bottom_right_pointer_container"),
    uiPageName("bottom_pointer_large"),
    uiPageName("bottom_pointer_small"),
    uiPageName("up_container"),
    uiPageName("small_container"),
    uiPageName("left_point"),
    uiPageName("right_point"),
    uiPageName("centre"),
    uiPageName("bottom_point"),
    uiPageName("bottom_point_small"),
    uiPageName("top_point")};

// The seven bubble controls.
constexpr int32_t kBubbles[7] = {OP_Help::kLeftPointer,   OP_Help::kRightPointer,       OP_Help::kCentreContainer,
                                 OP_Help::kBottomPointer, OP_Help::kBottomRightPointer, OP_Help::kUpContainer,
                                 OP_Help::kSmallContainer};
// By style 0-7: the bubble shown and the pointer tip placed on the anchor.
constexpr int32_t kStyleBubble[8] = {OP_Help::kLeftPointer,        OP_Help::kSmallContainer,  OP_Help::kRightPointer,
                                     OP_Help::kCentreContainer,    OP_Help::kBottomPointerLarge, OP_Help::kBottomRightPointer,
                                     OP_Help::kBottomPointerSmall, OP_Help::kUpContainer};
// Read with the same index as kStyleBubble, so a new style needs an entry in both tables and a
// larger kNoHint. Styles 0 and 1 share the left tip, 4 and 5 the bottom one; style 6 has a tip of
// its own.
constexpr int32_t kStyleTip[8] = {OP_Help::kLeftPoint,   OP_Help::kLeftPoint,        OP_Help::kRightPoint,
                                  OP_Help::kCentrePoint, OP_Help::kBottomPoint,      OP_Help::kBottomPoint,
                                  OP_Help::kBottomPointSmall, OP_Help::kTopPoint};

void showControl(UiControl* control, bool shown) {
  if (control != nullptr) control->setShown(shown ? 1 : 0);
}
} // namespace

UiControlHelpTutorialHint::UiControlHelpTutorialHint(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<3>(provider, typeCode, kHintChildren) {}

void UiControlHelpTutorialHint::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  showAll(shown != 0);
}

void UiControlHelpTutorialHint::setDrawLayer(int32_t layer) {
  ui_children::layer(m_children[kBubble], layer & 0xFF);
  ui_children::layer(m_children[kMarshal], (layer + 1) & 0xFF);
  ui_children::layer(m_children[kText], (layer + 2) & 0xFF);
}

void UiControlHelpTutorialHint::setText(const char* text, bool localise) { ui_children::text(m_children[kText], text, localise); }

OP_Help::OP_Help(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  setTransition(0, 0);
  setChildTable(kControls, m_controls, kHelpChildren);
}

void OP_Help::onUiInit() {
  OverlayPage::onUiInit();
  if (const KtErrorCode code = overlay_helpers::registerControlType<UiControlHelpTutorialHint>(*this); code != 0)
    KtLog::warning("GAME", "op_help: control class CHTH not registered (code %d)\n", static_cast<int>(code));
}

void OP_Help::loadTweakables() { m_boxTransitionTime = GameValueDatabase::findValue("ui.tutorial.boxTransitionTime"); }

void OP_Help::setLayer(uint8_t layer) {
  m_layer = layer;
  for (int32_t bubble : kBubbles)
    if (m_controls[bubble] != nullptr) m_controls[bubble]->setDrawLayer(layer);
  for (int32_t pointer : {kBottomPointerLarge, kBottomPointerSmall})
    if (m_controls[pointer] != nullptr) m_controls[pointer]->setDrawLayer(layer);
}

void OP_Help::setHintText(const char* textKey, int32_t number) {
  char marked[kTextCapacity];
  // The bold tags are bracketed like the placeholder, so they are turned into styles first; the
  // other way round, substituteBrackets could take a bold tag for the place of the number. A null
  // key is looked up as an empty one.
  UiCommon::applyBoldMarkup(UiCommon::localised(textKey != nullptr ? textKey : ""), marked, kTextCapacity,
                            "{s:tutorial_text}", "{s:tutorial_highlight_text}");
  // -1 stands for "no number", so a hint cannot show that value itself. The 16 bytes hold every
  // 32-bit integer with its sign and terminator.
  if (number != -1) {
    char value[16];
    std::snprintf(value, sizeof(value), "%d", static_cast<int>(number));
    char substituted[kTextCapacity];
    UiCommon::substituteBrackets(marked, value, substituted, kTextCapacity);
    (void)m_hintText.assign(substituted);
  } else {
    (void)m_hintText.assign(marked);
  }
  setBubblesText();
}

// The hidden bubbles get the text too, so setAnchors can switch style without setting it again. It
// is passed as not to be localised because setHintText has done that already.
void OP_Help::setBubblesText() {
  for (int32_t bubble : kBubbles)
    if (m_controls[bubble] != nullptr) m_controls[bubble]->setText(m_hintText.c_str(), false);
}

void OP_Help::setAnchors(const KtVector4* anchorA, const KtVector4* anchorB, uint8_t screenSpace, int32_t style) {
  // The pointers are kept, not the points, so both have to stay valid until the next setAnchors or
  // deactivate.
  m_anchorA = anchorA, m_anchorB = anchorB, m_screenSpace = screenSpace, m_style = style;
  for (int32_t bubble : kBubbles) showControl(m_controls[bubble], false);
  if (style < 0 || style >= kNoHint) {
    showControl(m_controls[kCentreContainer], true);  // shown, never placed
  } else {
    showControl(m_controls[kStyleBubble[style]], true);
    // the large and small bottom pointers share one container
    if (style == 4 || style == 6) {
      // The loop above has hidden the shared container, so it is shown again along with the
      // pointer picked by the table. Style 4 keeps the large pointer and hides the small one;
      // style 6 does the reverse.
      showControl(m_controls[kBottomPointer], true);
      showControl(m_controls[style == 4 ? kBottomPointerSmall : kBottomPointerLarge], false);
    }
  }
  placeContainer();
}

void OP_Help::setCentreDecoration(int32_t centreMode, int32_t flagIndex) {
  // Marshal and flag exclude each other: each branch hides the other's control, so modes can be
  // switched without a reset. Layers count up from m_layer within a byte: marshal 1, flag 2, ring
  // 3, sparkles 4. From layer 254 the flag wraps to 0.
  if (centreMode != 1) {
    showControl(m_controls[kCentreMarshal], true);
    if (m_controls[kCentreMarshal] != nullptr) m_controls[kCentreMarshal]->setDrawLayer((m_layer + 1) & 0xFF);
    showControl(m_controls[kSpecialFlag], false);
    return;
  }
  showControl(m_controls[kCentreMarshal], false);
  UiControl* flag = m_controls[kSpecialFlagOverride];
  const char* look = "LocationFlagOff.Daily";
  if (flagIndex != -1) {
    const Database* database = Database::instance();
    const DatabaseTypeTable* tracks = database != nullptr ? database->findTable(&TrackDatabaseEntry::s_typeInfo) : nullptr;
    // -1 has been dealt with, so this is meant to be a track index. With 10 tracks, 0 to 9 pass,
    // while 10 and -2 are refused, as is a missing table. The sign is tested before the cast,
    // which would make -2 a huge number.
    if (tracks == nullptr || flagIndex < 0 || static_cast<uint32_t>(flagIndex) >= tracks->entries.count()) {
      // a caller's index past the table would read past it: no flag rather than a wrong one
      KtLog::warning("GAME", "op_help: flag index %d is not a track; flag hidden\n", static_cast<int>(flagIndex));
      showControl(m_controls[kSpecialFlag], false);
      return;
    }
    const auto* track = static_cast<const TrackDatabaseEntry*>(tracks->entries[static_cast<uint32_t>(flagIndex)]);
    const CountryDatabaseEntry* country = track->base != nullptr ? track->base->country : nullptr;
    m_flagName.format("%s", country != nullptr ? country->flagKey.c_str() : "");
    look = m_flagName.c_str();
  }
  showControl(m_controls[kSpecialFlag], true);
  showControl(flag, true);
  if (flag != nullptr) {
    flag->setOverrideName(look);
    flag->setColour(KtColourRgba{0, 0, 0, 255});
    flag->setDrawLayer((m_layer + 2) & 0xFF);
  }
  showControl(m_controls[kSpecialFlagSparkles], flagIndex == -1);
  showControl(m_controls[kSpecialFlagRing], flagIndex != -1);
  if (m_controls[kSpecialFlagRing] != nullptr) m_controls[kSpecialFlagRing]->setDrawLayer((m_layer + 3) & 0xFF);
  if (m_controls[kSpecialFlagSparkles] != nullptr) m_controls[kSpecialFlagSparkles]->setDrawLayer((m_layer + 4) & 0xFF);
}

void OP_Help::anchorPoint(float x, float y, int32_t display, float& outX, float& outY) {
  KtUIElementBase::screenToLayout(x, y, outX, outY, display);
}

void OP_Help::placeContainer() {
  UiControl* container = m_controls[kContainer];
  if (container == nullptr || m_style < 0 || m_style >= kNoHint) return;
  container->setOverrideName("DefaultPosition");
  // The second display is placed through the override matrix, so one left by an earlier hint would
  // stay in force when m_anchorB is null and nothing replaces it.
  container->clearOverrideMatrix();
  const KtUIResolutionRecord& displays = KtUIResolution::record();
  if (displays.valid != 0 && m_anchorA != nullptr) placeOnDisplay(0, *m_anchorA);
  if (displays.secondDisplay != 0 && m_anchorB != nullptr) placeOnDisplay(1, *m_anchorB);
}

// Moves the container so that the pointer tip, not the container's own origin, meets the anchor.
// The tip's layout matrix is inverted and combined with a translation to the anchor. For a tip
// offset by (0.2, 0.1), without turn or scale, and an anchor at (0.5, 0.4) in layout units, the
// container goes to (0.3, 0.3). placeContainer has checked the container and the style by now.
void OP_Help::placeOnDisplay(int32_t display, const KtVector4& anchor) {
  UiControl* container = m_controls[kContainer];
  float cx = 0.0f, cy = 0.0f;
  anchorPoint(anchor.x, anchor.y, display, cx, cy);
  UiControl* tip = m_controls[kStyleTip[m_style]];
  const KtMatrix4* layout = tip != nullptr ? tip->getNodeLayoutMatrix(display) : nullptr;
  KtMatrix4 inverse;
  // a tip that cannot be inverted places the container at the anchor point itself
  if (layout == nullptr || KtMatrix4::invert(inverse, *layout) != 0) inverse = KtMatrix4{};
  KtMatrix4 at;
  at.col[3] = {cx, cy, 0.0f, 1.0f};
  KtMatrix4 m;
  KtMatrix4::multiply(m, inverse, at);
  KtMatrix4 placing;
  // Just the translation is taken over; the rest of the product holds the tip's inverse rotation
  // and scale, which would turn or resize the whole bubble.
  placing.col[3] = {m.col[3].x, m.col[3].y, m.col[3].z, 1.0f};
  if (display == 0) {
    container->setMatrix(placing);
  } else {
    container->setOverrideMatrix(placing);
  }
}

void OP_Help::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  UiControl* container = m_controls[kContainer];
  showControl(container, true);
  if (container != nullptr) container->setAlpha(0.0f);
  setBubblesText();
  placeContainer();
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue289();
}

void OP_Help::transitionOff(int32_t nextPage, uint8_t parameter) {
  if (getState() != kIdle)
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue290();
  OverlayPage::transitionOff(nextPage, parameter);
}

void OP_Help::deactivate(int32_t nextPage, uint8_t parameter) {
  OverlayPage::deactivate(nextPage, parameter);
  for (UiControl* control : m_controls) showControl(control, false);
  // The anchors belong to the caller, who may free them after this. kNoHint makes placeContainer
  // return early until setAnchors gives a new style.
  m_anchorA = m_anchorB = nullptr;
  m_screenSpace = 0;
  m_style = kNoHint;
}

void OP_Help::update(float dt) {
  OverlayPage::update(dt);
  const float fade = GameValueFloat::readEntryNumber(m_boxTransitionTime);
  UiControl* container = m_controls[kContainer];
  if (getState() == kOn) {
    addStateTime(dt);
    // Compared before the division below, so a fade time of 0 finishes at once and is not divided
    // by. With a fade of 0.5, a state time of 0.1 gives alpha 0.2 here and 0.8 in the fade-out.
    if (getStateTime() >= fade) {
      if (container != nullptr) container->setAlpha(1.0f);
      setState(kActive);
    } else if (container != nullptr) {
      container->setAlpha(getStateTime() / fade);
    }
  } else if (getState() == kOff) {
    addStateTime(dt);
    if (getStateTime() >= fade) {
      if (container != nullptr) container->setAlpha(0.0f);
      onTransitionOffComplete();
    } else if (container != nullptr) {
      container->setAlpha(1.0f - getStateTime() / fade);
    }
  }
  // The caller may have moved the anchors since the last frame, so the place is worked out again,
  // during both fades as well.
  if (getState() != kIdle) placeContainer();
}
