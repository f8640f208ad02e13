// op_driver_panel: the panel's slide, its modes and their poses, and what its controls answer.
#include "overlays/op_driver_panel.h"

#include "base/core/memory/kt_pool_new.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/player.h"
#include "framework/race_data_system.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_button.h"
#include "ui/controls/ui_button_default.h"
#include "ui/controls/ui_driver_buttons.h"
#include "ui/framework/ui_control.h"
#include "ui/system/ui_input.h"

#include <cstdio>
#include <string>

OVERLAY_DEFINE_TYPE(OP_DriverPanel);

namespace {
// The four page numbers must stay contiguous, because isDriverPage tests them as one range: 14 to
// 17 pass, 13 and 18 do not.
constexpr int32_t kSelectPage = 14, kSummaryPage = 15, kOutfitPage = 16, kKartPage = 17;
// Both times are in the unit of update's dt. Folding covers a shorter stretch of "panel_anim" than
// opening or closing, so it gets half the time.
constexpr float kMoveTime = 0.1f, kFoldTime = 0.05f;
// The newest touch of a finished gesture, as the panel's taps read it.
constexpr int32_t kTapPhases[] = {UiInput::kPanReleased, UiInput::kTap, UiInput::kHeldReleased, UiInput::kDoubleTap};

bool isDriverPage(int32_t page) { return page >= kSelectPage && page <= kKartPage; }

// The names of the 70 children, in the order of OP_DriverPanel::Child.
struct ChildNames {
  // The strings are held beside the names made from them, and the whole table lives in a function
  // static, so pointers into it stay valid as long as any panel uses them.
  std::string text[OP_DriverPanel::kChildren];
  UiPageName names[OP_DriverPanel::kChildren];
  // The order of the calls below is the index of each child, so a new child has to be added at the
  // same place here and in the enum. add does no bounds check: a name more than kChildren would
  // write past the end of text.
  ChildNames() {
    int32_t n = 0;
    auto add = [&](const std::string& name) { text[n++] = name; };
    // Numbers count names up from first: ("summary_powerup_%d", 1, 12) adds summary_powerup_1 to
    // summary_powerup_12. The first number differs between series, some starting at 0 and some at
    // 1. snprintf would cut a name longer than 47 characters without notice.
    auto series = [&](const char* format, int32_t first, int32_t count) {
      for (int32_t i = 0; i < count; ++i) {
        char name[48];
        std::snprintf(name, sizeof(name), format, first + i);
        add(name);
      }
    };
    for (const char* name : {"panel_hitbox", "pill_anim", "pill_button", "pill_button_sub", "pill_background", "panel_anim",
                             "panel_text", "panel_button", "select_hitbox", "select_root"})
      add(name);
    series("select_perk[%d]", 0, 3);
    for (const char* name : {"select_dot_background", "select_dot_background_gold", "select_dot_root", "custom_hitbox",
                             "custom_root", "custom_text", "custom_text_title", "custom_divider"})
      add(name);
    series("custom_powerup_%d", 1, 3);
    for (const char* name : {"custom_button", "summary_root", "summary_anim", "summary_title_car", "summary_title_upgrades",
                             "summary_title_powerups", "summary_button_kart"})
      add(name);
    series("summary_button_perk[%d]", 0, 3);
    add("summary_powerups");
    series("summary_powerup_%d", 1, 12);
    add("kart_new_anim");
    series("perk%d_new_anim", 1, 3);
    add("equipment_root");
    add("equipment_text_driver");
    series("equipment_driver_star%d", 1, 4);
    series("equipment_driver_point%d", 1, 4);
    add("equipment_text_powerups");
    series("equipment_powerup%d", 0, 3);
    for (const char* name : {"tutorial_point_equipment", "tutorial_point_perk", "tutorial_point_driver", "tutorial_point_back",
                             "tutorial_point_button"})
      add(name);
    // Runs after all the strings are in place and covers only the n names added.
    for (int32_t i = 0; i < n; ++i) names[i] = uiPageName(text[i].c_str());
  }
};
// Built on the first call and then shared by every panel.
const ChildNames& childNames() {
  static const ChildNames names;
  return names;
}

// Takes a member function of UiAudioCues, so that callers need no null check; without an instance
// no sound is played.
void playCue(void (UiAudioCues::*cue)()) {
  if (UiAudioCues* cues = UiAudioCues::get()) (cues->*cue)();
}

// A mode's starting pose: the pill state, "panel_anim" and "summary_anim" (-1: left as it is).
struct Pose {
  // A pill of -1 leaves the arrow alone. kSummary and kDetails use that, since the move that lands
  // in them sets the arrow itself.
  int32_t pill;
  float panel, summary;
};
// Gives the pose a mode begins with; for a moving mode that is where its move starts. The strip
// value stays -1 in the select and livery modes, and in closing modes that slide the panel out
// with the strip however it stood.
Pose poseOf(int32_t mode) {
  using P = OP_DriverPanel;
  switch (mode) {
  case P::kClosed: return {-1, P::kPoseClosed, -1.0f};
  case P::kSelectOpening: return {0, P::kPoseClosed, -1.0f};
  case P::kSelect: return {0, P::kPoseDriver, -1.0f};
  case P::kSelectClosing: return {2, P::kPoseDriver, -1.0f};
  case P::kSummaryOpening: return {2, P::kPoseClosed, P::kStripFolded};
  case P::kSummary: return {-1, P::kPoseSummary, P::kStripFolded};
  case P::kSummaryClosing:
  case P::kDetailsClosingAll: return {2, P::kPoseSummary, -1.0f};
  case P::kLockedOpening: return {-1, P::kPoseClosed, P::kStripOpen};
  case P::kDetailsOpening: return {-1, P::kPoseSummary, P::kStripFolded};
  case P::kDetails:
  case P::kDetailsClosing: return {-1, P::kPoseSummary, P::kStripOpen};
  case P::kLiveryOpening: return {2, P::kPoseClosed, -1.0f};
  case P::kLiveryFoldedOpening: return {0, P::kPoseClosed, -1.0f};
  case P::kLiveryOpen: return {2, P::kPoseLivery, -1.0f};
  case P::kLiveryFolded: return {0, P::kPoseLiveryFolded, -1.0f};
  case P::kFolding: return {0, P::kPoseLivery, -1.0f};
  case P::kUnfolding: return {2, P::kPoseLiveryFolded, -1.0f};
  case P::kLiveryClosing: return {2, P::kPoseLivery, -1.0f};
  case P::kFoldedClosing: return {0, P::kPoseLiveryFolded, -1.0f};
  // A mode not listed changes neither the pill nor an animation.
  default: return {-1, -1.0f, -1.0f};
  }
}

// A moving mode: which animation moves, from where and by how much over its time, and where
// it lands (kClosed: closed) with which pill state.
struct Move {
  int32_t mode;
  bool strip;  // "summary_anim" moves, else "panel_anim"
  // The value runs from "from" to "from + by", so by is negative when the frame goes down. The end
  // should match the pose of the next mode, or the panel jumps on landing: kSelectOpening goes
  // from 0.75 by -0.3 to 0.45, which is also where kSelectClosing starts.
  float from, by, time;
  int32_t next, pill;
};
constexpr Move kMoves[] = {
    {OP_DriverPanel::kSelectOpening, false, 0.75000006f, -0.30000004f, kMoveTime, OP_DriverPanel::kSelect, 0},
    {OP_DriverPanel::kSelectClosing, false, 0.45000002f, 0.30000004f, kMoveTime, OP_DriverPanel::kClosed, -1},
    {OP_DriverPanel::kSummaryOpening, false, 0.75000006f, 0.5833333f, kMoveTime, OP_DriverPanel::kSummary, 2},
    {OP_DriverPanel::kLockedOpening, false, 0.75000006f, 0.5833333f, kMoveTime, OP_DriverPanel::kDetails, 2},
    {OP_DriverPanel::kDetailsOpening, true, 0.0f, 0.16666667f, kMoveTime, OP_DriverPanel::kDetails, 2},
    {OP_DriverPanel::kDetailsClosing, true, 0.16666667f, -0.16666667f, kMoveTime, OP_DriverPanel::kSummary, 2},
    {OP_DriverPanel::kSummaryClosing, false, 1.3333334f, -0.5833333f, kMoveTime, OP_DriverPanel::kClosed, -1},
    {OP_DriverPanel::kDetailsClosingAll, false, 1.3333334f, -0.5833333f, kMoveTime, OP_DriverPanel::kClosed, -1},
    {OP_DriverPanel::kLiveryOpening, false, 0.75000006f, -0.41666672f, kMoveTime, OP_DriverPanel::kLiveryOpen, 2},
    {OP_DriverPanel::kLiveryFoldedOpening, false, 0.75000006f, -0.25000006f, kMoveTime, OP_DriverPanel::kLiveryFolded, 0},
    {OP_DriverPanel::kFolding, false, 0.33333334f, 0.16666666f, kFoldTime, OP_DriverPanel::kLiveryFolded, 0},
    {OP_DriverPanel::kUnfolding, false, 0.5f, -0.16666666f, kFoldTime, OP_DriverPanel::kLiveryOpen, 2},
    {OP_DriverPanel::kLiveryClosing, false, 0.33333334f, 0.41666672f, kMoveTime, OP_DriverPanel::kClosed, -1},
    {OP_DriverPanel::kFoldedClosing, false, 0.5f, 0.25000006f, kMoveTime, OP_DriverPanel::kClosed, -1}};

// Null means that the mode rests: kClosed, kSelect, kSummary, kDetails, kLiveryOpen and
// kLiveryFolded have no row. isBusy and stepMode both rely on this to tell moving modes from
// resting ones.
const Move* moveOf(int32_t mode) {
  for (const Move& move : kMoves)
    if (move.mode == mode) return &move;
  return nullptr;
}
} // namespace

