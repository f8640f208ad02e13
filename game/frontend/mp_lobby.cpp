// The multiplayer lobby page and its player slot control.
#include "frontend/mp_lobby.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "network/network_lobby.h"
#include "overlays/overlay_page_manager.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_button_default.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_system.h"
#include "ui/kt_ui_system.h"
#include "world/ui/kt_ui_component_type.h"
#include "world/ui/kt_ui_module.h"

#include <algorithm>
#include <cmath>

// Runs the page where players gather before a multiplayer race, shown both as slot controls and as
// karts on a spinning globe that the overlay manager owns. preUpdate turns the held ready button
// into a readiness from 0 to 1 and hands it to the network lobby; update reads the members back
// from that lobby, steps the fades and slot records, and pushes them to the controls and the
// globe. Both activate and deactivate reset the slot records, so kart state does not carry over
// between visits. Leaving goes through updateLeaving, which waits for a screen wipe or slides the
// globe away before it completes the transition.
MENU_PAGE_DEFINE_TYPE(MP_Lobby);

namespace {
// The order has to match the page's child indices, because setChildTable pairs names and controls
// by position. The four player entries must stay adjacent, as the code reaches them as
// kFirstPlayer + i.
const UiPageName kLobbyChildren[MP_Lobby::kChildren] = {
    uiPageName("waiting_text"),  uiPageName("ready_button"), uiPageName("globe_offscreen_pos"),
    uiPageName("player1_info"),  uiPageName("player2_info"), uiPageName("player3_info"),
    uiPageName("player4_info")};
// A name's position here is the index under which registerChild stores the control.
const UiPageName kLobbyPlayerChildren[UiControlLobbyPlayer::kChildren] = {
    uiPageName("icon_background"), uiPageName("icon"), uiPageName("icon_glow")};

constexpr int32_t kLoadingPage = 3;
constexpr int32_t kMainMenuPage = 7;
constexpr int32_t kBackHelpButton = 1;
constexpr int32_t kDriverImageCategory = 3;
constexpr int32_t kEmptySeatMarker = 4;

// The pulse speed every slot reads; the page finds it with its other values.
const GameValueEntry* g_lobbyPulseSpeed = nullptr;

KtColourRgba lobbyColour(int32_t slot) {
  uint32_t word = 0;
  UiCommon::getPlayerColour(word, slot);
  // The lowest byte becomes the first component: 0x44332211 gives 0x11, 0x22, 0x33, 0x44.
  return KtColourRgba{uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
}

// The "UiTexture" of the livery the driver row names; null when the row, livery or text is missing.
const char* lobbyDriverImage(uint32_t driverRow) {
  const Database* database = Database::instance();
  const DatabaseTypeTable* table = database != nullptr ? database->findTable(&DriverInfoDatabaseEntry::s_typeInfo) : nullptr;
  // The row number comes from a peer's info, so it is checked against the table before it is used
  // as an index.
  if (table == nullptr || driverRow >= table->entries.count()) return nullptr;
  const auto* driver = static_cast<const DriverInfoDatabaseEntry*>(table->entries[driverRow]);
  UiImageRef image;
  UiCommon::getDriverPortraitImage(driver, image);
  return image.image;
}

// Rotation about the vertical axis, no translation.
KtMatrix4 lobbySpin(float radians) {
  // Only the four X and Z terms are written; the others stay as the KtMatrix4 constructor leaves
  // them. At a quarter turn c is 0 and s is 1, so column 0 gets z = -1 and column 2 gets x = 1.
  KtMatrix4 out;
  const float c = std::cos(radians), s = std::sin(radians);
  out.col[0].x = c, out.col[0].z = -s;
  out.col[2].x = s, out.col[2].z = c;
  return out;
}

// Takes null so that callers need no check for controls that were not found.
void lobbyShow(UiControl* control, bool shown) {
  if (control != nullptr) control->setShown(shown ? 1 : 0);
}
} // namespace

// ----- the player slot -----

KtErrorCode UiControlLobbyPlayer::registerPool(UiPage& page, uint32_t capacity) {
  // Returns 0 when there is no UI system or node factory yet, so a zero result does not prove that
  // the type was registered.
  KtUIModule* module = page.getUiModule();
  KtUISystem* ui = module != nullptr ? module->getUISystem() : nullptr;
  if (ui == nullptr || ui->getNodeFactories() == nullptr) return 0;
  return module->registerComponentType<UiControlLobbyPlayer>(capacity);
}

// The name hash picks the index, and names not in the table are ignored. A null child clears its
// entry.
void UiControlLobbyPlayer::registerChild(uint32_t nameHash, UiControl* child) {
  for (int32_t i = 0; i < kChildren; ++i) {
    if (kLobbyPlayerChildren[i].hash != nameHash) continue;
    m_children[i] = child;
    if (child != nullptr) child->setOwnerPage(getOwnerPage());
  }
}

// Hiding takes the glow along, but showing leaves it alone, because stepGlow decides each frame
// whether it is visible. The icon is switched on here, so a caller that wants it hidden must do
// that afterwards.
void UiControlLobbyPlayer::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  lobbyShow(m_children[kBackground], shown != 0);
  lobbyShow(m_children[kIcon], shown != 0);
  if (shown == 0) lobbyShow(m_children[kGlow], false);
}

