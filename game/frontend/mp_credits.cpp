// The credits page: the file's lines through thirty scrolling slots.
#include "frontend/mp_credits.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "framework/analytics_events.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/menu_page_history.h"
#include "frontend/menu_panel_slide.h"
#include "overlays/overlay_page_manager.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/controls/ui_button.h"
#include "ui/framework/ui_control.h"
#include "ui/system/ui_input.h"

#include <cstring>

// Shows a text file of any length through a fixed set of thirty text controls. activate loads the
// file and fills the slots; update then moves m_scrollPosition, the y of slot 0, and placeSlots
// stacks the other slots below it. A slot that has passed the top is recycled to the end with the
// next line, and dragging runs the same exchange in both directions. m_firstLine is the line held
// by slot 0, so slot i stands for line m_firstLine + i. preUpdate handles touches and sets
// m_dragging, which stops the automatic scroll in update.
MENU_PAGE_DEFINE_TYPE(MP_Credits);

namespace {
// The order must match the Child enum, because the controls are reached by index: five fixed
// entries, then string i at kFirstString + i, 35 in all.
const UiPageName kCreditsChildren[MP_Credits::kChildren] = {
    uiPageName("screen_hitbox"), uiPageName("transition_anim"), uiPageName("button_exit"),
    uiPageName("credits_text_top"), uiPageName("credits_text_bottom"),
    uiPageName("credits_string[0]"),
    uiPageName("credits_string[1]"),
    uiPageName("credits_string[2]"),
    uiPageName("credits_string[3]"),
    uiPageName("credits_string[4]"),
    uiPageName("credits_string[5]"),
    uiPageName("credits_string[6]"),
    uiPageName("credits_string[7]"),
    uiPageName("credits_string[8]"),
    uiPageName("credits_string[9]"),
    uiPageName("credits_string[10]"),
    uiPageName("credits_string[11]"),
    uiPageName("credits_string[12]"),
    uiPageName("credits_string[13]"),
    uiPageName("credits_string[14]"),
    uiPageName("credits_string[15]"),
    uiPageName("credits_string[16]"),
    uiPageName("credits_string[17]"),
    uiPageName("credits_string[18]"),
    uiPageName("credits_string[19]"),
    uiPageName("credits_string[20]"),
    uiPageName("credits_string[21]"),
    uiPageName("credits_string[22]"),
    uiPageName("credits_string[23]"),
    uiPageName("credits_string[24]"),
    uiPageName("credits_string[25]"),
    uiPageName("credits_string[26]"),
    uiPageName("credits_string[27]"),
    uiPageName("credits_string[28]"),
    uiPageName("credits_string[29]"),
};

void creditsCue(void (UiAudioCues::*cue)()) {
  if (UiAudioCues* cues = UiAudioCues::get()) (cues->*cue)();
}

// A missing control or layout counts as 0.
float creditsY(UiControl* control) {
  const KtMatrix4* layout = control != nullptr ? control->getNodeLayoutMatrix(0) : nullptr;
  return layout != nullptr ? layout->col[3].y : 0.0f;
}
} // namespace

MP_Credits::MP_Credits(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name), m_file(allocator), m_text(allocator) {
  setTransition(0, 0);
  setChildTable(kChildren, m_controls, kCreditsChildren);
}

void MP_Credits::init() {
  MenuPage::init();
  // Created only once, even if init runs again. If the allocation fails the page still works
  // without the button, which is why each use checks for null.
  if (m_backButton == nullptr) m_backButton = ktPoolNew<UiButton>(getAllocator(), this, uint8_t(0), "lng_back", true);
  if (m_backButton == nullptr) KtLog::outputArgs("GAME", "mp_credits: no memory for the back button\n");
}

void MP_Credits::shutdown() {
  if (m_backButton != nullptr) ktPoolDelete(getAllocator(), m_backButton);
  m_backButton = nullptr;
  // The parsed text is dropped before the file whose buffer it was parsed from.
  m_text.clear();
  (void)m_file.close();
  MenuPage::shutdown();
}

void MP_Credits::loadTweakables() {
  // Only the entries are looked up here; update reads their numbers on each call.
  m_scrollSpeed = GameValueDatabase::findValue("ui.mp_credits.scroll_speed");
  m_transitionTime = GameValueDatabase::findValue("ui.mp_credits.transitionTime");
}

float MP_Credits::topY() const { return creditsY(m_controls[kTextTop]); }
float MP_Credits::bottomY() const { return creditsY(m_controls[kTextBottom]); }