OP_DriverPanel::OP_DriverPanel(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  // The base gets pointers to m_controls and to the shared names, not to anything local to the
  // constructor.
  setTransition(0, 0);
  setChildTable(kChildren, m_controls, childNames().names);
}

OP_DriverPanel::~OP_DriverPanel() {
  // Takes the table back from the base, whose destructor runs when m_controls is already gone.
  setChildTable(0, nullptr, nullptr);
  // Deletes what shutdown has not: shutdown leaves null in each slot, so no button is deleted
  // twice.
  for (UiButton* b : m_buttons)
    if (b != nullptr) ktPoolDelete(getAllocator(), b);
}

// Creates the buttons from the overlay's own allocator, which must also be the one that deletes
// them. They have no controls yet and stay hidden until activate binds them.
void OP_DriverPanel::init() {
  OverlayPage::init();
  KtIAllocPool* pool = getAllocator();
  m_buttons[kNameButton] = ktPoolNew<UiButtonDriverName>(pool, this, uint8_t(kNameButton), "name_pill_btn", true);
  m_buttons[kBuyButton] = ktPoolNew<UiButtonDefault>(pool, this, uint8_t(kBuyButton), 5, "lng_equip", true, true, false);
  m_buttons[kOpenButton] = ktPoolNew<UiButton>(pool, this, uint8_t(kOpenButton), "OPEN PANEL", true);
  m_buttons[kCloseButton] = ktPoolNew<UiButton>(pool, this, uint8_t(kCloseButton), "CLOSE PANEL", true);
  m_buttons[kKartButton] = ktPoolNew<UiButtonDriverSummary>(pool, this, uint8_t(kKartButton), 1);
  // The slots from kPerkButton0 to the end are all perk buttons, so a button of another kind has
  // to be placed before kPerkButton0.
  for (int32_t i = kPerkButton0; i < kButtons; ++i) m_buttons[i] = ktPoolNew<UiButtonDriverSummary>(pool, this, uint8_t(i), 2);
  for (UiButton* b : m_buttons)
    if (b != nullptr) b->setShown(false);
}