void UiControlLobbyPlayer::setGlowActive(bool on) {
  // The page calls this every frame, so the angle restarts only on a change; resetting it each
  // time would hold the pulse at its start. Angle 0 means full alpha.
  if ((on ? 1 : 0) != m_glowActive) m_pulseAngle = 0.0f;
  m_glowActive = on ? 1 : 0;
}

// Background and glow get the same time so that their looks match.
void UiControlLobbyPlayer::setFrame(float seconds) {
  if (m_children[kBackground] != nullptr) m_children[kBackground]->setAnimationFrame(seconds);
  if (m_children[kGlow] != nullptr) m_children[kGlow]->setAnimationFrame(seconds);
}

void UiControlLobbyPlayer::setIcon(bool shown, const char* overrideName, const char* silhouette, const char* folder,
                                   const char* image) {
  UiControl* icon = m_children[kIcon];
  if (icon == nullptr) return;
  icon->setShown(shown ? 1 : 0);
  icon->setOverrideName(overrideName);
  icon->setTextureParams(silhouette, folder, image);
}

void UiControlLobbyPlayer::setPicture(bool shown, const char* overrideName, const char* silhouette, const char* pictureName) {
  // The name is kept in the control and the texture call gets the kept text, not the caller's
  // pointer. It is stored before the icon check, so it is recorded even without an icon control.
  m_picture = pictureName != nullptr ? pictureName : "";
  UiControl* icon = m_children[kIcon];
  if (icon == nullptr) return;
  icon->setShown(shown ? 1 : 0);
  icon->setOverrideName(overrideName);
  icon->setTexture(silhouette, m_picture.c_str(), 128, 128);
}

void UiControlLobbyPlayer::stepGlow(float dt) {
  UiControl* glow = m_children[kGlow];
  if (glow == nullptr) return;
  glow->setShown(m_glowActive);
  if (m_glowActive == 0) return;
  // The speed is in radians per second. The absolute cosine repeats every pi radians, so at speed
  // 3.14 the glow goes from full to nothing and back about once a second.
  m_pulseAngle += dt * GameValueFloat::readEntryNumber(g_lobbyPulseSpeed);
  glow->setAlpha(std::fabs(std::cos(m_pulseAngle)));
}

void UiControlLobbyPlayer::update(const KtUIFrameRecord& frame) {
  UiControl::update(frame);
  stepGlow(frame.frameTime);
}

// ----- the page -----