void MP_Credits::loadText() {
  // Drops what an earlier visit loaded, so a failed read leaves no old lines behind.
  m_text.clear();
  (void)m_file.close();
  const KtErrorCode code = m_file.loadFile(m_path, 1);
  if (code != 0) {
    // nothing to show: no slot is used and the page leaves at once
    KtError::setLast(KtErr::kIoError);
    KtLog::outputArgs("GAME", "mp_credits: cannot read %s (code %d)\n", m_path, static_cast<int>(code));
    return;
  }
  const auto* data = static_cast<const char*>(m_file.getData());
  const uint64_t size = m_file.getSize();
  // An empty file must stop here, as size - 1 below would wrap around. The buffer's last byte is
  // not passed to the parser.
  if (data == nullptr || size == 0) return;
  if (m_text.parse(data, static_cast<uint32_t>(size - 1)) != 0) KtLog::outputArgs("GAME", "mp_credits: %s not scanned\n", m_path);
}

void MP_Credits::fillSlot(int32_t slot, int32_t line) {
  Slot& target = m_slots[slot];
  // A line outside the text empties the slot, with height 0 and line -1. This is how the slots run
  // dry after the last line. The sign is checked before the cast, which would turn -1 into a huge
  // number.
  if (line < 0 || static_cast<uint32_t>(line) >= m_text.getLineCount()) {
    target = Slot();
    return;
  }
  target.used = 1;
  target.line = line;
  target.height = m_text.getLine(static_cast<uint32_t>(line)).height;
  m_text.copyText(static_cast<uint32_t>(line), target.text);
}

void MP_Credits::activate(int32_t previousPage, int32_t forward) {
  MenuPage::activate(previousPage, forward);
  creditsCue(&UiAudioCues::playPanelOpen);
  if (UiControl* anim = m_controls[kTransitionAnim]) anim->setShown(1), anim->setAnimationFrame(0.0f), anim->setAlpha(0.0f);
  AnalyticsEvents::logCreditsAccessed();
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideTitle();
  overlays.hideHelpButtons();
  overlays.hideOverlay(OverlayPageManager::kCurrency);
  if (m_backButton != nullptr) {
    m_backButton->setControl(dynamic_cast<UiControlButton*>(m_controls[kButtonExit]));
    m_backButton->setShown(true);
  }
  loadText();
  // With a failed load all slots come out unused, and the first active update leaves the page.
  for (int32_t i = 0; i < kSlots; ++i) fillSlot(i, i);
  m_firstLine = 0;
  m_scrollPosition = topY();
  m_dragging = 0;
  // Comes last, since it needs both the filled slots and the start position.
  placeSlots();
}

void MP_Credits::deactivate(int32_t nextPage, uint8_t forward) {
  m_text.clear();
  (void)m_file.close();
  if (m_backButton != nullptr) m_backButton->setShown(false);
  for (UiControl* control : m_controls)
    if (control != nullptr) control->setShown(0);
  OverlayPageManager::get().hideTitle();
  MenuPage::deactivate(nextPage, forward);
}

// Slots are filled from consecutive lines, so this turns false only when the last line has been
// recycled out.
bool MP_Credits::anySlotUsed() const {
  for (const Slot& slot : m_slots)
    if (slot.used != 0) return true;
  return false;
}

// Counts the loaded slots only, at most thirty lines, and not the whole file.
float MP_Credits::usedHeight() const {
  float height = 0.0f;
  for (const Slot& slot : m_slots)
    if (slot.used != 0) height += slot.height / 1000.0f;
  return height;
}

void MP_Credits::recycleForward() {
  // The height must be read before the move overwrites slot 0. Lowering the position by it keeps
  // the other lines still: with slot 0 at 500 and 30 high, the second line stood at 470 and
  // becomes slot 0 at 470.
  m_scrollPosition -= m_slots[0].height / 1000.0f;
  std::memmove(&m_slots[0], &m_slots[1], sizeof(Slot) * (kSlots - 1));
  ++m_firstLine;
  fillSlot(kSlots - 1, m_firstLine + kSlots - 1);
}

bool MP_Credits::recycleBackward() {
  if (m_firstLine <= 0) return false;
  std::memmove(&m_slots[1], &m_slots[0], sizeof(Slot) * (kSlots - 1));
  --m_firstLine;
  fillSlot(0, m_firstLine);
  // The mirror of recycleForward, but the height is known only after the slot is filled, so the
  // position is corrected last. The line that drops out of slot 29 is read again from the text
  // when it is needed.
  m_scrollPosition += m_slots[0].height / 1000.0f;
  return true;
}