void OP_DriverPanel::shutdown() {
  for (UiButton*& b : m_buttons) {
    if (b != nullptr) ktPoolDelete(getAllocator(), b);
    b = nullptr;
  }
  OverlayPage::shutdown();
}

// Skips a missing child and a negative value; the second is what makes -1 in a pose mean "leave as
// it is".
void OP_DriverPanel::frame(int32_t index, float value) {
  if (UiControl* control = child(index); control != nullptr && value >= 0.0f) control->setAnimationFrame(value);
}

void OP_DriverPanel::showChild(int32_t index, bool shown) {
  if (UiControl* control = child(index)) control->setShown(shown ? 1 : 0);
}

// The cast is unchecked and holds because init puts a UiButtonDriverName in this slot. The state
// is remembered even while there is no button.
void OP_DriverPanel::setPillState(int32_t state) {
  m_pillState = state;
  if (auto* pill = static_cast<UiButtonDriverName*>(m_buttons[kNameButton])) pill->setArrow(state);
}

// Null becomes an empty text. The button is given the panel's own copy, so the caller's string
// need not outlive the call.
void OP_DriverPanel::setPillText(const char* text) {
  (void)m_pillText.assign(text != nullptr ? text : "");
  if (UiButton* pill = m_buttons[kNameButton]) pill->setText(m_pillText.c_str(), false);
}

