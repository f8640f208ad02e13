// op_currency: the stars, gems and energy plate.
#include "overlays/op_currency.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "framework/analytics/analytics_save_data.h"
#include "framework/analytics_events.h"
#include "framework/game_services.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "overlays/overlay_helpers.h"
#include "progression/tables/player_level_table.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/common/ui_player_levels.h"
#include "ui/controls/ui_control_children.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/framework/ui_requests.h"
#include "ui/kt_ui_resolution.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_results_sequencer.h"
#include "ui/system/ui_system.h"
#include "ui/system/ui_tutorial_flags.h"

#include <cmath>
#include <cstdio>

// Shows the star and gem balances, the energy dots, the VIP mark and the level panel, and turns
// taps on them into shop or pop-up requests. Three button objects hold the looks of the bars and
// pass them to element controls, which are attached in activate and released in deactivate. Each
// update steps the page's own intro or exit first, then a flying reward text, the pulses and the
// counters. A transition message starts the flight, and its amount is held back from the counter
// until the text lands.
OVERLAY_DEFINE_TYPE(OP_Currency);
KT_DEFINE_TYPE(UiButtonCurrencyElement, "UiButtonCurrencyElement", &UiButton::s_typeInfo);

namespace {
// The position of a name here is the slot registerChild fills in m_children, so the order must
// match the child indices such as kHitbox and kDotRoot.
const char* const kElementChildren[UiControlCurrencyElement::kChildren] = {
    "hitbox", "background", "background_gold", "count", "count_anim", "icon", "icon_anim", "plus_icon", "flash_anim",
    "flash_gem", "flash_stars", "dot_root"};

// The page's controls are bound by this order and read through indices such as kRootAnim, so a new
// name needs its index at the same place.
const UiPageName kCurrencyChildren[OP_Currency::kControls] = {
    uiPageName("root_anim"),         uiPageName("stars_bar"),        uiPageName("gems_bar"),
    uiPageName("energy_bar"),        uiPageName("vip_root"),         uiPageName("vip_off"),
    uiPageName("vip_on"),            uiPageName("player_root"),      uiPageName("player_matrix"),
    uiPageName("player_level"),      uiPageName("player_level_dlc"), uiPageName("player_cc"),
    uiPageName("player_panel"),      uiPageName("player_background"), uiPageName("player_background_dlc"),
    uiPageName("player_button"),     uiPageName("star_text_root"),   uiPageName("star_text_anim"),
    uiPageName("star_text"),         uiPageName("gems_text_root"),   uiPageName("gems_text_anim"),
    uiPageName("gems_text")};

using overlay_helpers::kSixth;
using overlay_helpers::kThird;
constexpr uint32_t kStarsResource = 3, kGemsResource = 4;


PlayerProfile* profile() { return UiCommon::getLeadProfile(); }
uint32_t balance(uint32_t resource) {
  const PlayerProfile* p = profile();
  // Without a lead profile the balance reads as 0, and the counters then show 0.
  return p != nullptr ? p->experience.getResource(resource) : 0;
}
int32_t maxEnergy() {
  const PlayerProfile* p = profile();
  // A maximum of -1 is a value of its own here: it selects the gold background in setEnergy.
  return p != nullptr ? p->driver.getMaxEnergy(-1) : 0;
}
int32_t currentEnergy() {
  const PlayerProfile* p = profile();
  return p != nullptr ? p->driver.getEnergy(-1) : 0;
}
// The helmet of the profile's current driver.
UiImageRef currentHelmet() {
  UiImageRef helmet;
  const PlayerProfile* p = profile();
  const Database* database = Database::instance();
  const DatabaseTypeTable* drivers = database != nullptr ? database->findTable(&DriverInfoDatabaseEntry::s_typeInfo) : nullptr;
  // The -1 for a missing profile must fail the row test below before the cast to unsigned, which
  // would turn it into a huge index.
  const int32_t row = p != nullptr ? p->driver.resolveDriver(-1) : -1;
  if (drivers != nullptr && row >= 0 && static_cast<uint32_t>(row) < drivers->entries.count())
    UiCommon::getHelmetImage(static_cast<const DriverInfoDatabaseEntry*>(drivers->entries[static_cast<uint32_t>(row)]), helmet);
  // Still in its default state when the profile, the table or the row is missing.
  return helmet;
}

} // namespace

// ---- the element's logic ----

UiControlCurrencyElement* UiButtonCurrencyElement::element() const { return static_cast<UiControlCurrencyElement*>(getControl()); }

// The filter also keeps the static_cast in element() valid: a control of another class is replaced
// by null, and the setters then just store their values.
void UiButtonCurrencyElement::setControl(UiControlButton* control) {
  // only an element control can take the element's looks
  UiButton::setControl(dynamic_cast<UiControlCurrencyElement*>(control) != nullptr ? control : nullptr);
}

// The value is stored even without a control. The control's setButton reads it back on attachment,
// so setters may be called before or after attaching; the setters below work the same way.
void UiButtonCurrencyElement::setCountFrame(float value) {
  countFrame = value;
  if (element() != nullptr) element()->setCountFrame(value);
}

