// UiCommon's object: lifecycle, the spinner and server-time clock, perk collection, resuming a
// race, and the small numeric helpers.
#include "ui/common/ui_common.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/time/kt_time.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_pause_blur.h"
#include "ui/framework/ui_overlays.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_system.h"

#include <algorithm>
#include <iterator>

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {
// The constructor points this at the newest object and the destructor clears it only if it still
// points at the dying one, so destroying an older UiCommon leaves its successor reachable.
UiCommon* g_common = nullptr;
constexpr uint32_t kConstructionSeed = 0x12345678u;

// What "PERKACQUIRED" carries.
struct PerkAcquiredMessage {
  // The header has to stay first: onPerkAcquired receives a MessageRecord pointer and casts it to
  // this struct once the record's size has been checked.
  MessageRecord header;
  Player* player;
  int32_t perkId;
};

// The keys loadTweakables looks up once, in its order.
const char* const kTweakableKeys[] = {
    "unlocks.parameters.costSpecialEventTimerSkip", "unlocks.parameters.costSpecialEventCreate",
    "tutorials.gemsToAwardOnRate", "tutorials.dailyChallengeFacebookAward",
    "unlocks.playassists.retryGemCost", "unlocks.playassists.retryCoinCost", "unlocks.perks.resultsReelsCoinsPrice",
    "unlocks.perks.resultsReelGemsPrice", "unlocks.perks.resultsReelsFreeWeighting", "unlocks.perks.resultsReelsCoinsWeighting",
    "unlocks.perks.resultsReelsGemsWeighting", "tutorials.numFreeSpinsBeforeGemsOffer",
    "ui.buttons.unpressedFrame", "ui.buttons.pressedFrame", "ui.buttons.effectStartFrame", "ui.buttons.effectEndFrame",
    "ui.buttons.effectSpeed", "ui.buttons.effectFrequency", "ui.buttons.objectUnpressedFrame",
    "ui.buttons.objectPressedDefaultFrame", "ui.buttons.objectPressedYellowFrame", "ui.buttons.objectPressedBlueFrame",
    "ui.buttons.objectPressedGreenFrame", "ui.buttons.objectPressedRedFrame", "ui.buttons.textLargeStartFrame",
    "ui.buttons.textLargeEndFrame", "ui.buttons.textLargeSpeed", "ui.buttons.textDefaultFrame", "ui.buttons.textYellowFrame",
    "ui.buttons.textBlueFrame", "ui.buttons.textGreenFrame", "ui.buttons.textRedFrame", "ui.buttons.disabledAlpha",
    "ui.debug.facebookLinkSuccess", "ui.debug.facebookPostSuccess", "ui.debug.facebookLikeSuccess",
    "ui.debug.showAllShopPacks", "ui.debug.serverTimeValid",
    "ui.mp_my_stuff.controls_disabled_alpha", "osd.controls.nto_ipad_boost_scale", "osd.controls.nto_iphone_boost_scale",
    "osd.controls.nto_ipad_powerup_scale", "osd.controls.nto_iphone_powerup_scale", "osd.controls.nto_ipad_digital_scale",
    "osd.controls.nto_iphone_digital_scale",
    "ui.player.player1Colour", "ui.player.player2Colour", "ui.player.player3Colour", "ui.player.player4Colour",
    "ui.op_results.tapToContinueAlpha", "ui.op_results.starFlashAlpha", "tutorials.eventsTillGoals",
    "tutorials.customDriverLevelToTriggerEquipmentTutorial", "ui.system.usePerkSignpostingPostRace",
    "ui.system.activeBonusClearout", "tutorials.eventsTillVipTutorial", "tutorials.numVipTutorials",
    "ui.system.dailyChallengeSyncDelay", "ui.system.dailyChallengeSyncTrigger",
    "ui.base.spinnerSpeed", "ui.base.newPulseSpeed",
};
// Taken from the key table, so g_tweakables stays parallel to it: entry i holds the value found
// for key i, and a key added above needs no other change.
constexpr uint32_t kTweakables = sizeof(kTweakableKeys) / sizeof(kTweakableKeys[0]);
const GameValueEntry* g_tweakables[kTweakables] = {};

// Shifts the clocks in developer builds; disabled unless set.
struct UiDeveloperTimeOffset {
  bool enabled = false;
  bool subtract = false;
  int32_t seconds = 0;
};
UiDeveloperTimeOffset g_timeOffset;
int32_t (*g_clock)() = nullptr;

// The sum is done unsigned, where wrapping is defined. With 100 and an offset of 30 it gives 130,
// or 70 when subtract is set; a negative offset reverses the direction.
int32_t withDeveloperOffset(int32_t seconds) {
  if (!g_timeOffset.enabled) return seconds;
  // calendar seconds wrap as the 32-bit clock does rather than overflow
  const uint32_t offset = static_cast<uint32_t>(g_timeOffset.seconds);
  const uint32_t base = static_cast<uint32_t>(seconds);
  return static_cast<int32_t>(g_timeOffset.subtract ? base - offset : base + offset);
}

float floatOf(const GameValueEntry* entry) {
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::read(entry->value) : 0.0f;
}
} // namespace