MP_Lobby::MP_Lobby(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name)
    : MenuPage(manager, uiRoot, allocator, name) {
  setTransition(0, 0);
  setChildTable(kChildren, m_controls, kLobbyChildren);
}

void MP_Lobby::init() {
  MenuPage::init();
  // A repeated init keeps the existing button. Allocation can fail, so the uses below check for
  // null; the page then still runs, but only UI automation can raise the readiness.
  if (m_readyButton == nullptr)
    m_readyButton = ktPoolNew<UiButtonDefault>(getAllocator(), this, uint8_t(0), 5, "lng_fe_hold_ready", true, false, false);
  if (m_readyButton == nullptr) KtLog::outputArgs("GAME", "mp_fe_lobby: no memory for the ready button\n");
}

void MP_Lobby::shutdown() {
  // The button goes back to the page's allocator before the base class shuts down, and the cleared
  // pointer lets a later init create a new one.
  if (m_readyButton != nullptr) ktPoolDelete(getAllocator(), m_readyButton);
  m_readyButton = nullptr;
  MenuPage::shutdown();
}

void MP_Lobby::loadTweakables() {
  // The entries are kept as pointers and read at each use instead of being copied here.
  m_startFrame = GameValueDatabase::findValue("ui.mp_lobby.start_frame");
  m_endFrame = GameValueDatabase::findValue("ui.mp_lobby.end_frame");
  m_animSpeed = GameValueDatabase::findValue("ui.mp_lobby.anim_speed");
  m_transitionTime = GameValueDatabase::findValue("ui.mp_lobby.screenTransitionTime");
  g_lobbyPulseSpeed = GameValueDatabase::findValue("ui.mp_lobby.player_pulse_speed");
}

void MP_Lobby::onUiInit() {
  MenuPage::onUiInit();
  if (const KtErrorCode code = UiControlLobbyPlayer::registerPool(*this, 0); code != 0)
    KtLog::outputArgs("GAME", "mp_fe_lobby: control class CLBP not registered (%d)\n", static_cast<int>(code));
}

// The tweakables count frames at 60 per second while the slot records hold seconds: frame 90
// becomes 1.5.
float MP_Lobby::startFrame() const { return GameValueFloat::readEntryNumber(m_startFrame) / 60.0f; }
float MP_Lobby::endFrame() const { return GameValueFloat::readEntryNumber(m_endFrame) / 60.0f; }

void MP_Lobby::resetSlots() {
  OverlayPageManager& overlays = OverlayPageManager::get();
  for (int32_t i = 0; i < kSlots; ++i) {
    // Clears the record and parks the kart at the start of its loop, then tells the globe at once
    // so that it does not keep showing the old state.
    m_slots[i] = LobbySlotRecord();
    m_slots[i].frame = startFrame();
    overlays.setGlobeKartState(i, 0, 0, 0, m_slots[i].frame, lobbyColour(i));
  }
}

// Moves globe and shadow by the same offset. The spin lives in a separate matrix that update
// writes, so sliding and turning do not overwrite each other.
void MP_Lobby::placeGlobe(const KtMatrix4& offset) {
  const OverlayPageManager& overlays = OverlayPageManager::get();
  if (KtMatrix4* position = overlays.getGlobeMatrix1()) *position = offset;
  if (KtMatrix4* shadow = overlays.getGlobeMatrix2()) *shadow = offset;
}