void OP_DriverPanel::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  // Indexed by button slot, so the order must follow the button indices: slot kNameButton gets
  // kPillButton, slot kBuyButton gets kPillButtonSub.
  static constexpr int32_t kBound[kButtons] = {kPillButton,   kPillButtonSub,      kPanelButton,         kCustomButton,
                                               kSummaryButtonKart, kSummaryButtonPerk0, kSummaryButtonPerk0 + 1,
                                               kSummaryButtonPerk0 + 2};
  for (int32_t i = 0; i < kButtons; ++i) {
    if (m_buttons[i] == nullptr) continue;
    // A child that is missing or is no UiControlButton gives null here, and that null is passed on
    // to the button.
    m_buttons[i]->setControl(dynamic_cast<UiControlButton*>(child(kBound[i])));
    // Only the name pill shows at once; the other buttons stay hidden here.
    m_buttons[i]->setShown(i == kNameButton);
  }
  const UiCommon* common = UiCommon::instance();
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const char* name = common != nullptr ? common->getDriverDisplayName(common->getSelectedDriverInfo(), 1,
                                                                      profile != nullptr ? profile->driver.female : 0)
                                       : nullptr;
  setPillText(name);
  for (int32_t shown : {kPillAnim, kPanelAnim, kPillBackground}) showChild(shown, true);
}

void OP_DriverPanel::deactivate(int32_t nextPage, uint8_t parameter) {
  OverlayPage::deactivate(nextPage, parameter);
  for (int32_t i = 0; i < kChildren; ++i) showChild(i, false);
  for (UiButton* b : m_buttons)
    if (b != nullptr) b->setShown(false);
  // A press not yet fetched must not be reported when the panel comes up again.
  m_pressed = kNothing;
}

// Activates only an idle panel, so going from one driver page to another changes the content
// without sliding the pill in again.
void OP_DriverPanel::show(int32_t page, int32_t option) {
  if (getState() == kIdle) activate(-1, 1);
  setContent(page, option);
}

// A page outside the driver pages is ignored and leaves everything as it was. Otherwise the mode
// is set at once, but its move only advances in the kActive state, so during the slide-in the
// panel waits in its starting pose.
void OP_DriverPanel::setContent(int32_t page, int32_t option) {
  if (!isDriverPage(page)) return;
  m_page = page;
  m_pressed = kNothing;
  const UiCommon* common = UiCommon::instance();
  const PlayerProfile* profile = UiCommon::getLeadProfile();
  const int32_t selected = common != nullptr ? common->getSelectedDriver() : 0;
  switch (page) {
  case kSelectPage:
    showDriver(selected, option);
    // For kMoreDrivers no opening is started here, and the mode is left as showDriver leaves it.
    if (selected != kMoreDrivers) setMode(kSelectOpening), setPillState(0);
    break;
  case kSummaryPage:
    // A locked driver goes straight to the details: kLockedOpening has the strip open from the
    // start and lands in kDetails, while kSummaryOpening has it folded and lands in kSummary.
    setMode(UiCommon::isDriverLocked(selected) ? kLockedOpening : kSummaryOpening);
    setPillState(2);
    showEquipment(option);
    break;
  default:
    // Outfit and kart pages both open folded, moving "panel_anim" from 0.75 to 0.5; pollLivery
    // unfolds them later.
    setMode(kLiveryFoldedOpening);
    if (page == kOutfitPage) showOutfit(profile != nullptr ? profile->driver.outfit : 0, option);
    else showKart(profile != nullptr ? profile->driver.kart : 0, option);
    break;
  }
}