const GameValueEntry* UiCommon::s_spinnerSpeed = nullptr;
const GameValueEntry* UiCommon::s_playerColours[4] = {};

UiCommon* UiCommon::instance() { return g_common; }

// The three delegates bind this object's address, but they are subscribed only in init. The fixed
// seed gives the generator a defined state until init reseeds it.
UiCommon::UiCommon()
    : random(kConstructionSeed),
      perkAcquiredDelegate(MessageDelegate::Callback::fromMember(this, &UiCommon::onPerkAcquired)),
      gameCenterDelegate(MessageDelegate::Callback::fromMember(this, &UiCommon::onGameCenterSignIn)),
      saveLoadedDelegate(MessageDelegate::Callback::fromMember(this, &UiCommon::onSaveLoadingFinished)) {
  g_common = this;
  clearPlayAssistFlags();
}

UiCommon::~UiCommon() {
  if (g_common == this) g_common = nullptr;
}

// Until onBootComplete supplies the texts, each suffix points at its own key buffer, so a page
// drawn early shows the key instead of reading null. Place 12 is stored at index 11.
void UiCommon::init(uint32_t seed) {
  random.seed(seed);
  for (int32_t place = 1; place <= 12; ++place) {
    (void)KtString::format(positionSuffixKeys[place - 1], sizeof(positionSuffixKeys[0]), "lng_hud_pos%i_suffix", place);
    (void)KtString::format(positionNumbers[place - 1], sizeof(positionNumbers[0]), "%d", place);
    positionSuffixes[place - 1] = positionSuffixKeys[place - 1];
  }
  dropServerTime();
  // Undoes the request dropServerTime has just raised. The refresh timer is left at 0, so the
  // first front-end update with time elapsed raises it again; outside the front end nothing is
  // sent until something asks.
  requestPending = false;
  subscribe("PERKACQUIRED", perkAcquiredDelegate);
  subscribe("SignInGameCentreStateChanged", gameCenterDelegate);
  subscribe("SaveLoadingFinished", saveLoadedDelegate);
}

void UiCommon::subscribe(const char* name, MessageDelegate& delegate) {
  MessageSystem* bus = MessageSystem::get();
  // A nonzero result counts as a failure and is only logged; the remaining subscriptions still go
  // ahead. Without a message system the call does nothing.
  if (bus != nullptr && bus->subscribe(name, &delegate) != 0) KtLog::outputArgs("GAME", "UiCommon: cannot subscribe to %s\n", name);
}

void UiCommon::shutdown() {
  // the entries belong to the game-value database, which may go before the next init
  s_spinnerSpeed = nullptr;
  for (const GameValueEntry*& colour : s_playerColours) colour = nullptr;
  for (const GameValueEntry*& entry : g_tweakables) entry = nullptr;
  // A delegate whose hash is 0 is taken as not subscribed and skipped, so shutdown can also run
  // when init found no message system.
  if (MessageSystem* bus = MessageSystem::get())
    for (MessageDelegate* delegate : {&saveLoadedDelegate, &gameCenterDelegate, &perkAcquiredDelegate})
      if (delegate->hash != 0) bus->unsubscribe(delegate->hash, delegate);
}

// The cache has to be filled before the spinner and colour pointers are set, because getTweakable
// reads the cache and does not search the database itself.
void UiCommon::loadTweakables() {
  for (uint32_t i = 0; i < kTweakables; ++i) g_tweakables[i] = GameValueDatabase::findValue(kTweakableKeys[i]);
  s_spinnerSpeed = getTweakable("ui.base.spinnerSpeed");
  static const char* const kColours[4] = {"ui.player.player1Colour", "ui.player.player2Colour", "ui.player.player3Colour",
                                          "ui.player.player4Colour"};
  for (int i = 0; i < 4; ++i) s_playerColours[i] = getTweakable(kColours[i]);
}

