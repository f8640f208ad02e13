// The overlay-page manager.
#include "overlays/overlay_page_manager.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "overlays/op_achievements.h"
#include "overlays/op_backing_fade.h"
#include "overlays/op_currency.h"
#include "overlays/op_driver_panel.h"
#include "overlays/op_driver_portrait.h"
#include "overlays/op_effects.h"
#include "overlays/op_fade.h"
#include "overlays/op_fe_background.h"
#include "overlays/op_grid.h"
#include "overlays/op_help.h"
#include "overlays/op_help_buttons.h"
#include "overlays/op_image_tutorial.h"
#include "overlays/op_globe.h"
#include "overlays/op_main_menu_background.h"
#include "overlays/op_screen_wipe.h"
#include "overlays/op_timer.h"
#include "overlays/op_title.h"
#include "overlays/op_transitions.h"
#include "overlays/op_unlocks.h"
#include "overlays/op_perk_info.h"
#include "overlays/op_powerups_list.h"
#include "overlays/op_popup.h"
#include "overlays/op_results.h"
#include "overlays/op_results_goals.h"
#include "overlays/op_results_daily.h"
#include "overlays/op_results_level.h"
#include "overlays/op_results_xp.h"
#include "overlays/op_results_reels.h"
#include "overlays/op_results_list_multiplayer.h"
#include "overlays/op_results_score_multiplayer.h"
#include "overlays/op_results_waiting.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/framework/ui_requests.h"

namespace {
// Set by the public constructor and cleared by the destructor of the same manager; it does not own
// what it points to.
OverlayPageManager* g_overlayManager = nullptr;


using MakeOverlay = OverlayPage* (*)(OverlayPageManager*, KtUIModule*, KtIAllocPool*, const UiPageName*);

// One instance per overlay class gives all the constructors the same signature, which lets kMakers
// hold them in one table.
template <class T>
OverlayPage* makeOverlay(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name) {
  // The allocator is used twice: the overlay's own memory comes from it, and the overlay receives
  // it as a constructor argument.
  return ktPoolNew<T>(allocator, manager, owner, allocator, name);
}

// The class of each index, in index order.
const MakeOverlay kMakers[OverlayPageManager::kPages] = {
    &makeOverlay<OP_Fade>, &makeOverlay<OP_Popup>, &makeOverlay<OP_Achievements>, &makeOverlay<OP_Help>,
    &makeOverlay<OP_Results>, &makeOverlay<OP_ResultsXP>, &makeOverlay<OP_ResultsListMultiplayer>,
    &makeOverlay<OP_ResultsScoreMultiplayer>, &makeOverlay<OP_ResultsDaily>, &makeOverlay<OP_ResultsLevel>,
    &makeOverlay<OP_ResultsGoals>, &makeOverlay<OP_ResultsReels>, &makeOverlay<OP_ResultsWaiting>,
    &makeOverlay<OP_Unlocks>, &makeOverlay<OP_FE_Background>, &makeOverlay<OP_MainMenu_Background>,
    &makeOverlay<OP_Globe>, &makeOverlay<OP_HelpButtons>, &makeOverlay<OP_Title>, &makeOverlay<OP_Currency>,
    &makeOverlay<OP_DriverPanel>, &makeOverlay<OP_Transitions>, &makeOverlay<OP_Timer>,
    &makeOverlay<OP_ImageTutorial>, &makeOverlay<OP_BackingFade>, &makeOverlay<OP_DriverPortrait>,
    &makeOverlay<OP_ScreenWipe>, &makeOverlay<OP_Effects>, &makeOverlay<OP_PerkInfo>, &makeOverlay<OP_PowerupsList>,
    &makeOverlay<OP_Grid>};

// op_results_goals is built before op_results_xp; initialisation still runs in index order.
const int32_t kConstructionOrder[OverlayPageManager::kPages] = {0,  1,  2,  3,  4,  10, 5,  6,  7,  8,  9,
                                                                11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                                22, 23, 24, 25, 26, 27, 28, 29, 30};

// The cast is unchecked, so T has to be the class kMakers holds at that index, as with OP_Popup
// and kPopup. A null entry stays null, which is why the callers test the result.
template <class T>
T* overlayAs(const OverlayPageManager& manager, int32_t index) {
  // the table above fixes each index's class
  return static_cast<T*>(manager.getOverlay(index));
}
} // namespace

