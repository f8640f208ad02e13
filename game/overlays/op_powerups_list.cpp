// op_powerups_list: the rows built from the power-up table on every showing, the slide, and the
// closing taps.
#include "overlays/op_powerups_list.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "overlays/overlay_helpers.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"
#include "ui/system/ui_input.h"

// Shows a roster whose rows live for a single showing. activate() gathers the table entries whose
// validForList reads true, orders them by listPosition, allocates one button per entry into m_rows
// and lends that array to m_list. deactivate() empties the list before freeing the rows, an order
// that must hold because both refer to the same buttons. update() moves the slide from kOn to
// kActive, or through kOff to its completion, while handleInput() is called from outside and acts
// in kActive alone. Set preselectedId before activate(), which is where it is read.
OVERLAY_DEFINE_TYPE(OP_PowerupsList);
KT_DEFINE_TYPE(UiPowerupButton, "UiPowerupButton", &UiButton::s_typeInfo);

namespace {
// The order follows the Child enum, because child() indexes the bound controls with it:
// "panel_hitbox" is third here and kPanelHitbox is 2.
const UiPageName kRosterChildren[OP_PowerupsList::kChildren] = {
    uiPageName("transition_anim"), uiPageName("panel_title"), uiPageName("panel_hitbox"), uiPageName("button_exit")};
constexpr int32_t kPowerupImageCategory = 9;
constexpr uint8_t kRosterLayer = 15;

// Lets a lookup that found nothing pass through as null text instead of being read.
const char* entryText(const GameValueEntry* entry) { return entry != nullptr ? GameValueString::readEntry(entry) : nullptr; }

void playCue(void (UiAudioCues::*cue)()) {
  if (UiAudioCues* cues = UiAudioCues::get()) (cues->*cue)();
}

// A power-up and its place in the roster.
struct RosterPair {
  int32_t index;
  float position;
};

// Comb sort by position, ascending; equal positions keep no particular order.
void combSort(RosterPair* pairs, uint32_t count) {
  uint32_t gap = count;
  bool swapped = true;
  // Passes at gap 1 repeat until one makes no swap, which proves the order. The count test leaves
  // an empty or single-element array untouched.
  while (count > 1 && (gap > 1 || swapped)) {
    // Ten pairs give gaps 8, 6, 4, 3, 2, 1, and then 1 for as long as swaps go on.
    gap = static_cast<uint32_t>(static_cast<float>(gap) * 0.80171186f);
    // The cast turns 0.8 into 0. With gap 0 each pair would meet only itself, and the loop would
    // stop before the order was proven.
    if (gap < 1) gap = 1;
    swapped = false;
    for (uint32_t i = 0; i + gap < count; ++i) {
      // Equal positions must not be swapped: they would set swapped on every pass and the loop
      // would never end.
      if (pairs[i + gap].position >= pairs[i].position) continue;
      const RosterPair held = pairs[i];
      pairs[i] = pairs[i + gap], pairs[i + gap] = held;
      swapped = true;
    }
  }
}
} // namespace

// The table index becomes the button id through a uint8_t, so it is kept intact from 0 to 255;
// scrollToPreselected() matches on that id. The entry is read in the initialisers and must not be
// null.
UiPowerupButton::UiPowerupButton(UiPage* owner, int32_t index, const PowerupDatabaseEntry* entry)
    : UiButton(owner, static_cast<uint8_t>(index)),
      name(KtSharedString::createFrom(entryText(entry->LocalisationString))),
      description(KtSharedString::createFrom(entryText(entry->LocalisationUpsell))),
      icon(KtSharedString::createFrom(entryText(entry->UiTexture))) {}

// Same order as the Child enum, since the slot found here indexes m_children: "powerup_icon" is
// slot 2, kIcon.
const char* const UiControlPowerupButton::kChildNames[kChildren] = {"name", "description", "powerup_icon", "pill_background",
                                                                    "pill_background2"};

void UiControlPowerupButton::registerChild(uint32_t id, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kChildNames, kChildren, id);
  // A negative slot is a name this row does not use; it must not reach m_children.
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

void UiControlPowerupButton::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  for (UiControl* child : m_children) ui_children::show(child, shown != 0);
}

void UiControlPowerupButton::update(const KtUIFrameRecord& frame) {
  // Texts and icon are written again on each update, so a control bound to another row picks up
  // that row's data. With no button, or one of another type, the cast gives null and the children
  // keep what they had.
  if (const auto* button = dynamic_cast<const UiPowerupButton*>(getButton())) {
    ui_children::text(m_children[kName], button->name.c_str(), true);
    ui_children::text(m_children[kDescription], button->description.c_str(), true);
    if (UiControl* icon = m_children[kIcon]) {
      icon->setOverrideName(UiCommon::getDefaultDummyName());
      icon->setTextureParams(UiCommon::getSilhouetteName(kPowerupImageCategory), UiCommon::getImageFolder(kPowerupImageCategory),
                             button->icon.c_str());
    }
  }
  UiControlButton::update(frame);
}