void UiButtonCurrencyElement::setIcon(const char* overrideName, const char* silhouette, const char* folder, const char* image) {
  (void)iconName.assign(overrideName != nullptr ? overrideName : "");
  const char* parameters[3] = {silhouette, folder, image};
  // Null arguments are stored as empty strings, so a later replay does not need to tell the two
  // apart.
  for (int32_t i = 0; i < 3; ++i) (void)iconParameters[i].assign(parameters[i] != nullptr ? parameters[i] : "");
  if (element() != nullptr) element()->setIcon(iconName.c_str(), iconParameters[0].c_str(), iconParameters[1].c_str(), iconParameters[2].c_str());
}

void UiButtonCurrencyElement::setIconFrame(float value) {
  iconFrame = value;
  if (element() != nullptr) element()->setIconFrame(value);
}

void UiButtonCurrencyElement::setFlash(bool shown, bool gem) {
  // The gem choice is kept even when the flash is hidden, since setButton replays both flags.
  flashShown = shown ? 1 : 0, flashGem = gem ? 1 : 0;
  if (element() != nullptr) element()->setFlash(shown, gem);
}

void UiButtonCurrencyElement::setFlashFrame(float value) {
  flashFrame = value;
  if (element() != nullptr) element()->setFlashFrame(value);
}

void UiButtonCurrencyElement::setEnergy(bool shown, int32_t maximum, int32_t value) {
  energyShown = shown ? 1 : 0, maximumEnergy = maximum, energy = value;
  if (element() != nullptr) element()->setEnergy(shown, maximum, value);
}

// ---- the element's control ----

void UiControlCurrencyElement::registerChild(uint32_t id, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kElementChildren, kChildren, id);
  // A child whose name is not in the table has a negative slot and is ignored here.
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

// A control without a button counts as enabled, so an unattached element keeps its normal plus
// icon.
bool UiControlCurrencyElement::isDisabled() const { return getButton() != nullptr && !getButton()->isEnabled(); }

void UiControlCurrencyElement::update(const KtUIFrameRecord& record) {
  UiControlButton::update(record);
  // Repeated on every update because the button can be disabled after the last setSelected call,
  // which also sets this frame.
  if (isDisabled()) ui_children::frame(m_children[kPlusIcon], kSixth);
}

// Hiding reaches every child, but showing brings back just the counts, icons and one background.
// The flash and the dots stay hidden until setFlash and setEnergy show them again.
void UiControlCurrencyElement::setShown(uint8_t shown) {
  UiControlButton::setShown(shown);
  if (shown == 0) {
    for (UiControl* child : m_children) ui_children::show(child, false);
    return;
  }
  for (int32_t child : {kCount, kCountAnim, kIcon, kIconAnim, kPlusIcon}) ui_children::show(m_children[child], true);
  // The same choice as in setEnergy, made from the values it stored, so showing the element again
  // does not bring back the wrong background.
  const bool gold = m_energyShown != 0 && m_maximumEnergy == -1;
  ui_children::show(m_children[kBackground], !gold);
  ui_children::show(m_children[kBackgroundGold], gold);
}

void UiControlCurrencyElement::setDrawLayer(int32_t layer) {
  const struct {
    int32_t child, offset;
  } layers[] = {{kBackground, 0}, {kBackgroundGold, 0}, {kFlashGem, 1}, {kFlashStars, 1},
                {kCount, 2},      {kIcon, 2},           {kPlusIcon, 2}, {kDotRoot, 3}};
  // The offsets keep flashes above the background, texts and icons above the flashes and dots on
  // top: layer 6 gives 6, 7, 8 and 9. The mask wraps the sum to a byte, so 254 puts the count on
  // 0.
  for (const auto& l : layers) ui_children::layer(m_children[l.child], (layer + l.offset) & 0xFF);
}

void UiControlCurrencyElement::setText(const char* value, bool localise) { ui_children::text(m_children[kCount], value, localise); }

void UiControlCurrencyElement::setButton(UiButton* button) {
  UiControlButton::setButton(button);
  auto* logic = dynamic_cast<UiButtonCurrencyElement*>(button);
  // A null button or one of another class has no stored looks, so the children keep what they
  // show.
  if (logic == nullptr) return;
  logic->setHitControl(m_children[kHitbox]);
  // From here the stored looks are replayed through the control's own setters, which makes a newly
  // attached control match what the element was told earlier.
  setCountFrame(logic->countFrame);
  setIcon(logic->iconName.c_str(), logic->iconParameters[0].c_str(), logic->iconParameters[1].c_str(), logic->iconParameters[2].c_str());
  setIconFrame(logic->iconFrame);
  setFlash(logic->flashShown != 0, logic->flashGem != 0);
  setFlashFrame(logic->flashFrame);
  setEnergy(logic->energyShown != 0, logic->maximumEnergy, logic->energy);
}

void UiControlCurrencyElement::setSelected(bool selected) {
  UiControlButton::setSelected(selected);
  // Selected and disabled share one frame, so a disabled button does not return to the normal icon
  // when it loses the selection.
  ui_children::frame(m_children[kPlusIcon], selected || isDisabled() ? kSixth : 0.0f);
}

void UiControlCurrencyElement::setCountFrame(float value) { ui_children::frame(m_children[kCountAnim], value); }