void MP_Lobby::activate(int32_t previousPage, int32_t forward) {
  MenuPage::activate(previousPage, forward);
  OverlayPageManager& overlays = OverlayPageManager::get();
  if (previousPage == kLoadingPage) {
    // back from a race: the front end's look returns
    if (UiSystem* ui = UiSystem::instance()) ui->fireUiEvent("OnEnterFrontend", 0);
    overlays.showFeBackground();
  }
  // A searching fade of 1 means the waiting text is fully visible and the player slots, drawn at
  // one minus the fade, are invisible.
  m_globeTime = 0.0f, m_readiness = 0.0f, m_readyHeld = 0, m_searchingFade = 1.0f;
  // An earlier exit may have left the globe at its off-screen offset, so it is centred before it
  // is shown.
  placeGlobe(KtMatrix4::kIdentity);
  overlays.showGlobe();
  overlays.setGlobeRoadShown(1);
  resetSlots();
  if (m_controls[kWaitingText] != nullptr) m_controls[kWaitingText]->setText("lng_fe_searching", true);
  auto* readyControl = dynamic_cast<UiControlButton*>(m_controls[kReadyButton]);
  if (readyControl != nullptr && m_readyButton != nullptr) m_readyButton->setControl(readyControl), m_readyButton->setShown(true);
  overlays.hideOverlay(OverlayPageManager::kCurrency);
  overlays.showTitle("lng_fe_lobby_title");
  overlays.showHelpButtons(&kBackHelpButton, 1);
}

void MP_Lobby::transitionOff(int32_t nextPage, uint8_t forward) {
  MenuPage::transitionOff(nextPage, forward);
  // This exit uses the wipe instead of the globe slide; updateLeaving then waits until the wipe
  // covers the screen.
  if (nextPage == kMainMenuPage) OverlayPageManager::get().showScreenWipe(false);
}

void MP_Lobby::deactivate(int32_t nextPage, uint8_t forward) {
  OverlayPageManager& overlays = OverlayPageManager::get();
  overlays.hideTitle();
  if (m_readyButton != nullptr) m_readyButton->setShown(false);
  resetSlots();
  overlays.setGlobeRoadShown(0);
  overlays.hideGlobe();
  MenuPage::deactivate(nextPage, forward);
}

void MP_Lobby::preUpdate() {
  MenuPage::preUpdate();
  // Readiness is changed and sent only while the page is active, not during its transitions.
  if (getState() != kActive) return;
  if (OverlayPageManager::get().getPressedHelpButton() == kBackHelpButton) {
    if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestMultiplayerExitWarning();
    return;
  }
  NetworkLobby* lobby = NetworkLobby::get();
  const uint32_t members = lobby != nullptr ? lobby->getEntryCount() : 0;
  // updateHeld reports -1 while the button is not held. Automation counts as holding it, but only
  // once there is a second member.
  const bool held = (m_readyButton != nullptr && m_readyButton->updateHeld() != -1) || (UiAutomation::isRunning() && members > 1);
  const GameClock* clock = GameClock::current();
  // Without a game clock the step of the last update stands in.
  const float dt = clock != nullptr ? clock->dt : m_lastDt;
  m_readyHeld = held ? 1 : 0;
  // Filling takes one second of holding and draining runs at the same rate, so letting go at 0.6
  // needs 0.6 seconds to reach 0. The clamps keep the value in 0 to 1: 0.95 plus a step of 0.1
  // gives 1.
  m_readiness = held ? std::min(m_readiness + dt, 1.0f) : std::max(m_readiness - dt, 0.0f);
  // every frame: the session decides what to send and when
  if (lobby != nullptr) lobby->setLocalReadiness(m_readiness);
}