// Index i here, in kMakers, in m_overlays and in m_screens means the same overlay, so a new page
// has to go in at the same place in both tables and be added to kConstructionOrder. The hash is
// what attachScreen compares.
const UiPageName OverlayPageManager::kPageNames[kPages] = {
    uiPageName("op_fade"), uiPageName("op_popup"), uiPageName("op_achievements"), uiPageName("op_help"),
    uiPageName("op_results"), uiPageName("op_results_xp"), uiPageName("op_results_list_multiplayer"),
    uiPageName("op_results_score_multiplayer"), uiPageName("op_results_daily"), uiPageName("op_results_level"),
    uiPageName("op_results_goals"), uiPageName("op_results_reels"), uiPageName("op_results_waiting"),
    uiPageName("op_unlocks"), uiPageName("op_fe_background"), uiPageName("op_main_menu_background"),
    uiPageName("op_globe"), uiPageName("op_help_buttons"), uiPageName("op_title"), uiPageName("op_currency"),
    uiPageName("op_driver_panel"), uiPageName("op_transitions"), uiPageName("op_timer"),
    uiPageName("op_image_tutorial"), uiPageName("op_backing_fade"), uiPageName("op_driver_portrait"),
    uiPageName("op_screen_wipe"), uiPageName("op_effects"), uiPageName("op_perk_info"),
    uiPageName("op_powerups_list"), uiPageName("op_grid")};

// Both delegates hold this object's address, so the manager has to stay where it was built while
// they are subscribed.
OverlayPageManager::OverlayPageManager(UiSystem* uiSystem, KtUIModule* owner, KtIAllocPool* allocator)
    : m_owner(owner), m_allocator(allocator), m_uiSystem(uiSystem),
      m_fadeDelegate(MessageDelegate::Callback::fromMember(this, &OverlayPageManager::onTriggerFade)),
      m_popupDelegate(MessageDelegate::Callback::fromMember(this, &OverlayPageManager::onTriggerPopup)) {
  // A manager built later simply takes over this pointer; the destructor allows for that.
  g_overlayManager = this;
  setCurrent(this);
}

// Leaves g_overlayManager and setCurrent alone, so get() still prefers a real manager as soon as
// one is constructed.
OverlayPageManager::OverlayPageManager(Idle)
    : m_owner(nullptr), m_allocator(nullptr), m_uiSystem(nullptr),
      m_fadeDelegate(MessageDelegate::Callback::fromMember(this, &OverlayPageManager::onTriggerFade)),
      m_popupDelegate(MessageDelegate::Callback::fromMember(this, &OverlayPageManager::onTriggerPopup)) {}

OverlayPageManager::~OverlayPageManager() {
  // Runs before the manager gives up its place, so an overlay that calls get() while shutting down
  // still reaches this manager.
  destroyOverlays();
  // When another manager has taken over in the meantime, its registration is left as it is.
  if (g_overlayManager == this) g_overlayManager = nullptr, setCurrent(nullptr);
}

OverlayPageManager& OverlayPageManager::get() {
  if (g_overlayManager != nullptr) return *g_overlayManager;
  // Built on the first call that finds no manager, then reused. Its overlay table stays null
  // unless createOverlays is called on it, so the named operations fall through their null checks.
  static OverlayPageManager idle{Idle{}};
  return idle;
}