OP_PowerupsList::OP_PowerupsList(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name), m_list(allocator, UiListOptions{.momentum = true}), m_rows(allocator) {
  setTransition(0, 0);
  setChildTable(kChildren, m_children, kRosterChildren);
  (void)m_rows.setCapacity(0, KtVector<UiButton*>::kUnbounded);
}

OP_PowerupsList::~OP_PowerupsList() {
  // m_list is destroyed after this body has run, so it has to drop its row pointers before the
  // rows are freed.
  m_list.setExtraControls(0, nullptr);
  destroyRows();
}

void OP_PowerupsList::init() {
  OverlayPage::init();
  // Lives from init() to shutdown(), across showings. A failed allocation leaves null, which is
  // why each use tests the pointer.
  m_backButton = ktPoolNew<UiButton>(getAllocator(), this, uint8_t(0), "lng_back", true);
  if (m_backButton != nullptr) m_backButton->setShown(false);
}

void OP_PowerupsList::shutdown() {
  if (m_backButton != nullptr) ktPoolDelete(getAllocator(), m_backButton);
  m_backButton = nullptr;
  OverlayPage::shutdown();
}

void OP_PowerupsList::onUiInit() {
  OverlayPage::onUiInit();
  if (const KtErrorCode code = overlay_helpers::registerControlType<UiControlPowerupButton>(*this); code != 0)
    KtLog::warning("GAME", "op_powerups_list: control class PWLB not registered (code %d)\n", static_cast<int>(code));
}

void OP_PowerupsList::loadTweakables() {
  // The entry is kept, not its number: update() reads the value each time, so a changed transition
  // time applies even in mid-slide.
  m_transitionTime = GameValueDatabase::findValue("ui.op_powerups_list.transitionTime");
  m_listSettings = GameValueDatabase::findValue("ui.op_powerups_list.list_settings");
}

void OP_PowerupsList::setTransitionLook(float fraction) {
  // Position and opacity move together: fraction 0.5 gives an animation time of about 0.83, half
  // of kShownFrame, and alpha 0.5.
  if (UiControl* anim = child(kTransitionAnim)) anim->setAnimationFrame(fraction * kShownFrame), anim->setAlpha(fraction);
}

void OP_PowerupsList::activate(int32_t a, int32_t b) {
  playCue(&UiAudioCues::playConfirm);
  OverlayPage::activate(a, b);
  ui_children::show(child(kTransitionAnim), true);
  setTransitionLook(0.0f);
  if (m_backButton != nullptr && child(kButtonExit) != nullptr) {
    // Bound anew for each showing and released in deactivate(). A control of another class casts
    // to null.
    m_backButton->setControl(dynamic_cast<UiControlButton*>(child(kButtonExit)));
    m_backButton->setShown(true);
  }
  ui_children::show(child(kPanelTitle), true);
  ui_children::text(child(kPanelTitle), "lng_powerup_roster", true);
  // Has to precede setExtraControls(), which takes the address and count of the finished array.
  collectRows();
  m_list.setExtraControls(static_cast<int32_t>(m_rows.count()),
                          m_rows.isEmpty() ? nullptr : m_rows.begin());
  m_list.activate(0, entryText(m_listSettings));
  m_list.hideUnboundRows();
  if (preselectedId != -1) scrollToPreselected();
  if (UiControl* listControl = m_list.getListControl()) listControl->setDrawLayer(kRosterLayer);
  if (m_backButton != nullptr) m_backButton->setDrawLayer(kRosterLayer);
}

void OP_PowerupsList::collectRows() {
  const Database* database = Database::instance();
  const DatabaseTypeTable* table = database != nullptr ? database->findTable(&PowerupDatabaseEntry::s_typeInfo) : nullptr;
  // Without a table m_rows stays empty, and activate() hands the list a count of 0 and a null
  // array.
  if (table == nullptr) return;
  KtVector<RosterPair> pairs(getAllocator());
  (void)pairs.setCapacity(0, KtVector<RosterPair>::kUnbounded);
  for (uint32_t i = 0; i < table->entries.count(); ++i) {
    const auto* entry = static_cast<const PowerupDatabaseEntry*>(table->entries[i]);
    // An entry with no validForList value counts as not listed.
    if (entry->validForList == nullptr || !GameValueBool::read(entry->validForList->value)) continue;
    // a full sort array ends the collection; what was gathered is still listed
    if (pairs.append({static_cast<int32_t>(i), GameValueFloat::readEntryNumber(entry->listPosition)}) != 0) break;
  }
  combSort(pairs.begin(), pairs.count());
  // index still names the table slot after sorting, so it leads back to the entry and also becomes
  // the row's id.
  for (const RosterPair& pair : pairs) {
    UiButton* row = ktPoolNew<UiPowerupButton>(getAllocator(), this, pair.index,
                                               static_cast<const PowerupDatabaseEntry*>(table->entries[uint32_t(pair.index)]));
    if (row == nullptr) continue;
    // destroyRows() frees only what is in m_rows, so a row that did not get in must be freed here.
    if (m_rows.append(row) != 0) ktPoolDelete(getAllocator(), row);  // a row without room is dropped
  }
}