void UiControlCurrencyElement::setIcon(const char* overrideName, const char* silhouette, const char* folder, const char* image) {
  UiControl* icon = m_children[kIcon];
  if (icon == nullptr) return;
  icon->setOverrideName(overrideName);
  icon->setTextureParams(silhouette, folder, image);
}

void UiControlCurrencyElement::setIconFrame(float value) { ui_children::frame(m_children[kIconAnim], value); }

void UiControlCurrencyElement::setFlash(bool shown, bool gem) {
  ui_children::show(m_children[kFlashAnim], shown);
  ui_children::show(m_children[kFlashGem], shown && gem);
  ui_children::show(m_children[kFlashStars], shown && !gem);
}

void UiControlCurrencyElement::setFlashFrame(float value) { ui_children::frame(m_children[kFlashAnim], value); }

void UiControlCurrencyElement::setEnergy(bool shown, int32_t maximum, int32_t value) {
  // Stored for setShown, which has to choose between the two backgrounds later without being given
  // the energy.
  m_energyShown = shown ? 1 : 0, m_maximumEnergy = maximum;
  const bool gold = shown && maximum == -1;
  ui_children::show(m_children[kBackground], !gold);
  ui_children::show(m_children[kBackgroundGold], gold);
  UiControl* dots = m_children[kDotRoot];
  ui_children::show(dots, shown);
  // The dots get both numbers in one handle, the maximum in the upper 16 bits and the value in the
  // lower: 5 and 3 give 0x00050003. A maximum of -1 fills the upper half with 0xFFFF, and the mask
  // keeps a negative value from spilling into it.
  if (dots != nullptr) dots->setHandle(static_cast<uint32_t>(maximum) << 16 | (static_cast<uint32_t>(value) & 0xFFFF));
}

// ---- the overlay ----

OP_Currency::OP_Currency(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name),
      m_transitionDelegate(MessageDelegate::Callback::fromMember(this, &OP_Currency::onTriggerTransition)) {
  // The intro and exit are timed by stepOwnTransition, from the tweakable frames and speed.
  setTransition(0, 0);
  setChildTable(kControls, m_controls, kCurrencyChildren);
  if (manager != nullptr) manager->setCurrencyCounters(this);
}

OP_Currency::~OP_Currency() {
  OverlayPageManager* manager = getOverlayManager();
  // Cleared only while it still points here, so a page that registered itself later keeps its
  // place.
  if (manager != nullptr && manager->getCurrencyCounters() == this) manager->setCurrencyCounters(nullptr);
}

void OP_Currency::init() {
  OverlayPage::init();
  // An allocation can fail and leave a null element; the page warns, goes on, and tests the
  // pointer wherever it uses an element.
  for (int32_t i = 0; i < 3; ++i) m_elements[i] = ktPoolNew<UiButtonCurrencyElement>(getAllocator(), this, static_cast<uint8_t>(i));
  if (m_elements[0] == nullptr || m_elements[1] == nullptr || m_elements[2] == nullptr)
    KtLog::warning("GAME", "op_currency: no memory for its elements\n");
  if (MessageSystem* bus = MessageSystem::get())
    if (bus->subscribe(UiCurrencyTransitionRequest::kMessage, &m_transitionDelegate) != 0)
      KtLog::warning("GAME", "op_currency: cannot subscribe to %s\n", UiCurrencyTransitionRequest::kMessage);
}

void OP_Currency::shutdown() {
  // The delegate calls back into this object, so it has to leave the message system before the
  // page goes away.
  if (MessageSystem* bus = MessageSystem::get())
    if (m_transitionDelegate.hash != 0) bus->unsubscribe(m_transitionDelegate.hash, &m_transitionDelegate);
  // Each pointer is nulled as its element is deleted, so the null tests elsewhere hold after
  // shutdown too.
  for (UiButtonCurrencyElement*& element : m_elements) ktPoolDelete(getAllocator(), element), element = nullptr;
  OverlayPage::shutdown();
}

void OP_Currency::onUiInit() {
  OverlayPage::onUiInit();
  if (const KtErrorCode code = overlay_helpers::registerControlType<UiControlCurrencyElement>(*this); code != 0)
    KtLog::warning("GAME", "op_currency: control class CCRE not registered (code %d)\n", static_cast<int>(code));
}

void OP_Currency::loadTweakables() {
  // Just the entries are looked up here; their numbers are read at each use through tweakable and
  // frameTweakable.
  m_introStartFrame = GameValueDatabase::findValue("ui.root_transitions.currencyIntroStartFrame");
  m_introEndFrame = GameValueDatabase::findValue("ui.root_transitions.currencyIntroEndFrame");
  m_introSpeed = GameValueDatabase::findValue("ui.root_transitions.currencyIntroSpeed");
  m_countingTime = GameValueDatabase::findValue("ui.currency.countingTime");
  m_bounceTime = GameValueDatabase::findValue("ui.currency.bounceTime");
  m_flightIntroTime = GameValueDatabase::findValue("ui.currency.transitionIntroTime");
  m_flightMoveTime = GameValueDatabase::findValue("ui.currency.transitionMoveTime");
  m_flightMoveAlphaRatio = GameValueDatabase::findValue("ui.currency.transitionMoveAlphaRatio");
  m_flightOutroTime = GameValueDatabase::findValue("ui.currency.transitionOutroTime");
  m_flightOutroUseAnim = GameValueDatabase::findValue("ui.currency.transitionOutroUseAnim");
  m_pulseLength = GameValueDatabase::findValue("ui.currency.buttonPulseLength");
  m_pulseScale = GameValueDatabase::findValue("ui.currency.buttonPulseScale");
}