void OverlayPageManager::createOverlays() {
  if (m_created) return;  // built once for the manager's life
  // Set before anything is built, so a nested call from an overlay's constructor or init returns
  // at once instead of building a second set.
  m_created = true;
  uint32_t built = 0;
  // The value, not the loop position, selects maker, slot and name. The sixth round, for example,
  // has index 10 and fills m_overlays[10] with op_results_goals; the seventh goes back to index 5.
  for (int32_t index : kConstructionOrder) {
    m_overlays[index] = kMakers[index](this, m_owner, m_allocator, &kPageNames[index]);
    if (m_overlays[index] != nullptr) {
      ++built;
    } else {
      // A failed allocation is logged and the loop goes on; the null slot is then skipped by every
      // loop and lookup below.
      KtLog::outputArgs("GAME", "OverlayPageManager: no memory for %s\n", kPageNames[index].text);
    }
  }
  // A separate pass after all slots are filled, so an init that asks for another overlay finds it
  // whatever its index.
  for (OverlayPage* overlay : m_overlays)
    if (overlay != nullptr) overlay->init();
  KtLog::outputArgs("GAME", "OverlayPageManager: %u of %d overlays built\n", built, kPages);
  MessageSystem* bus = MessageSystem::get();
  // Without a message bus the overlays stay built and can be driven through direct calls; only the
  // two message subscriptions are left out.
  if (bus == nullptr) return;
  // Subscribing comes last, so no request can arrive before the overlays are initialised. A
  // nonzero result is only logged and undoes nothing.
  if (bus->subscribe(UiFadeRequest::kMessage, &m_fadeDelegate) != 0)
    KtLog::outputArgs("GAME", "OverlayPageManager: cannot subscribe to %s\n", UiFadeRequest::kMessage);
  if (bus->subscribe(UiPopupRequest::kMessage, &m_popupDelegate) != 0)
    KtLog::outputArgs("GAME", "OverlayPageManager: cannot subscribe to %s\n", UiPopupRequest::kMessage);
}

void OverlayPageManager::destroyOverlays() {
  // The handlers are detached before any overlay goes, so no fade or pop-up request reaches one
  // that is being shut down or freed.
  if (MessageSystem* bus = MessageSystem::get()) {
    // A zero hash skips the call; otherwise the hash is the key that goes to the bus together with
    // the delegate.
    if (m_popupDelegate.hash != 0) bus->unsubscribe(m_popupDelegate.hash, &m_popupDelegate);
    if (m_fadeDelegate.hash != 0) bus->unsubscribe(m_fadeDelegate.hash, &m_fadeDelegate);
  }
  // All overlays shut down before the first one is freed, so during this pass they can still reach
  // each other through the manager.
  for (OverlayPage* overlay : m_overlays)
    if (overlay != nullptr) overlay->shutdown();
  // The loop variable is a reference to the slot, so setting it to null clears the table entry
  // itself. getOverlay then answers null rather than a freed overlay.
  for (OverlayPage*& overlay : m_overlays) {
    ktPoolDelete(m_allocator, overlay);
    overlay = nullptr;
  }
  // The screens are only forgotten here, not freed.
  for (UiScreen*& screen : m_screens) screen = nullptr;
  // With the flag down, a later createOverlays builds the whole set again.
  m_created = false;
}

void OverlayPageManager::onUiInit() {
  for (OverlayPage* overlay : m_overlays)
    if (overlay != nullptr) overlay->onUiInit();
}

void OverlayPageManager::onUiShutdown() {
  for (OverlayPage* overlay : m_overlays)
    if (overlay != nullptr) overlay->onUiShutdown();
}

void OverlayPageManager::loadTweakables() {
  for (OverlayPage* overlay : m_overlays)
    if (overlay != nullptr) overlay->loadTweakables();
}

void OverlayPageManager::setControlsDrawEnabled(bool enabled) {
  for (OverlayPage* overlay : m_overlays)
    if (overlay != nullptr) overlay->setControlsDrawEnabled(enabled);
}