void MP_Lobby::updateLeaving(float dt) {
  if (getNextPage() == kMainMenuPage) {
    if (OverlayPageManager::get().isScreenWipeCovered()) onTransitionOffComplete();
    return;
  }
  addStateTime(dt);
  const float length = GameValueFloat::readEntryNumber(m_transitionTime);
  const UiControl* target = m_controls[kGlobeOffscreen];
  const KtMatrix4* node = target != nullptr ? const_cast<UiControl*>(target)->getNodeWorldMatrix(0) : nullptr;
  // Without the target control or its node the offset is the identity: the globe stays in place,
  // while the slots still fade for the full time.
  const KtMatrix4 offscreen = node != nullptr ? *node : KtMatrix4::kIdentity;
  // A length of zero fails this test at once, so the division below never sees it. With a length
  // of 0.5 and a time of 0.125, t is 0.25 and the slots get alpha 0.75.
  if (getStateTime() < length) {
    const float t = std::clamp(getStateTime() / length, 0.0f, 1.0f);
    KtMatrix4 slide;
    UiCommon::lerpMatrix(slide, KtMatrix4::kIdentity, offscreen, t);
    placeGlobe(slide);
    // the slots fade out as the globe slides away
    for (int32_t i = 0; i < kSlots; ++i)
      if (m_controls[kFirstPlayer + i] != nullptr) m_controls[kFirstPlayer + i]->setAlpha(1.0f - t);
    return;
  }
  // The last step seldom lands exactly on t = 1, so the end values are set outright before the
  // transition completes.
  placeGlobe(offscreen);
  for (int32_t i = 0; i < kSlots; ++i)
    if (m_controls[kFirstPlayer + i] != nullptr) m_controls[kFirstPlayer + i]->setAlpha(0.0f);
  onTransitionOffComplete();
}

void MP_Lobby::update(float dt) {
  MenuPage::update(dt);
  m_lastDt = dt;
  if (getState() == kOn) setState(kActive);
  else if (getState() == kOff) updateLeaving(dt);
  // The state is read again because updateLeaving may have just finished the transition; an idle
  // page must not go on writing to the globe and controls.
  if (getState() == kIdle) return;

  m_globeTime += dt;
  // The elapsed seconds serve as radians, so a full turn takes about 6.28 seconds.
  if (KtMatrix4* globe = OverlayPageManager::get().getGlobeMatrix0()) *globe = lobbySpin(m_globeTime);
  const NetworkLobby* lobby = NetworkLobby::get();
  const uint32_t members = lobby != nullptr ? lobby->getEntryCount() : 0;
  // Runs at 2 per second, so a full fade takes half a second. The waiting text uses the value and
  // the slots its complement, which cross-fades them, and it runs back when the lobby drops below
  // two members.
  m_searchingFade = members >= 2 ? std::max(m_searchingFade - 2.0f * dt, 0.0f) : std::min(m_searchingFade + 2.0f * dt, 1.0f);
  if (UiControl* waiting = m_controls[kWaitingText]) {
    waiting->setShown(m_searchingFade > 0.0f ? 1 : 0);
    if (m_searchingFade > 0.0f) waiting->setAlpha(m_searchingFade);
  }
  if (m_readyButton != nullptr) {
    m_readyButton->setText("lng_fe_hold_ready", true);
    if (m_readyButton->isEnabled() != (members >= 2)) m_readyButton->setEnabled(members >= 2);
  }
  updateMembers(lobby, members, dt);
}