void OP_DriverPanel::close(int32_t nextPage) {
  // Must be set before startClosing, because a panel already in kClosed reaches onClosed within
  // that call and reads the flag there.
  m_closeRequested = !isDriverPage(nextPage);
  startClosing();
}

// Picks the closing move that fits where the panel stands or is heading. An opening cut short
// closes from the full pose of its closing mode, not from the frame it had reached. Modes that are
// already closing fall to the default and run on undisturbed.
void OP_DriverPanel::startClosing() {
  switch (m_mode) {
  // Setting kClosed again looks idle but runs onClosed, which is what slides out a panel that has
  // nothing open.
  case kClosed: setMode(kClosed); break;
  case kSelectOpening:
  case kSelect: setMode(kSelectClosing); break;
  case kSummaryOpening:
  case kSummary:
  case kLockedOpening:
  case kDetailsOpening:
  case kDetails:
  case kDetailsClosing: setMode(kSummaryClosing); break;
  case kLiveryOpening:
  case kLiveryOpen:
  case kUnfolding: setMode(kLiveryClosing); break;
  case kLiveryFoldedOpening:
  case kLiveryFolded:
  case kFolding: setMode(kFoldedClosing); break;
  default: break;
  }
}

// Every mode change goes through here: it restarts the timer, applies the starting pose and, for
// kClosed, finishes a requested close. Callers that need another arrow than the pose gives call
// setPillState afterwards.
void OP_DriverPanel::setMode(int32_t mode) {
  m_mode = mode, m_modeTimer = 0.0f;
  const Pose pose = poseOf(mode);
  if (pose.pill >= 0) setPillState(pose.pill);
  frame(kPanelAnim, pose.panel);
  frame(kSummaryAnim, pose.summary);
  if (mode == kClosed) onClosed();
}

void OP_DriverPanel::onClosed() {
  // the pill stays for another driver page; otherwise the panel slides out
  if (!m_closeRequested) return;
  // Cleared so that one request slides the panel out once.
  m_closeRequested = false;
  if (getState() == kActive || getState() == kOn) setState(kOff);
}

// True during the slide in or out and during any move; pollInput then reports nothing, so its
// handlers only meet resting modes.
bool OP_DriverPanel::isBusy() const { return getState() == kOn || getState() == kOff || moveOf(m_mode) != nullptr; }

void OP_DriverPanel::update(float dt) {
  OverlayPage::update(dt);
  switch (getState()) {
  case kOn:
    addStateTime(dt);
    // kPillIn serves both as the length of the slide and as the last frame of "pill_anim", since
    // the state time is used directly as the frame.
    if (getStateTime() >= kPillIn) setState(kActive), frame(kPillAnim, kPillIn);
    else frame(kPillAnim, getStateTime());
    break;
  case kOff: {
    addStateTime(dt);
    // The slide-out plays the same frames backwards, from kPillIn down to 0. The final 0 is set
    // explicitly, as a step of dt rarely lands on it exactly.
    const float left = kPillIn - getStateTime();
    if (left > 0.0f) {
      frame(kPillAnim, left);
      break;
    }
    frame(kPillAnim, 0.0f);
    onTransitionOffComplete();
    break;
  }
  case kActive: stepMode(dt); break;
  default: break;
  }
}