// A linear search by string comparison, so callers that need a value every frame do better to keep
// the pointer, as the spinner does. A null key ends the loop at once and returns null.
const GameValueEntry* UiCommon::getTweakable(const char* key) {
  for (uint32_t i = 0; key != nullptr && i < kTweakables; ++i)
    if (std::strcmp(kTweakableKeys[i], key) == 0) return g_tweakables[i];
  return nullptr;
}

void UiCommon::onBootComplete() {
  for (int32_t i = 0; i < 12; ++i) positionSuffixes[i] = localise(positionSuffixKeys[i]);
  lapTimeLabel = localise("lng_laptime");
  minutesSeparator = localise("lng_time_separator_mintosec");
  secondsSeparator = localise("lng_time_separator_sectomillisec");
}

// Setting the request timer to the full spacing lets the next update send at once instead of
// waiting up to 5 seconds.
void UiCommon::dropServerTime() {
  serverTimeValid = false;
  serverTime = 0;
  serverTimeAge = 0.0f;
  requestPending = true;
  requestTimer = kRequestSpacing;
  refreshTimer = 0.0f;
}

void UiCommon::onApplicationEvent(int32_t code) {
  if (code == 2) dropServerTime();
}

// Turns the spinner, then runs the server clock as two states: a valid time only ages, while an
// invalid one is requested, polled for and finally accepted.
void UiCommon::update(float dt, bool frontEnd) {
  // The default of 6 radians per second, a turn in about 1.05 seconds, applies while no entry is
  // cached. An entry without a value reads 0 and stops the spinner.
  const float speed = s_spinnerSpeed != nullptr ? floatOf(s_spinnerSpeed) : 6.0f;
  spinnerAngle += dt * speed;
  // fmod keeps one long frame from looping; the loop settles a rounding at the top
  if (spinnerAngle >= kTwoPi) spinnerAngle = std::fmod(spinnerAngle, kTwoPi);
  while (spinnerAngle >= kTwoPi) spinnerAngle -= kTwoPi;
  const float c = std::cos(spinnerAngle), s = std::sin(spinnerAngle);
  spinnerMatrix.col[0] = {c, s, 0.0f, 0.0f};
  spinnerMatrix.col[1] = {-s, c, 0.0f, 0.0f};
  spinnerMatrix.col[2] = {0.0f, 0.0f, 1.0f, 0.0f};
  spinnerMatrix.col[3] = {0.0f, 0.0f, 0.0f, 1.0f};
  // Counts while the time is valid too, so the spacing is always measured from the last request
  // sent.
  requestTimer += dt;
  if (serverTimeValid) {
    serverTimeAge += dt;
    // Age is summed from frame times. On the frame it passes 3600 seconds the time is dropped, and
    // because of the return below the new request starts in the next update.
    if (serverTimeAge > kTrustedFor) dropServerTime();
    return;
  }
  // Only the front end renews requests on a timer, and the timer stands still elsewhere. A request
  // that is already pending is sent in either case.
  if (frontEnd) {
    refreshTimer -= dt;
    if (refreshTimer <= 0.0f) requestPending = true, refreshTimer = kFrontEndRefresh;
  }
  // The flag stays set until the spacing has passed, so a request made 2 seconds after the last
  // one is sent about 3 seconds later and not lost.
  if (requestPending && requestTimer >= kRequestSpacing) {
    timeRequest.start();
    requestPending = false;
    requestTimer = 0.0f;
  }
  timeRequest.poll();
  // An answer of 0 or less is not accepted as a time, so the clock stays invalid and the periodic
  // requests continue.
  if (timeRequest.isAnswered() && timeRequest.getTime() > 0) {
    serverTimeValid = true;
    serverTime = timeRequest.getTime();
    serverTimeAge = 0.0f;
    // Marks the answer as used; otherwise this test could accept the same old time again after a
    // later drop.
    timeRequest.answered = false;
  }
}

void UiCommon::setDeveloperTimeOffset(bool enabled, bool subtract, int32_t seconds) {
  g_timeOffset = UiDeveloperTimeOffset{enabled, subtract, seconds};
}

void UiCommon::setClock(int32_t (*clock)()) { g_clock = clock; }