float OP_Currency::tweakable(const GameValueEntry* entry) const { return GameValueFloat::readEntryNumber(entry); }
// Turns a frame number at 60 frames per second into seconds: 30 gives 0.5.
float OP_Currency::frameTweakable(const GameValueEntry* entry) const { return tweakable(entry) / 60.0f; }

void OP_Currency::formatCount(KtSharedString& out, uint32_t value, bool stars) {
  const uint32_t cap = stars ? 999999u : 99999u;
  char grouped[32];
  UiCommon::formatInteger(grouped, sizeof(grouped), value > cap ? cap : value);
  // A value at the cap is shown plainly, one above it as the cap with a plus sign: 1250000 stars
  // show the grouped form of 999999 behind a +.
  if (value > cap) {
    out.format("+%s", grouped);
  } else {
    (void)out.assign(grouped);
  }
}

void OP_Currency::onTriggerTransition(MessageRecord* record) {
  // An idle page takes no flight; activate would clear it anyway.
  if (getState() == kIdle) return;
  // The size is checked before the cast, as a shorter record would be read past its end.
  if (record == nullptr || record->size < sizeof(UiCurrencyTransitionRequest)) {
    KtLog::warning("GAME", "op_currency: transition record of %u bytes refused\n", record != nullptr ? record->size : 0u);
    return;
  }
  const auto& request = *static_cast<const UiCurrencyTransitionRequest*>(record);
  m_flightStart = KtMatrix4{};
  // The x position is scaled about the centre, 640, by how much wider than 16:9 the screen is. At
  // 16:9 it is unchanged; at an aspect ratio 1.25 times wider, 1280 becomes 640 / 1.25 + 640 =
  // 1152.
  m_flightStart.col[3] = {(request.position[0] - 640.0f) / (KtUIResolution::getAspectRatio() / 1.7777778f) + 640.0f,
                          request.position[1], request.position[2], 1.0f};
  m_flightCurrency = request.currency != 0 ? 1 : 0;
  m_flightAmount = request.amount;
  m_flightText.format("%d", static_cast<int>(request.amount));
  // There is one flight at a time: a request that comes during a flight replaces its text, amount
  // and start, and the phases begin again.
  m_flightPhase = 1, m_flightTime = 0.0f;
}

void OP_Currency::setElementsEnabled(bool enabled) {
  // Remembered besides the elements' own state because the VIP mark and the player button have no
  // element; update and pollPressedElement read this flag for them.
  m_elementsEnabled = enabled ? 1 : 0;
  for (UiButtonCurrencyElement* element : m_elements)
    if (element != nullptr) element->setEnabled(enabled);
}

void OP_Currency::setElementEnabled(int32_t index, bool enabled) {
  if (UiButtonCurrencyElement* element = getElement(index)) element->setEnabled(enabled);
}

bool OP_Currency::isElementEnabled(int32_t index) const {
  const UiButtonCurrencyElement* element = getElement(index);
  return element != nullptr && element->isEnabled();
}

void OP_Currency::setElementLayer(int32_t index, uint8_t layer) {
  if (UiButtonCurrencyElement* element = getElement(index)) element->setDrawLayer(layer);
}

uint8_t OP_Currency::getElementLayer(int32_t index) const {
  const UiButtonCurrencyElement* element = getElement(index);
  // Without an element the answer is the keep-layer value, not a real layer.
  return element != nullptr ? element->getDrawLayer() : UiButton::kKeepLayer;
}

void OP_Currency::setElementPulse(int32_t index, bool pulse) {
  // Records a request that stepPulse picks up on a later update. Withdrawing it lets the running
  // pulse finish its cycle.
  if (index >= 0 && index < 3) m_elementPulse[index].requested = pulse ? 1 : 0;
}

void OP_Currency::transitionOn(int32_t a, int32_t b) {
  // Refused while the page is coming in or active, so a repeated call does not restart the intro.
  if (getState() != kIdle && getState() != kOff) return;
  OverlayPage::transitionOn(a, b);
  ui_children::frame(m_controls[kRootAnim], frameTweakable(m_introStartFrame));
}

void OP_Currency::transitionOff(int32_t nextPage, uint8_t parameter) {
  if (getState() != kOn && getState() != kActive) return;
  OverlayPage::transitionOff(nextPage, parameter);
  // The exit runs back from the end frame, so an intro cut short jumps to its end first.
  ui_children::frame(m_controls[kRootAnim], frameTweakable(m_introEndFrame));
}

// Puts the element back to its starting looks on the given control. The index is not checked and
// must be 0 to 2. A control that is not a currency element leaves the button without one.
void OP_Currency::attachElement(int32_t index, int32_t control) {
  UiButtonCurrencyElement* element = m_elements[index];
  if (element == nullptr) return;
  element->setControl(dynamic_cast<UiControlButton*>(m_controls[control]));
  element->setShown(true);
  element->setEnabled(true);
  element->setDrawLayer(6);
  element->setCountFrame(0.0f);
  element->setIconFrame(0.0f);
}