// Advances the current move linearly. Halfway through kSelectOpening, with the timer at 0.05 of
// 0.1, "panel_anim" stands at 0.75 - 0.3 * 0.5 = 0.6.
void OP_DriverPanel::stepMode(float dt) {
  const Move* move = moveOf(m_mode);
  if (move == nullptr) return;
  m_modeTimer += dt;
  if (m_modeTimer < move->time) {
    frame(move->strip ? kSummaryAnim : kPanelAnim, move->from + move->by * (m_modeTimer / move->time));
    return;
  }
  const int32_t pill = move->pill;
  // The landing pose comes from the next mode, so a long dt cannot overshoot; time left over is
  // dropped. Landing in kClosed may switch the overlay to kOff inside this call.
  setMode(move->next);
  // Comes after setMode so that the move's arrow wins over the one in the pose.
  if (pill >= 0) setPillState(pill);
}

bool OP_DriverPanel::newestTouch(const int32_t* phases, uint32_t count, UiTouch& out) const {
  const UiInput* input = getInput();
  return input != nullptr && input->findTouchOfPhases(phases, count, out, true);
}

int32_t OP_DriverPanel::pollInput(int32_t page) {
  if (isBusy()) return kNothing;
  // A stored press is handed out once, and only to the page it belongs to.
  if (m_pressed != kNothing && page == m_page) {
    const int32_t pressed = m_pressed;
    m_pressed = kNothing;
    return pressed;
  }
  // A button's update returning anything but -1 counts as a press. The order of the tests matters:
  // when the buy button reports one, the name pill is not updated in that call.
  auto pressed = [&](int32_t index) { return m_buttons[index] != nullptr && m_buttons[index]->update() != -1; };
  switch (page) {
  case kSelectPage:
    if (pressed(kBuyButton)) return kMainButton;
    return pressed(kNameButton) ? kNamePill : kNothing;
  case kOutfitPage:
  case kKartPage:
    if (pressed(kBuyButton)) return kMainButton;
    return pollLivery();
  case kSummaryPage:
    return pollSummary();
  default:
    return kNothing;
  }
}

// The name pill and a tap on "select_hitbox" do the same: they fold an open panel or unfold a
// folded one. The hitbox is only tested when the pill was not pressed, so one touch cannot toggle
// twice.
int32_t OP_DriverPanel::pollLivery() {
  const bool pill = m_buttons[kNameButton] != nullptr && m_buttons[kNameButton]->update() != -1;
  if (!pill) {
    static constexpr int32_t kPhases[] = {UiInput::kTap, UiInput::kDoubleTap};
    UiTouch touch;
    const UiControl* hitbox = child(kSelectHitbox);
    if (!newestTouch(kPhases, 2, touch) || hitbox == nullptr || !hitbox->hitTest(touch.position.x, touch.position.y))
      return kNothing;
  }
  if (m_mode == kLiveryFolded) {
    playCue(&UiAudioCues::playPanelOpen);
    setMode(kUnfolding);
    return kDetailsToggled;
  }
  if (m_mode == kLiveryOpen) {
    playCue(&UiAudioCues::playPanelClose);
    setMode(kFolding);
    return kDetailsToggled;
  }
  return kNothing;
}