int32_t UiCommon::getCurrentTime() const { return withDeveloperOffset(g_clock != nullptr ? g_clock() : KtTime::getSeconds()); }

bool UiCommon::hasServerTime() const { return serverTimeValid || UiAutomation::isRunning(); }

// The age is cut to whole seconds: a server time of 1000 aged 12.9 seconds gives 1012. Without a
// valid time the base is 0, so ask hasServerTime first. Under automation the system clock stands
// in, and a clock set by setClock is not used.
int32_t UiCommon::getServerTime() const {
  if (UiAutomation::isRunning()) return withDeveloperOffset(KtTime::getSeconds());
  return withDeveloperOffset(serverTime + static_cast<int32_t>(serverTimeAge));
}

// The request waits while a valid server time is held, because update returns before the sending
// step. Values other than 1 leave the spacing in force.
void UiCommon::requestServerTime(int32_t immediate) {
  requestPending = true;
  if (immediate == 1) requestTimer = kRequestSpacing;
}

void UiCommon::startPerkCollection() {
  collectingPerks = true;
  collectedPerkCount = 0;
  std::fill(std::begin(collectedPerks), std::end(collectedPerks), 0);
}

void UiCommon::finishPerkCollection() {
  // The summary is requested while the list is still filled, and an empty collection raises none.
  if (collectedPerkCount != 0)
    if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestPerkSummary();
  collectingPerks = false;
  collectedPerkCount = 0;
  std::fill(std::begin(collectedPerks), std::end(collectedPerks), 0);
}

// Collection is tested before the network session, so a purchase made during a session still
// gathers its perks. Collected perks are only listed here; the profile's unlocks are touched only
// on the path outside a collection and a session.
void UiCommon::onPerkAcquired(MessageRecord* record) {
  if (record == nullptr || record->size < sizeof(PerkAcquiredMessage)) return;
  const int32_t perk = reinterpret_cast<PerkAcquiredMessage*>(record)->perkId;
  if (collectingPerks) {
    // a seventh and later perk of one purchase is dropped
    if (collectedPerkCount < kMaxCollectedPerks) collectedPerks[collectedPerkCount++] = perk;
    return;
  }
  if (NetworkMessaging::get().isSessionActive()) return;
  Player* lead = UiCommon::getLeadPlayer();
  if (lead != nullptr && lead->profile != nullptr) lead->profile->unlocks.addPerkUnlock(static_cast<uint32_t>(perk));
}

void UiCommon::onGameCenterSignIn(MessageRecord* record) {
  if (record == nullptr || record->size < sizeof(MessageRecord) + 1) return;
  // The payload starts right after the header, so record + 1 points at its first byte; the size
  // test above guarantees that this byte exists. Signing out later does not clear the flag.
  const bool signedIn = reinterpret_cast<const uint8_t*>(record + 1)[0] != 0;
  Player* lead = UiCommon::getLeadPlayer();
  if (signedIn && lead != nullptr && lead->profile != nullptr)
    lead->profile->tutorials.set(ProfileTutorials::kHasPlayerLinkedGameCenter, true);
}

void UiCommon::onSaveLoadingFinished(MessageRecord* record) {
  if (record == nullptr || record->size < sizeof(MessageRecord) + 2) return;
  if (reinterpret_cast<const uint8_t*>(record + 1)[1] == 0) return;
  // the pop-up requester's incompatible-save notice
  KtLog::outputArgs("GAME", "UiCommon: the save is incompatible\n");
  if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestSaveIncompatible();
}

// Without a lead player or profile this does nothing, which lets the constructor call it before
// either exists.
void UiCommon::clearPlayAssistFlags() {
  Player* lead = UiCommon::getLeadPlayer();
  if (lead == nullptr || lead->profile == nullptr) return;
  lead->profile->driver.assistsPaid = 0;
  lead->profile->driver.assistsCancelled = 0;
}

// Returns to the race page from whatever page covers it. It acts only in the race phase, and when
// the race page is already current only the pending push is looked at.
void UiCommon::resumeRace() {
  if (UiFlow::instance().phase != UiFlow::kRace) return;
  MenuPageHistory& pages = MenuPageHistory::instance();
  const int32_t page = pages.getCurrentPageIndex();
  if (page != MenuPageHistory::kGame) {
    // the pause page and the tutorial only return; elsewhere the race itself is unpaused here
    if (page == MenuPageHistory::kInGameTutorial) {
      UiOverlays::get().hideHelp();
      UiOverlays::get().hideImageTutorial();
    }
    // Popping is tried only when the race page is in the history, so there is a page to return to.
    if (pages.isInHistory(MenuPageHistory::kGame)) (void)pages.popPage(MenuPageHistory::kGame, 1, 1);
    if (page != MenuPageHistory::kPause && page != MenuPageHistory::kInGameTutorial) unpauseRace();
  }
  // A page still queued would cover the race again right after the return, so its push is
  // cancelled; a queued push of the race page itself is kept.
  if (pages.pendingPush >= 0 && pages.pendingPush != MenuPageHistory::kGame) pages.pendingPush = -1;
}