void OP_Currency::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  // Everything is hidden first, so what a previous activation showed does not linger; the code
  // below shows the parts that apply.
  for (UiControl* control : m_controls) ui_children::show(control, false);
  ui_children::show(m_controls[kRootAnim], true);
  struct {
    Counter& counter;
    int32_t element, control;
    uint32_t resource;
    const char* icon;
  } counters[] = {{m_stars, kStars, kStarsBar, kStarsResource, "StarsAndGems.Stars"},
                  {m_gems, kGems, kGemsBar, kGemsResource, "StarsAndGems.Gems"}};
  for (auto& c : counters) {
    // Both numbers start at the current balance, so opening the page shows it at once instead of
    // counting up to it.
    c.counter.shown = c.counter.target = balance(c.resource);
    c.counter.counting = 0;
    formatCount(c.counter.text, c.counter.target, c.element == kStars);
    attachElement(c.element, c.control);
    if (UiButtonCurrencyElement* element = m_elements[c.element]) {
      element->setText(c.counter.text.c_str(), false);
      element->setIcon(c.icon, "", "", "");
    }
  }
  attachElement(kEnergy, kEnergyBar);
  if (UiButtonCurrencyElement* energy = m_elements[kEnergy]) {
    // Energy has no number as text; its value goes to the dots through setEnergy.
    energy->setText(nullptr, false);
    const UiImageRef helmet = currentHelmet();
    energy->setIcon(UiCommon::getDefaultDummyName(), helmet.silhouette, helmet.folder, helmet.image);
    energy->setEnergy(true, maxEnergy(), currentEnergy());
  }
  ui_children::show(m_controls[kVipRoot], true);
  ui_children::show(m_controls[kVipOn], UiCommon::isVip());
  ui_children::show(m_controls[kVipOff], !UiCommon::isVip());
  ui_children::frame(m_controls[kVipOn], 0.0f), ui_children::frame(m_controls[kVipOff], 0.0f);
  refreshLevelPanel(true);
  // A flight left from the previous activation is dropped, and phase 0 also stops stepCounter from
  // holding its amount back.
  m_flightPhase = 0, m_flightTime = 0.0f, m_flightStart = KtMatrix4{}, m_flightCurrency = 1;
  m_flightText.clear();
}

void OP_Currency::refreshLevelPanel(bool activating) {
  const uint32_t level = overlay_helpers::leadPlayerLevel();
  // Levels count from 0 inside and from 1 on screen, so level 9 reads as 10.
  m_levelText.format("%s %d", UiCommon::localised("lng_driver_level"), static_cast<int>(level + 1));
  m_ccText.format("%d %s", static_cast<int>(UiPlayerLevels::displayCc(level)), UiCommon::localised("lng_cc"));
  ui_children::text(m_controls[kPlayerLevel], m_levelText.c_str());
  ui_children::text(m_controls[kPlayerLevelDlc], m_levelText.c_str());
  ui_children::text(m_controls[kPlayerCc], m_ccText.c_str());
  // During updates the texts and the panel's blend are refreshed and nothing more. The visibility
  // below is settled at activation, so a change of fantasy mode or network session shows at the
  // next one.
  if (!activating) {
    ui_children::frame(m_controls[kPlayerPanel], PlayerLevelTable::getLevelBlend(level));
    return;
  }
  const bool fantasy = UiCommon::isFantasyMode();
  ui_children::show(m_controls[kPlayerLevel], !fantasy);
  ui_children::show(m_controls[kPlayerLevelDlc], fantasy);
  // Levels 0 to 9, 10 to 19 and 20 upwards take three fixed frames; the next update replaces this
  // with the level's blend.
  ui_children::frame(m_controls[kPlayerPanel], level < 10 ? 0.0f : level < 20 ? kSixth : kThird);
  ui_children::show(m_controls[kPlayerBackground], !fantasy);
  ui_children::show(m_controls[kPlayerBackgroundDlc], fantasy);
  ui_children::frame(m_controls[kPlayerButton], 0.0f);
  // the level panel is the solo game's: hidden in a network session
  const bool solo = !NetworkMessaging::get().isSessionActive();
  for (int32_t control : {kPlayerRoot, kPlayerMatrix, kPlayerCc, kPlayerPanel, kPlayerButton}) ui_children::show(m_controls[control], solo);
}

void OP_Currency::deactivate(int32_t nextPage, uint8_t parameter) {
  OverlayPage::deactivate(nextPage, parameter);
  UiAudioCues* cues = UiAudioCues::get();
  // The count loops would otherwise play on, as stepCounter, which stops them at the end of a
  // count, no longer runs for a closed page.
  if (m_gems.counting != 0 && cues != nullptr) cues->stopCountLoopA();
  if (m_stars.counting != 0 && cues != nullptr) cues->stopCountLoopB();
  m_gems.counting = m_stars.counting = 0;
  for (UiButtonCurrencyElement* element : m_elements)
    if (element != nullptr) element->setShown(false), element->setControl(nullptr);
  for (UiControl* control : m_controls) ui_children::show(control, false);
}