int32_t OP_DriverPanel::pollSummary() {
  auto pressed = [&](int32_t index) { return m_buttons[index] != nullptr && m_buttons[index]->update() != -1; };
  // Both the start and the end of the touch must lie on the control, so a drag that merely ends on
  // it does not count.
  auto hits = [&](int32_t index, const UiTouch& touch) {
    const UiControl* control = child(index);
    return control != nullptr && control->hitTest(touch.startPosition.x, touch.startPosition.y) &&
           control->hitTest(touch.position.x, touch.position.y);
  };
  if (m_mode != kSummary && m_mode != kDetails) return kNothing;
  if (pressed(kBuyButton)) return kMainButton;
  if (pressed(kNameButton)) return kNamePill;
  UiTouch touch;
  if (m_mode == kDetails) {
    if (!newestTouch(kTapPhases, 4, touch)) return kNothing;
    const UiControl* panel = child(kPanelHitbox);
    // Here one end of the touch is enough: a drag that starts on the panel and ends beside it is
    // not a tap outside.
    const bool inside = panel != nullptr && (panel->hitTest(touch.startPosition.x, touch.startPosition.y) ||
                                             panel->hitTest(touch.position.x, touch.position.y));
    if (!inside) return kTapOutside;
    // Slot i of the codes belongs to the control kEquipmentPowerup0 + i; -1 marks a slot without
    // an icon. The first icon hit ends the search.
    int32_t codes[3];
    const UiCommon* common = UiCommon::instance();
    const uint16_t flags = common != nullptr ? outfitFlags(common->getSelectedDriverInfo()) : 0;
    UiCommon::listFlagIcons(flags, codes, 3);
    int32_t tapped = -1;
    for (int32_t i = 0; i < 3 && tapped == -1; ++i)
      if (codes[i] != -1 && hits(kEquipmentPowerup0 + i, touch)) tapped = codes[i];
    m_selectedPowerup = findPowerupIndex(RaceDataSystem::getPowerupName(tapped));
    // Any finished touch on the panel gives kPowerup, also one that met no icon; the name is then
    // looked up with the code still at -1.
    return kPowerup;
  }
  for (int32_t i = 0; i < 3; ++i)
    if (pressed(kPerkButton0 + i)) return kPerkSlot0 + i;
  if (pressed(kKartButton)) {
    playCue(&UiAudioCues::playPanelOpen);
    setMode(kDetailsOpening);
    // Needed because the pose of kDetailsOpening leaves the arrow alone.
    setPillState(2);
    return kKartSummaryOpened;
  }
  if (!newestTouch(kTapPhases, 4, touch)) return kNothing;
  if (hits(kSummaryPowerups, touch)) return kPowerup;
  // beside the kart tile, the area the livery pages fold and unfold by is the way to the kart page
  if (hits(kSelectHitbox, touch)) return kKartArea;
  return kNothing;
}

// Gives the row of the name in the powerup table, or -1 without a database or a name.
int32_t OP_DriverPanel::findPowerupIndex(const char* name) {
  const Database* database = Database::instance();
  return database != nullptr && name != nullptr ? database->findRowIndex(&PowerupDatabaseEntry::s_typeInfo, name) : -1;
}

// Like the two getters below, returns null while the control is missing, so callers have to check.
const KtVector4* OP_DriverPanel::getPerkTutorialPoint(int32_t n) const {
  UiControl* control = child(kTutorialPointPerk);
  return control != nullptr ? control->getNodeScreenPosition(n, false) : nullptr;
}

const KtVector4* OP_DriverPanel::getDriverTutorialPoint(int32_t n) const {
  UiControl* control = child(kTutorialPointDriver);
  return control != nullptr ? control->getNodeScreenPosition(n, false) : nullptr;
}

const KtVector4* OP_DriverPanel::getButtonTutorialPoint(int32_t n) const {
  UiControl* control = child(kTutorialPointButton);
  return control != nullptr ? control->getNodeScreenPosition(n, true) : nullptr;
}

// Tells whether the newest touch belongs to one of the panel's visible buttons. It goes by where
// the touch began, so a finger that has slid off a button still counts. Outside kActive the answer
// is false.
bool OP_DriverPanel::isUnderTouch() const {
  // the phases a button takes: where such a touch began decides whose it is
  static constexpr int32_t kPhases[] = {UiInput::kPressing, UiInput::kHeld, UiInput::kTap, UiInput::kDoubleTap,
                                        UiInput::kHeldReleased, UiInput::kPanning, UiInput::kPanReleased};
  UiTouch touch;
  if (getState() != kActive || !newestTouch(kPhases, 7, touch)) return false;
  for (const UiButton* b : m_buttons) {
    if (b == nullptr || !b->isShown()) continue;
    // A button's separate hit control, where it has one, takes the place of its visible control.
    const UiControl* hit = b->getHitControl() != nullptr ? b->getHitControl() : b->getControl();
    if (hit != nullptr && hit->hitTest(touch.startPosition.x, touch.startPosition.y)) return true;
  }
  return false;
}