void OP_PowerupsList::scrollToPreselected() {
  const int32_t rows = static_cast<int32_t>(m_rows.count());
  int32_t row = 0;  // a power-up not listed: the first row
  for (int32_t i = 0; i < rows; ++i)
    if (m_rows[uint32_t(i)]->getButtonId() == preselectedId) {
      row = i;
      break;
    }
  const int32_t visible = static_cast<int32_t>(m_list.getMarkerCount());
  if (rows < visible || rows == 0) return;
  // With 10 rows, 4 markers and mainRow 0, row 3 gives 3 and row 9 is capped at 7. With mainRow 1,
  // row 0 gives -1, which wraps to 9 below.
  int32_t position = (row < rows - visible + 1 ? row : rows - visible + 1) - m_list.getOptions().mainRow;
  if (position < 0) position += rows;
  // One wrap may not be enough when mainRow exceeds the row count; the list then stays where it
  // is.
  if (position < 0 || position >= rows) return;
  m_list.jumpTo(position);
  m_list.layoutRows(0);
}

void OP_PowerupsList::destroyRows() {
  for (UiButton* row : m_rows) {
    // Detached first, so the list holds no pointer to a button that is about to be freed.
    m_list.detachItem(row);
    ktPoolDelete(getAllocator(), row);
  }
  // the array goes too: nothing of a showing outlives it
  (void)m_rows.setCapacity(0, KtVector<UiButton*>::kUnbounded);
}

void OP_PowerupsList::handleInput() {
  if (getState() != kActive) return;
  const bool back = m_backButton != nullptr && m_backButton->update() != -1;
  static constexpr int32_t kPhases[] = {UiInput::kTap, UiInput::kDoubleTap, UiInput::kHeldReleased, UiInput::kPanReleased};
  const UiInput* input = getInput();
  const UiControl* panel = child(kPanelHitbox);
  UiTouch touch;
  // Both ends of the touch must lie off the panel: a drag that starts on it and is released
  // outside, or the reverse, does not close the overlay.
  const bool outside = input != nullptr && panel != nullptr && input->findTouchOfPhases(kPhases, 4, touch, false) &&
                       !panel->hitTest(touch.startPosition.x, touch.startPosition.y) &&
                       !panel->hitTest(touch.position.x, touch.position.y);
  if (back || outside) {
    transitionOff(-1, 1);
    // Returning here keeps the touch that closed the overlay from reaching the list as well.
    return;
  }
  (void)m_list.update();
}

void OP_PowerupsList::transitionOff(int32_t nextPage, uint8_t parameter) {
  // Played here and not in handleInput(), so a close requested by other code sounds too.
  playCue(&UiAudioCues::playBack);
  OverlayPage::transitionOff(nextPage, parameter);
}

void OP_PowerupsList::deactivate(int32_t nextPage, uint8_t parameter) {
  // the list lets go of the rows before they are freed
  m_list.reset();
  m_list.setExtraControls(0, nullptr);
  destroyRows();
  if (m_backButton != nullptr) m_backButton->setShown(false), m_backButton->setControl(nullptr);
  for (UiControl* control : m_children) ui_children::show(control, false);
  OverlayPage::deactivate(nextPage, parameter);
}

void OP_PowerupsList::update(float dt) {
  OverlayPage::update(dt);
  const float length = GameValueFloat::readEntryNumber(m_transitionTime);
  if (getState() == kOn) {
    addStateTime(dt);
    // A length of zero fails this test at once, so the division below never sees it.
    if (getStateTime() < length) {
      setTransitionLook(getStateTime() / length);
    } else {
      setTransitionLook(1.0f);
      setState(kActive);
    }
  } else if (getState() == kOff) {
    addStateTime(dt);
    if (getStateTime() < length) {
      // The opening slide run backwards: 0.1 s into a length of 0.4 gives 0.75.
      setTransitionLook(1.0f - getStateTime() / length);
    } else {
      setTransitionLook(0.0f);
      onTransitionOffComplete();
    }
  }
}