void OverlayPageManager::update(float dt) {
  // Counted before any overlay runs, so everything asked until the next update shares one frame
  // number. getPressedHelpButton relies on this to poll the currency plate once.
  ++m_frame;
  // Two full passes instead of one: by the time the first overlay updates, every other one has
  // finished its preUpdate.
  for (OverlayPage* overlay : m_overlays)
    if (overlay != nullptr) overlay->preUpdate();
  for (OverlayPage* overlay : m_overlays)
    if (overlay != nullptr) overlay->update(dt);
}

// The search does not stop at a match, so each overlay with that hash gets the screen and the last
// built one is returned.
OverlayPage* OverlayPageManager::attachScreen(uint32_t pageId, UiScreen* screen) {
  OverlayPage* found = nullptr;
  for (int32_t i = 0; i < kPages; ++i) {
    if (kPageNames[i].hash != pageId) continue;
    // Recorded even when the overlay was not built: getScreen then answers the screen while
    // attachScreen returns null.
    m_screens[i] = screen;
    if (m_overlays[i] != nullptr) m_overlays[i]->setScreen(screen), found = m_overlays[i];
  }
  return found;
}

int32_t OverlayPageManager::bindScreen(uint32_t pageId, const void* screen) {
  // the UI system hands on the screen it was asked about, a UiScreen
  const OverlayPage* overlay = attachScreen(pageId, static_cast<UiScreen*>(const_cast<void*>(screen)));
  // Turns the returned overlay back into its index. A null overlay ends the loop before its first
  // round, which gives -1.
  for (int32_t i = 0; overlay != nullptr && i < kPages; ++i)
    if (m_overlays[i] == overlay) return i;
  return -1;
}

// An index out of range and an overlay that was not built both come back as null, so the name
// table below is read only with a valid index.
void OverlayPageManager::showOverlay(int32_t index) {
  OverlayPage* overlay = getOverlay(index);
  if (overlay == nullptr) return;
  KtLog::outputArgs("GAME", "OverlayPageManager: on %s\n", kPageNames[index].text);
  overlay->transitionOn(-1, 1);
}

// The mirror of showOverlay. It does not look at the page's state; hideHelpButtons is the variant
// that checks it first.
void OverlayPageManager::hideOverlay(int32_t index) {
  OverlayPage* overlay = getOverlay(index);
  if (overlay == nullptr) return;
  KtLog::outputArgs("GAME", "OverlayPageManager: off %s\n", kPageNames[index].text);
  overlay->transitionOff(-1, 1);
}

void OverlayPageManager::showBaseOverlays() {
  showOverlay(kFade);
  showOverlay(kTransitions);
}

// Every state other than idle counts as active, so a page still on its way off does too.
bool OverlayPageManager::isOverlayActive(int32_t index) const {
  const OverlayPage* overlay = getOverlay(index);
  return overlay != nullptr && overlay->getState() != UiPage::kIdle;
}

bool OverlayPageManager::isScreenFadeActive() const {
  const OP_Fade* fade = overlayAs<OP_Fade>(*this, kFade);
  return fade != nullptr && fade->isCovering();
}

float OverlayPageManager::getFadeProgress() const {
  const OP_Fade* fade = overlayAs<OP_Fade>(*this, kFade);
  // Without the overlay the answer equals a finished fade, so a caller waiting for 1.0 is not held
  // up.
  return fade != nullptr ? fade->getProgress() : 1.0f;
}