// Moves the root animation between the start and end frames while the page comes in or goes out.
// The result is read after the step and is false when the page is idle, which ends update early.
bool OP_Currency::stepOwnTransition(float dt) {
  const float start = frameTweakable(m_introStartFrame), end = frameTweakable(m_introEndFrame);
  UiControl* root = m_controls[kRootAnim];
  if (getState() == kOn) {
    // The speed scales the time: from 0 to 0.5 s at speed 2 takes 0.25 s.
    addStateTime(dt * tweakable(m_introSpeed));
    const float f = start + getStateTime();
    if (f >= end) {
      ui_children::frame(root, end);
      setState(kActive);
    } else {
      ui_children::frame(root, f);
    }
  } else if (getState() == kActive) {
    ui_children::frame(root, end);
  } else if (getState() == kOff) {
    addStateTime(dt * tweakable(m_introSpeed));
    // The exit plays the intro's range backwards with the same speed, finishing at or below the
    // start frame.
    const float f = end - getStateTime();
    if (f <= start) {
      ui_children::frame(root, start);
      onTransitionOffComplete();
    } else {
      ui_children::frame(root, f);
    }
  }
  return getState() != kIdle;
}

void OP_Currency::update(float dt) {
  OverlayPage::update(dt);
  if (!stepOwnTransition(dt)) return;
  // Must run before the counters: on the update that lands the flight, its phase is already 0 and
  // stepCounter counts the amount at once.
  stepFlight(dt);
  for (int32_t i = 0; i < 3; ++i) {
    const float value = stepPulse(m_elementPulse[i], dt);
    // While a star or gem count runs, stepCounter sets this frame again further down, so the count
    // wins over the pulse.
    if (m_elements[i] != nullptr) m_elements[i]->setIconFrame(value * kThird);
  }
  const float playerPulse = stepPulse(m_playerPulse, dt);
  if (UiControl* player = m_controls[kPlayerRoot]) {
    if (m_playerPulse.running != 0) {
      player->setOverrideName("DefaultPosition");
      // One full sine wave per pulse: with scale 0.1 the panel grows to 1.1 at a quarter, is back
      // at 1 halfway and shrinks to 0.9 at three quarters.
      const float s = 1.0f + std::sin(playerPulse * UiCommon::kTwoPi) * tweakable(m_pulseScale);
      KtMatrix4 pulse;
      pulse.col[0].x = s, pulse.col[1].y = s;
      player->setMatrix(pulse);
    } else {
      player->setOverrideName(nullptr);
    }
  }
  stepCounter(m_stars, kStars, dt);
  stepCounter(m_gems, kGems, dt);
  PlayerProfile* p = profile();
  // Comes before the energy is read below, so the dots show any energy regained by now.
  if (p != nullptr) p->driver.updateEnergyRecharge();
  if (UiButtonCurrencyElement* energy = m_elements[kEnergy]) {
    const UiImageRef helmet = currentHelmet();
    // Set on each update, so a change of the current driver shows while the page is open.
    energy->setIcon(UiCommon::getDefaultDummyName(), helmet.silhouette, helmet.folder, helmet.image);
    energy->setEnergy(true, maxEnergy(), currentEnergy());
    UiTutorialFlags* tutorials = UiTutorialFlags::instance();
    // Decided after setEnergy, which shows the background and dots without regard to whether the
    // element is visible. Without the tutorial flags the element stays hidden.
    energy->setShown(tutorials != nullptr && (tutorials->checkDriverUnlocked() || tutorials->shouldShow(12) != 0));
  }
  const bool vip = UiCommon::isVip();
  ui_children::show(m_controls[kVipOn], vip), ui_children::show(m_controls[kVipOff], !vip);
  const float vipFrame = m_elementsEnabled == 0 ? kSixth : 0.0f;
  ui_children::frame(m_controls[kVipOn], vipFrame), ui_children::frame(m_controls[kVipOff], vipFrame);
  refreshLevelPanel(false);
  const UiSystem* ui = UiSystem::instance();
  const bool frontEnd = ui != nullptr && ui->getUiPhase() == UiSystem::kFrontEnd;
  ui_children::frame(m_controls[kPlayerButton], m_elementsEnabled == 0 || !frontEnd || m_playerPressed != 0 ? kSixth : 0.0f);
}