void MP_Credits::placeSlots() {
  float y = m_scrollPosition;
  const float floor = bottomY() * 0.5f;
  for (int32_t i = 0; i < kSlots; ++i) {
    UiControl* control = m_controls[kFirstString + i];
    const Slot& slot = m_slots[i];
    if (control != nullptr) {
      // Only the lower edge is tested here; lines leaving at the top are removed by recycling. y
      // decreases from line to line, so every slot after the first one below the edge is hidden
      // too.
      const bool shown = slot.used != 0 && y >= floor;
      control->setShown(shown ? 1 : 0);
      if (shown) {
        KtMatrix4 at;
        at.col[3].x = 0.0f, at.col[3].y = y;
        // the control's own matrix moves it on every display (an override matrix only the second)
        control->setOverrideName("DefaultPosition");
        control->setMatrix(at);
        control->setText(slot.text, false);
      }
    }
    y -= slot.height / 1000.0f;
  }
}

void MP_Credits::leave() {
  creditsCue(&UiAudioCues::playPanelClose);
  (void)MenuPageHistory::instance().popPage(-1, 1);
}

void MP_Credits::update(float dt) {
  MenuPage::update(dt);
  // The slide runs in every state, while the scrolling below waits until the page is active.
  menu_panel_slide::step(*this, m_controls[kTransitionAnim], GameValueFloat::readEntryNumber(m_transitionTime), dt);
  if (getState() != kActive) return;
  if (m_dragging == 0) {
    // The speed is in thousandths of a layout unit: 60000 with a dt of 0.5 moves the text 30
    // units.
    m_scrollPosition += dt * GameValueFloat::readEntryNumber(m_scrollSpeed) / 1000.0f;
    // one line out per frame at most, so a run of flat lines cannot stall a frame
    if (m_slots[0].used != 0 && m_scrollPosition > m_slots[0].height / 1000.0f + topY() * 0.5f) recycleForward();
    // Tested after recycling, so the page leaves in the same update that removes the last line. A
    // drag holds this off.
    if (!anySlotUsed()) {
      leave();
      return;
    }
  }
  placeSlots();
}

void MP_Credits::dragBy(float delta) {
  const float top = topY(), window = top * 0.5f - bottomY() * 0.5f;
  if (delta > 0.0f) {
    // forward only while the text is longer than the window
    if (usedHeight() <= window) return;
    m_scrollPosition += delta;
    // Stops as soon as the remaining text fits the window, so a drag cannot push the text out and
    // end the page. The guard limits one call to thirty lines.
    for (int32_t guard = 0; guard < kSlots && m_slots[0].used != 0 && usedHeight() > window &&
                            m_scrollPosition > m_slots[0].height / 1000.0f + top * 0.5f;
         ++guard)
      recycleForward();
    return;
  }
  m_scrollPosition += delta;
  while (m_scrollPosition <= top * 0.5f && recycleBackward()) {
  }
  // never above the first line
  if (m_firstLine == 0 && m_scrollPosition < top) m_scrollPosition = top;
}

void MP_Credits::preUpdate() {
  MenuPage::preUpdate();
  if (getState() != kActive) return;
  // -1 means the button reported nothing. After a press the touch is not examined further, so the
  // page is popped only once.
  if (m_backButton != nullptr && m_backButton->update() != -1) {
    (void)MenuPageHistory::instance().popPage(-1, 1);
    creditsCue(&UiAudioCues::playPanelClose);
    return;
  }
  UiInput* input = getInput();
  static const int32_t kPhases[] = {UiInput::kTap, UiInput::kDoubleTap, UiInput::kHeld, UiInput::kHeldReleased,
                                    UiInput::kPanning, UiInput::kPanReleased};
  UiTouch touch;
  if (input == nullptr || !input->findTouchOfPhases(kPhases, 6, touch, false)) {
    // Without a matching touch the automatic scroll resumes.
    m_dragging = 0;
    return;
  }
  UiControl* hitbox = m_controls[kHitbox];
  if (hitbox != nullptr && hitbox->hitTest(touch.position.x, touch.position.y)) {
    // Any matching touch on the hitbox pauses the scroll, even a finger that rests without moving.
    m_dragging = 1;
    if (touch.phase != UiInput::kPanning) return;
    // screen y runs down, layout y up; the text follows at half the finger's speed
    dragBy(-touch.movement.y * 720.0f * 0.5f);
    placeSlots();
    input->consumePan(false);
    return;
  }
  m_dragging = 0;
  // Outside the hitbox only a finished gesture leaves the page; a finger still held or panning
  // does not.
  if (touch.phase == UiInput::kTap || touch.phase == UiInput::kDoubleTap || touch.phase == UiInput::kHeldReleased ||
      touch.phase == UiInput::kPanReleased)
    (void)MenuPageHistory::instance().popPage(-1, 1);
}