void OverlayPageManager::onTriggerFade(MessageRecord* record) {
  // The size is checked before the cast, since reading a shorter record as a UiFadeRequest would
  // run past its end. A longer one is accepted, and a null record is logged as 0 bytes.
  if (record == nullptr || record->size < sizeof(UiFadeRequest)) {
    KtLog::outputArgs("GAME", "OverlayPageManager: fade request of %u bytes refused (a fade takes %u)\n",
                      record != nullptr ? record->size : 0u, static_cast<uint32_t>(sizeof(UiFadeRequest)));
    return;
  }
  const UiFadeRequest& request = *static_cast<const UiFadeRequest*>(record);
  OP_Fade* fade = overlayAs<OP_Fade>(*this, kFade);
  if (fade == nullptr) return;
  // A null start colour tells the fade that the request brought none. Otherwise the pointer leads
  // into the sender's record, not to a copy.
  fade->startFade(request.duration, request.targetColour, request.hasStartColour != 0 ? &request.startColour : nullptr,
                  request.hold);
  KtLog::outputArgs("GAME", "OverlayPageManager: fade to %08x over %g s\n", request.targetColour,
                    static_cast<double>(request.duration));
}

void OverlayPageManager::onTriggerPopup(MessageRecord* record) {
  // a recording queue that hooked in takes the requests itself
  if (s_popupUser != nullptr || record == nullptr) return;
  // The same rule as for fades: the record has to be at least as large as the request it is read
  // as. A null record has already been dropped without a log line.
  if (record->size < sizeof(UiPopupRequest)) {
    KtLog::outputArgs("GAME", "OverlayPageManager: pop-up record of %u bytes refused\n", unsigned(record->size));
    return;
  }
  if (OP_Popup* popup = overlayAs<OP_Popup>(*this, kPopup)) popup->queueFromMessage(*static_cast<const UiPopupRequest*>(record));
}

// Goes straight to the overlay's queue, so neither the s_popupUser test nor the size check of
// onTriggerPopup applies here.
void OverlayPageManager::queuePopup(const PopupSlot& request) {
  if (OP_Popup* popup = overlayAs<OP_Popup>(*this, kPopup)) popup->queueRequest(request);
}

bool OverlayPageManager::isPopupQueued(int32_t kind) const {
  const OP_Popup* popup = overlayAs<OP_Popup>(*this, kPopup);
  return popup != nullptr && popup->isKindQueued(kind);
}

void OverlayPageManager::cancelPopupKind(int32_t kind) {
  if (OP_Popup* popup = overlayAs<OP_Popup>(*this, kPopup)) popup->cancelKind(kind);
}

void OverlayPageManager::cancelAllPopups() {
  if (OP_Popup* popup = overlayAs<OP_Popup>(*this, kPopup)) popup->cancelAll();
}

// Looks at the front slot only, whereas isPopupQueued asks the overlay about its queue. The kind
// counts only while the slot is in use.
bool OverlayPageManager::isPopupKindShown(int32_t kind) const {
  const OP_Popup* popup = overlayAs<OP_Popup>(*this, kPopup);
  // the front request counts from when it is queued: it comes on at the overlay's next update
  return popup != nullptr && popup->getFrontSlot().inUse != 0 && popup->getFrontSlot().request.contentKind == kind;
}

void OverlayPageManager::showMainMenuBackground(uint8_t a, uint8_t b) {
  // stored first, so that the activation reads this showing's options
  if (OP_MainMenu_Background* background = overlayAs<OP_MainMenu_Background>(*this, kMainMenuBackground))
    background->setOptions(a, b);
  // Called even when the background is missing; showOverlay makes its own null check.
  showOverlay(kMainMenuBackground);
}

// A missing background answers false, so it never counts as ready.
bool OverlayPageManager::isMainMenuBackgroundReady() const {
  const OP_MainMenu_Background* background = overlayAs<OP_MainMenu_Background>(*this, kMainMenuBackground);
  return background != nullptr && background->isReady();
}

void OverlayPageManager::setMainMenuBackgroundState(int32_t subState) {
  if (OP_MainMenu_Background* background = overlayAs<OP_MainMenu_Background>(*this, kMainMenuBackground))
    background->setSubState(subState);
}

void OverlayPageManager::setGlobeRoadShown(uint8_t shown) {
  if (OP_Globe* globe = overlayAs<OP_Globe>(*this, kGlobe)) globe->setRoadShown(shown);
}