float OP_Currency::stepPulse(Pulse& pulse, float dt) const {
  const float length = tweakable(m_pulseLength);
  // A stopped pulse spends one call taking over the request and returns 0, so its time starts with
  // the call after that.
  if (pulse.running == 0) {
    pulse.time = 0.0f;
    pulse.running = pulse.requested;
    return 0.0f;
  }
  pulse.time += dt;
  if (pulse.time >= length) {
    if (pulse.requested != 0 && length > 0.0f) {
      // While still requested, the remainder carries over so the rhythm does not drift: with
      // length 0.5, 0.45 plus a step of 0.1 leaves 0.05, a value of 0.1.
      pulse.time -= length;
    } else {
      pulse.time = 0.0f, pulse.running = 0;
      return 0.0f;
    }
  }
  const float value = length > 0.0f ? pulse.time / length : 1.0f;
  // A step longer than a whole pulse can leave more than one length after the subtraction, so the
  // value is held to 1.
  return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

// Plays the reward text through phase 1 (appear at the start), 2 (move and fade) and 3
// (disappear), then 0. The time stops at the phase's length for its last drawing and is reset
// afterwards, so the excess is not carried over.
void OP_Currency::stepFlight(float dt) {
  const bool stars = m_flightCurrency != 0;
  UiControl* textControl = m_controls[stars ? kStarText : kGemsText];
  UiControl* anim = m_controls[stars ? kStarTextAnim : kGemsTextAnim];
  UiControl* root = m_controls[stars ? kStarTextRoot : kGemsTextRoot];
  const float introTime = tweakable(m_flightIntroTime), moveTime = tweakable(m_flightMoveTime);
  const float outroTime = tweakable(m_flightOutroTime);
  switch (m_flightPhase) {
  case 1: {
    m_flightTime += dt;
    const bool done = m_flightTime >= introTime;
    if (done) m_flightTime = introTime, m_flightPhase = 2;
    ui_children::text(textControl, m_flightText.c_str());
    if (textControl != nullptr) textControl->setAlpha(1.0f);
    ui_children::show(textControl, true);
    ui_children::show(anim, true);
    // A zero intro time goes straight to the last frame and is not divided by.
    ui_children::frame(anim, introTime > 0.0f ? m_flightTime / introTime * kThird : kThird);
    if (root != nullptr) {
      KtMatrix4 placed;
      root->getOffsetMatrix(placed, &m_flightStart);
      root->setMatrix(placed);
      root->setOverrideName("Effects.Currency");
      root->setShown(1);
    }
    if (done) m_flightTime = 0.0f;
    break;
  }
  case 2: {
    m_flightTime += dt;
    const bool done = m_flightTime >= moveTime;
    if (done) m_flightTime = moveTime, m_flightPhase = 3;
    const float t = moveTime > 0.0f ? m_flightTime / moveTime : 1.0f;
    const float ratio = tweakable(m_flightMoveAlphaRatio);
    // The ratio is the share of the move spent fading. At 0.25 the alpha stays 1 up to t = 0.75
    // and is 0.4 at t = 0.9; a ratio of 0 keeps it at 1.
    const float fade = ratio > 0.0f ? (1.0f - t) / ratio : 1.0f;
    if (textControl != nullptr) textControl->setAlpha(fade < 0.0f ? 0.0f : fade > 1.0f ? 1.0f : fade);
    if (root != nullptr) {
      KtMatrix4 placed, moved;
      root->getOffsetMatrix(placed, &m_flightStart);
      // Blends from the place of the request towards a default matrix, which it reaches at t = 1.
      UiCommon::lerpMatrix(moved, placed, KtMatrix4{}, t);
      root->setMatrix(moved);
    }
    if (done) m_flightTime = 0.0f;
    break;
  }
  case 3:
    if (outroTime > 0.0f) {
      m_flightTime += dt;
      const bool done = m_flightTime >= outroTime;
      if (done) m_flightTime = outroTime, m_flightPhase = 0;
      const float f = 1.0f - m_flightTime / outroTime;
      // Either the intro's frames run backwards or the alpha falls to 0, both driven by the same
      // f.
      if (tweakable(m_flightOutroUseAnim) != 0.0f) {
        ui_children::frame(anim, f * kThird);
      } else if (textControl != nullptr) {
        textControl->setAlpha(f);
      }
      if (done) ui_children::show(textControl, false), ui_children::show(anim, false), ui_children::show(root, false), m_flightTime = 0.0f;
    } else {
      // With no outro time the text disappears in the first step of this phase.
      ui_children::show(textControl, false), ui_children::show(anim, false), ui_children::show(root, false);
      m_flightPhase = 0, m_flightTime = 0.0f;
    }
    break;
  default:
    // Without a flight both roots are hidden, whichever currency flew last.
    ui_children::show(m_controls[kStarTextRoot], false);
    ui_children::show(m_controls[kGemsTextRoot], false);
    break;
  }
}

void OP_Currency::stepCounter(Counter& counter, int32_t index, float dt) {
  const bool stars = index == kStars;
  uint32_t value = balance(stars ? kStarsResource : kGemsResource);
  // the flying amount is not counted until it lands
  if (m_flightPhase >= 1 && m_flightPhase <= 3 && (m_flightCurrency != 0) == stars) value -= static_cast<uint32_t>(m_flightAmount);
  UiButtonCurrencyElement* element = m_elements[index];
  UiAudioCues* cues = UiAudioCues::get();
  if (value != counter.target) {
    // The loop starts for a rise alone, and not again when a second rise comes during a count, as
    // it is still playing then.
    if (counter.counting == 0 && value > counter.target && cues != nullptr) stars ? cues->playCountLoopB() : cues->playCountLoopA();
    // a change mid-count restarts from the previous target, not from the number on screen
    counter.counting = 1, counter.time = 0.0f;
    // From 100 to 150 and then to 170 in mid-count, the number jumps to 150 and counts on to 170.
    counter.shown = counter.target, counter.target = value;
    if (element != nullptr) element->setCountFrame(0.0f), element->setIconFrame(0.0f), element->setFlash(true, !stars), element->setFlashFrame(0.0f);
  }
  // The target is what shows when idle and during the bounce; the counting branch below replaces
  // it.
  uint32_t showing = counter.target;
  if (counter.counting != 0) {
    counter.time += dt;
    const float c = tweakable(m_countingTime), b = tweakable(m_bounceTime);
    // Testing the total first keeps the divisions below sound: with no bounce time the bounce
    // branch is not reached, and with no counting time the counting branch is not.
    if (counter.time >= c + b) {
      if (cues != nullptr) stars ? cues->stopCountLoopB() : cues->stopCountLoopA();
      counter.counting = 0;
      if (element != nullptr) element->setCountFrame(0.0f);
    } else if (counter.time >= c) {
      counter.shown = counter.target;
      if (element != nullptr) {
        element->setIconFrame(0.0f), element->setFlash(false, true), element->setFlashFrame(0.0f);
        // The bounce runs through 20 frames at 60 per second: halfway through b the frame is 10 /
        // 60.
        element->setCountFrame((counter.time - c) / b * 20.0f / 60.0f);
      }
    } else {
      const float t = counter.time / c;
      if (element != nullptr) element->setIconFrame(t * 20.0f / 60.0f), element->setFlashFrame(t * 20.0f / 60.0f);
      // In double, a falling balance gives a negative difference instead of wrapping: 150 to 100
      // at t = 0.25 is 137.5, shown as 137.
      const double from = counter.shown, to = counter.target;
      showing = static_cast<uint32_t>(std::floor(from + (to - from) * t));
    }
  }
  formatCount(counter.text, showing, stars);
  if (element != nullptr) element->setText(counter.text.c_str(), false);
}

// The caller keeps pressed between calls, so a tap can span several updates. True comes once, on
// the release that ends a press.
bool OP_Currency::touchReleased(int32_t control, uint8_t& pressed) {
  UiControl* target = m_controls[control];
  UiInput* input = getInput();
  if (target == nullptr || input == nullptr) return false;
  static const int32_t kPhases[] = {1, 2, 3, 4, 5, 6, 7};
  UiTouch touch;
  // Without a matching touch the press state stays as it was.
  if (!input->findTouchOfPhases(kPhases, 7, touch, true)) return false;
  const bool over = target->hitTest(touch.position.x, touch.position.y);
  // Phases 2 and 3 count as press and release together, so a tap that begins and ends between two
  // updates is still caught.
  if (touch.phase >= 1 && touch.phase <= 3 && over) pressed = 1;
  if (touch.phase == 6 && !over) pressed = 0;
  const bool release = touch.phase == 2 || touch.phase == 3 || touch.phase == 5 || touch.phase == 7;
  // The position is not tested again here; moving off in phase 6 has already cleared the press.
  if (release && pressed != 0) {
    pressed = 0;
    return true;
  }
  return false;
}

// Handles at most one tap per call, in the order stars, gems, energy, level panel, VIP. It returns
// kHandled even when the pop-up requester is missing, and -1 when nothing was tapped or the page
// is not fully in.
int32_t OP_Currency::pollPressedElement() {
  if (getState() != kActive) return -1;
  UiPopupRequester* popups = UiPopupRequester::instance();
  const UiResultsSequencer* results = UiResultsSequencer::instance();
  const bool inResults = results != nullptr && results->isRunning();
  for (int32_t index : {kStars, kGems}) {
    if (m_elements[index] == nullptr || m_elements[index]->update() == -1) continue;
    AnalyticsEvents::logCurrencyPlateTapped(UiCommon::getLeadPlayer(), MenuPageHistory::instance().getCurrentPageIndex());
    // While the results run, a tap asks for the not-enough pop-up instead of opening the shop.
    if (inResults) {
      if (popups != nullptr) index == kStars ? popups->requestNotEnoughCoins(1, 1) : popups->requestNotEnoughGems(1, 1);
    } else if (MessageSystem* bus = MessageSystem::get()) {
      UiShopRequest shop(index == kStars ? 2 : 3, 0, 0, 0, 0);
      uiPostRequest(*bus, shop);
    }
    return kHandled;
  }
  if (m_elements[kEnergy] != nullptr && m_elements[kEnergy]->update() != -1) {
    if (popups != nullptr) popups->requestOutOfEnergy(nullptr, nullptr, 0);
    return kHandled;
  }
  // The bars above are not covered by this flag; it guards the level panel and the VIP mark, which
  // have no element of their own.
  if (m_elementsEnabled == 0) return -1;
  if (touchReleased(kPlayerRoot, m_playerPressed)) {
    if (popups != nullptr) popups->requestSkipLevel();
    return kHandled;
  }
  const bool released = touchReleased(kVipRoot, m_vipPressed);
  const float vipFrame = m_vipPressed != 0 ? kSixth : 0.0f;
  // Set before the release is handled, so the pressed look is gone by the time the details are
  // requested.
  ui_children::frame(m_controls[kVipOn], vipFrame), ui_children::frame(m_controls[kVipOff], vipFrame);
  if (released) {
    if (AnalyticsSaveData* save = AnalyticsSaveData::get()) save->vipOfferSource = "Tab";
    if (popups != nullptr) popups->requestVipDetails();
    return kHandled;
  }
  return -1;
}