void MP_Lobby::updateMembers(const NetworkLobby* lobby, uint32_t members, float dt) {
  // Presence is rebuilt from the lobby on each call, so a player who left loses the kart. Records
  // belong to positions in the member list, not to players: when an earlier member goes, the later
  // ones move up to other records.
  for (LobbySlotRecord& slot : m_slots) slot.present = 0;
  // A missing flow manager counts as Wi-Fi.
  const bool wifi = UiFlowManager::instance() == nullptr || UiFlowManager::instance()->connection != 0;
  // a Bluetooth lobby seats its two players in the middle slots
  const int32_t first = wifi ? kFirstPlayer : kFirstPlayer + 1;
  // Over Bluetooth, member 0 uses player2_info and member 1 player3_info.
  const int32_t seats = wifi ? kSlots : 2;
  const bool shown = members >= 2;
  const float loop = endFrame() - startFrame();
  int32_t k = 0;
  for (NetworkLobbyIterator it = NetworkLobbyIterator::begin(lobby); !it.atEnd() && k < kSlots; it.next(), ++k) {
    const NetworkLobbyEntry& member = it.current();
    LobbySlotRecord& slot = m_slots[k];
    slot.present = 1;
    // An unchanged readiness keeps the last direction: going from 0.4 to 0.6 sets rising, another
    // 0.6 leaves it set, and 0.5 clears it.
    if (member.readiness != slot.lastReadiness) slot.rising = member.readiness > slot.lastReadiness ? 1 : 0;
    slot.lastReadiness = member.readiness;
    slot.local = member.peer.isLocal ? 1 : 0;
    // Readiness scales the speed: at 0 the kart stands still, at 0.5 it moves at half speed.
    slot.frame += GameValueFloat::readEntryNumber(m_animSpeed) * dt * member.readiness;
    // Subtracting the loop length keeps the overshoot, so the motion does not jump: with a loop
    // from 1.0 to 3.0, 3.1 becomes 1.1. One subtraction is enough while a step is shorter than the
    // loop.
    if (slot.frame >= endFrame()) slot.frame -= loop;
    const int32_t index = first + k;
    // With the Bluetooth shift the fourth member would land past the last slot, so it gets no
    // control, though its record is still updated.
    if (index < kFirstPlayer + kSlots)
      showMember(dynamic_cast<UiControlLobbyPlayer*>(m_controls[index]), member, shown);
  }
  // Comes after the member loop so that the outer slots end up hidden even if a third member was
  // just written to the last one.
  if (!wifi) lobbyShow(m_controls[kFirstPlayer], false), lobbyShow(m_controls[kFirstPlayer + 3], false);
  // Fills the seats behind the last member: with three members on Wi-Fi only player4_info is left.
  for (int32_t seat = k; seat < seats; ++seat)
    showEmptySeat(dynamic_cast<UiControlLobbyPlayer*>(m_controls[first + seat]), shown);
  OverlayPageManager& overlays = OverlayPageManager::get();
  for (int32_t i = 0; i < kSlots; ++i) {
    const LobbySlotRecord& slot = m_slots[i];
    // Karts go by list position without the Bluetooth shift. Below two members the globe gets
    // cleared karts, while the records keep their frames for when someone joins.
    if (shown) overlays.setGlobeKartState(i, slot.present, slot.rising, slot.local, slot.frame, lobbyColour(i));
    else overlays.setGlobeKartState(i, 0, 0, 0, 0.0f, lobbyColour(i));
  }
}

void MP_Lobby::showMember(UiControlLobbyPlayer* slot, const NetworkLobbyEntry& member, bool shown) {
  if (slot == nullptr) return;
  slot->setShown(shown ? 1 : 0);
  // While the page is leaving, updateLeaving owns the alpha; writing it here would undo its fade.
  if (getState() != kOff) slot->setAlpha(1.0f - m_searchingFade);
  slot->setGlowActive(member.peer.isLocal);
  slot->setFrame(UiCommon::getStateFrameTime(static_cast<int32_t>(member.peer.index)));
  const char* silhouette = UiCommon::getSilhouetteName(kDriverImageCategory);
  // A peer's own picture takes precedence over the portrait of the chosen driver.
  if (member.peer.info.pictureUrl[0] != 0) {
    slot->setPicture(true, "DefaultDummy", silhouette, member.peer.info.pictureUrl);
    return;
  }
  slot->setIcon(true, "DefaultDummy", silhouette, UiCommon::getImageFolder(kDriverImageCategory),
                lobbyDriverImage(member.peer.info.driver));
}

void MP_Lobby::showEmptySeat(UiControlLobbyPlayer* slot, bool shown) {
  if (slot == nullptr) return;
  slot->setShown(shown ? 1 : 0);
  if (getState() != kOff) slot->setAlpha(1.0f - m_searchingFade);
  slot->setGlowActive(false);
  slot->setFrame(UiCommon::getStateFrameTime(kEmptySeatMarker));
  // Has to follow setShown, which switches the icon on together with the background.
  slot->setIcon(false, nullptr, nullptr, nullptr, nullptr);
}