// Only passes the state on: the slot number is not checked here, and without a globe the call is
// dropped.
void OverlayPageManager::setGlobeKartState(int32_t kart, uint8_t shown, uint8_t running, uint8_t variant, float time,
                                           KtColourRgba colour) {
  if (OP_Globe* globe = overlayAs<OP_Globe>(*this, kGlobe)) globe->setKartState(kart, shown, running, variant, time, colour);
}

float OverlayPageManager::getGlobeExtent() const {
  OP_Globe* globe = overlayAs<OP_Globe>(*this, kGlobe);
  return globe != nullptr ? globe->getExtent() : 0.0f;
}

// A const method can hand out a writable matrix because only the manager's table is const here,
// not the overlays it points to. The caller writes straight into the globe, and the same goes for
// the next two.
KtMatrix4* OverlayPageManager::getGlobeMatrix0() const {
  OP_Globe* globe = overlayAs<OP_Globe>(*this, kGlobe);
  return globe != nullptr ? globe->getGlobeMatrix() : nullptr;
}

KtMatrix4* OverlayPageManager::getGlobeMatrix1() const {
  OP_Globe* globe = overlayAs<OP_Globe>(*this, kGlobe);
  return globe != nullptr ? globe->getPositionMatrix() : nullptr;
}

KtMatrix4* OverlayPageManager::getGlobeMatrix2() const {
  OP_Globe* globe = overlayAs<OP_Globe>(*this, kGlobe);
  return globe != nullptr ? globe->getRoadMatrix() : nullptr;
}

int32_t OverlayPageManager::getGlobeNodeTransform(int32_t globeId, KtMatrix4& out, const KtVector4* offset) const {
  OP_Globe* globe = overlayAs<OP_Globe>(*this, kGlobe);
  // The comma expression resets out before returning 0, so the caller gets a defined matrix and
  // not whatever it held before.
  if (globe == nullptr) return out = KtMatrix4(), 0;
  return globe->getPinTransform(globeId, out, offset);
}

// Differs from getGlobeNodeTransform only in the globe method it asks; the result code and the
// fallback are the same.
int32_t OverlayPageManager::getGlobeNodeMatrix(int32_t globeId, KtMatrix4& out, const KtVector4* offset) const {
  OP_Globe* globe = overlayAs<OP_Globe>(*this, kGlobe);
  if (globe == nullptr) return out = KtMatrix4(), 0;
  return globe->getPinMatrix(globeId, out, offset);
}

void OverlayPageManager::hideHelpButtons() {
  const OverlayPage* buttons = getOverlay(kHelpButtons);
  // Buttons that are idle, coming on or already going off are left alone, so repeated calls do not
  // restart the way off.
  if (buttons != nullptr && buttons->getState() == UiPage::kActive) hideOverlay(kHelpButtons);
}

void OverlayPageManager::showHelpButtons(const int32_t* ids, int32_t count) {
  OP_HelpButtons* buttons = overlayAs<OP_HelpButtons>(*this, kHelpButtons);
  if (buttons == nullptr) return;
  // Buttons still going off are put back to idle first, so the show below starts from a resting
  // page and not from the middle of its way off.
  if (buttons->getState() == UiPage::kOff) buttons->setState(UiPage::kIdle);
  // The ids are set before the page is shown, so its activation already finds this call's buttons.
  buttons->setButtons(ids, count);
  showOverlay(kHelpButtons);
}