void UiCommon::unpauseRace() {
  UiOverlays::get().hideBackingFade();
  if (m_environment != nullptr) m_environment->endPauseBlur();
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playUnpause();
  // Without a UiSystem the event goes out directly through UiEvents, so the unpause does not
  // depend on that object.
  if (UiSystem* ui = UiSystem::instance()) ui->fireUiEvent("RaceUnpause", 0);
  else (void)UiEvents::send("RaceUnpause");
}

// Each element is blended on its own and t is not clamped: 4 and 8 at t 0.25 give 5. Rotations are
// not made orthonormal again, so axes shorten between distant orientations, and halfway through a
// half turn they collapse to zero.
void UiCommon::lerpMatrix(KtMatrix4& out, const KtMatrix4& from, const KtMatrix4& to, float t) {
  const float s = 1.0f - t;
  for (int c = 0; c < 4; ++c)
    out.col[c] = {from.col[c].x * s + to.col[c].x * t, from.col[c].y * s + to.col[c].y * t,
                  from.col[c].z * s + to.col[c].z * t, from.col[c].w * s + to.col[c].w * t};
}

// The Marsaglia polar method: points are drawn in a square until one falls inside the unit circle.
// Zero is rejected as well, since the logarithm and the division need s above 0. With u and v both
// 0.5, s is 0.5 and the factor about 1.665, so mean 10 and sigma 2 give about 11.67. The number of
// draws varies per call, which matters to anyone replaying the generator's sequence.
float UiCommon::gaussianRandom(KtRandom& generator, float mean, float sigma) {
  float u, v, s;
  do {
    u = generator.rangeFloat(-1.0f, 1.0f);
    v = generator.rangeFloat(-1.0f, 1.0f);
    s = u * u + v * v;
  } while (!(s > 0.0f && s < 1.0f));
  return mean + sigma * u * std::sqrt(-2.0f * std::log(s) / s);
}

void UiCommon::getPlayerColour(uint32_t& out, int32_t player) {
  // White is written first, so a player out of range, a missing entry or an entry without a colour
  // all leave a usable result.
  out = 0xFFFFFFFFu;
  if (player < 0 || player > 3) return;
  const GameValueEntry* entry = s_playerColours[player];
  const uint32_t* colour = entry != nullptr ? GameValueColour::getColour(entry->value) : nullptr;
  if (colour != nullptr) out = *colour;
}

float UiCommon::getStateFrameTime(int32_t marker) {
  return marker >= 0 && marker <= 5 ? static_cast<float>(marker * 10) / 60.0f : 0.0f;
}

float UiCommon::getStarFrame(int32_t colour) { return colour >= 0 && colour <= 7 ? static_cast<float>(colour * 10) / 60.0f : 0.0f; }

// Negative licences are stopped before the conversion to unsigned; those above 6 get 0 from
// getMarkerFrameTime.
float UiCommon::getLicenceStarFrame(int32_t licence) {
  return licence >= 0 ? getMarkerFrameTime(static_cast<uint32_t>(licence)) : 0.0f;
}

float UiCommon::getMarkerFrameTime(uint32_t marker) {
  // Entry 0 sits last on the timeline, at 70 / 60 or about 1.17 seconds, while 1 to 6 follow in
  // order from 10 / 60 to 1 second. That is why the frame cannot simply be computed as marker
  // times 10.
  static const int32_t kFrames[7] = {70, 10, 20, 30, 40, 50, 60};
  return marker <= 6 ? static_cast<float>(kFrames[marker]) / 60.0f : 0.0f;
}

// Unlike getMarkerFrameTime, step 0 is time 0 here, and step 7 is the last at 70 / 60 seconds.
float UiCommon::getFrameTime(int32_t step) {
  return step >= 0 && step <= 7 ? static_cast<float>(step * 10) / 60.0f : 0.0f;
}