// The help buttons take precedence: when one is pressed, its id is returned and this call does not
// poll the currency plate.
int32_t OverlayPageManager::getPressedHelpButton() const {
  const OP_HelpButtons* buttons = overlayAs<OP_HelpButtons>(*this, kHelpButtons);
  const int32_t pressed = buttons != nullptr ? buttons->getPressedButton() : -1;
  if (pressed != -1) return pressed;
  OP_Currency* currency = overlayAs<OP_Currency>(*this, kCurrency);
  if (currency == nullptr) return -1;
  // the plate handles its own presses (shop, pop-ups) once a frame, however many pages ask
  if (m_currencyPollFrame != m_frame) m_currencyPollFrame = m_frame, m_currencyPress = currency->pollPressedElement();
  return m_currencyPress;
}

void OverlayPageManager::clearHelpButtonsPressed() {
  if (OP_HelpButtons* buttons = overlayAs<OP_HelpButtons>(*this, kHelpButtons)) buttons->clearPressed();
}

void OverlayPageManager::setHelpButtonsEnabled(bool enabled) {
  if (OP_HelpButtons* buttons = overlayAs<OP_HelpButtons>(*this, kHelpButtons)) buttons->setAllButtonsEnabled(enabled);
}

void OverlayPageManager::setHelpButtonEnabled(int32_t id, bool enabled) {
  if (OP_HelpButtons* buttons = overlayAs<OP_HelpButtons>(*this, kHelpButtons)) buttons->setButtonEnabled(id, enabled);
}

// Null can mean that the overlay is missing or that it has no position to give, so test the result
// before reading it.
const KtVector4* OverlayPageManager::getHelpButtonScreenPosition(int32_t id, int32_t node) const {
  const OP_HelpButtons* buttons = overlayAs<OP_HelpButtons>(*this, kHelpButtons);
  return buttons != nullptr ? buttons->getButtonScreenPosition(id, node) : nullptr;
}

void OverlayPageManager::showImageTutorial(int32_t image) {
  OP_ImageTutorial* tutorial = overlayAs<OP_ImageTutorial>(*this, kImageTutorial);
  if (tutorial == nullptr) return;
  // The stage is chosen before the page comes on, so the activation sees the requested one.
  tutorial->setStage(image);
  showOverlay(kImageTutorial);
}

// A missing overlay answers -1, the same value as a stage that is not finished yet.
int32_t OverlayPageManager::pollImageTutorial() {
  OP_ImageTutorial* tutorial = overlayAs<OP_ImageTutorial>(*this, kImageTutorial);
  return tutorial != nullptr ? tutorial->pollResult() : -1;
}

bool OverlayPageManager::isImageTutorialShown() const {
  const OP_ImageTutorial* tutorial = overlayAs<OP_ImageTutorial>(*this, kImageTutorial);
  return tutorial != nullptr && tutorial->isShown();
}

void OverlayPageManager::getGlobeLocationPosition(uint32_t pinKey, KtMatrix4& out) const {
  OP_Globe* globe = overlayAs<OP_Globe>(*this, kGlobe);
  KtMatrix4 found;
  // The result goes into a local first, so whatever a failed lookup writes there never reaches
  // out.
  if (globe != nullptr && globe->getPinMatrix(static_cast<int32_t>(pinKey), found, nullptr) != 0) out = found;
}

void OverlayPageManager::showBackingFade(int32_t layer) {
  // Shown first and layered second, the reverse of showHelpHint; the layer given here is therefore
  // the last one written in this call.
  showOverlay(kBackingFade);
  if (OP_BackingFade* backing = overlayAs<OP_BackingFade>(*this, kBackingFade)) backing->setLayer(layer);
}

void OverlayPageManager::showTitle(const char* textKey) {
  OP_Title* title = overlayAs<OP_Title>(*this, kTitle);
  if (title == nullptr) return;
  // A title that is already on, or coming on, is not started again and only changes its text. The
  // page is driven directly, so unlike showOverlay this leaves no log line.
  if (title->getState() == UiPage::kIdle || title->getState() == UiPage::kOff) title->transitionOn(-1, 1);
  title->setTitle(textKey);
}

void OverlayPageManager::showHelpHint(const char* textKey, const KtVector4* anchorA, const KtVector4* anchorB,
                                      uint8_t screenSpace, int32_t style, uint8_t keep, int32_t number, int32_t centreMode,
                                      int32_t flagIndex, uint8_t layer) {
  OP_Help* help = overlayAs<OP_Help>(*this, kHelp);
  if (help == nullptr) return;
  // All the content is set before transitionOn, so a hint that comes on starts with this call's
  // text and anchors and not with those of the one before.
  help->setLayer(layer);
  help->setKeepFlag(keep);
  help->setHintText(textKey, number);
  help->setAnchors(anchorA, anchorB, screenSpace, style);
  help->setCentreDecoration(centreMode, flagIndex);
  help->transitionOn(-1, 1);
}

void OverlayPageManager::showScreenWipe(bool fadeBack) {
  OP_ScreenWipe* wipe = overlayAs<OP_ScreenWipe>(*this, kScreenWipe);
  if (wipe == nullptr) return;
  // the wipe's whoosh (cue 299) only for a wipe that covers a page change
  if (UiAudioCues* cues = UiAudioCues::get(); cues != nullptr && !fadeBack) cues->playCue299();
  // The flag is set on every call, so a wipe never runs with the previous call's choice.
  wipe->setFadeBack(fadeBack);
  wipe->transitionOn(-1, 1);
}

bool OverlayPageManager::isScreenWipeCovered() const {
  const OP_ScreenWipe* wipe = overlayAs<OP_ScreenWipe>(*this, kScreenWipe);
  // A missing or idle wipe counts as covered, so a page change waiting for the cover goes ahead
  // when no wipe is running.
  return wipe == nullptr || wipe->getState() == UiPage::kIdle || wipe->isCovered();
}

// Without op_transitions the start does nothing, the running test answers false and the node is
// null, so a caller waiting for the end goes on at once. The outro trio below behaves the same
// way.
void OverlayPageManager::startRootIntro(int32_t kind) {
  if (OP_Transitions* transitions = overlayAs<OP_Transitions>(*this, kTransitions)) transitions->startIntro(kind);
}

bool OverlayPageManager::isRootIntroRunning() const {
  const OP_Transitions* transitions = overlayAs<OP_Transitions>(*this, kTransitions);
  return transitions != nullptr && transitions->isIntroRunning();
}

const KtMatrix4* OverlayPageManager::getRootIntroNode() const {
  const OP_Transitions* transitions = overlayAs<OP_Transitions>(*this, kTransitions);
  return transitions != nullptr ? transitions->getIntroNode() : nullptr;
}

void OverlayPageManager::startRootOutro(int32_t kind) {
  if (OP_Transitions* transitions = overlayAs<OP_Transitions>(*this, kTransitions)) transitions->startOutro(kind);
}

bool OverlayPageManager::isRootOutroRunning() const {
  const OP_Transitions* transitions = overlayAs<OP_Transitions>(*this, kTransitions);
  return transitions != nullptr && transitions->isOutroRunning();
}

const KtMatrix4* OverlayPageManager::getRootOutroNode() const {
  const OP_Transitions* transitions = overlayAs<OP_Transitions>(*this, kTransitions);
  return transitions != nullptr ? transitions->getOutroNode() : nullptr;
}

void OverlayPageManager::showSelectedPerkCard(uint8_t drawLayerBase) {
  // The casts here are checked, unlike those in overlayAs; a null overlay or one of another class
  // gives null.
  auto* card = dynamic_cast<OP_PerkInfo*>(getOverlay(kPerkInfo));
  const auto* popup = dynamic_cast<const OP_Popup*>(getOverlay(kPopup));
  // Both overlays are needed, as the pop-up supplies the perk and the card displays it. The card
  // is given the address of the pop-up's own front slot, not a copy.
  if (card != nullptr && popup != nullptr) card->showPerk(uint32_t(popup->getSelectedPerk()), &popup->getFrontSlot(), drawLayerBase);
}
