// The application's and the social reports ("APP_", "UM_", "SOCIAL_"), the play-assist queries
// and the marketing prompts that game code reaches through the analytics.
#include "analytics_events.h"

#include "analytics/analytics_field_event.h"
#include "analytics/analytics_save_data.h"
#include "analytics/kova_promo.h"
#include "base/core/kt_string.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "game_services.h"
#include "platform/host/kt_device.h"
#include "platform/host/kt_platform.h"
#include "player.h"
#include "players_system.h"
#include "save/cloud_save.h"
#include "user_preferences.h"

#include <cstdio>
#include <cstdlib>

namespace {
// A malloc'd platform text, freed with the holder.
struct PlatformText {
  // The holder takes over the pointer it is given. A platform call that yielded null needs no
  // special case, as free accepts null.
  explicit PlatformText(char* text) : text(text) {}
  ~PlatformText() { std::free(text); }
  // Two holders of one block would free it twice, so copying is ruled out.
  PlatformText(const PlatformText&) = delete;
  PlatformText& operator=(const PlatformText&) = delete;
  // The pointer is borrowed: it dies with the holder, and a null text comes back as null, which
  // the audio route report relies on.
  const char* get() const { return text; }
  char* text;
};

// Turns the assist's data name into its index under "unlocks.playassists", then asks the player's
// unlocks about that index. Ownership is kept by position, so the name is looked up afresh on each
// call. A missing player, profile or database counts as not owned.
bool ownsPlayAssist(const char* name) {
  const Player* player = PlayersSystem::findLocalPlayer(0);
  GameValueDatabase* values = GameValueDatabase::instance();
  if (player == nullptr || player->profile == nullptr || values == nullptr) return false;
  const int32_t index = GameValueCollection(values, "unlocks.playassists", "PlayAssist").indexOfInstance(name);
  // The index is tested first, so a name that was not found (a negative index) never reaches the
  // unlock lookup and simply reads as not owned.
  return index >= 0 && player->profile->unlocks.isItemUnlocked(kUnlockPlayAssists, index);
}

// Unsigned like the licence it is compared with in promptLockedGoals, so that comparison involves
// no sign conversion.
uint32_t slotRequirement(int32_t) { return 0; }

// Shared by the start event and the user property, so both carry the same model text for one
// device.
const char* modelText() {
  const KtDevice* device = KtDevice::getInfo();
  return AnalyticsEvents::deviceModelText(device->id, device->machineName);
}

// The social reports' statistics of a player.
struct SocialFigures {
  // These zeros are what gets reported for a player without a profile.
  int32_t timePlayed = 0, xp = 0, gems = 0, stars = 0;
};
// Cannot fail: without a player or profile the zeros stay, and the social reports still go out.
// The wider profile values are narrowed here because the report fields are int32_t.
SocialFigures socialFigures(const Player* player) {
  SocialFigures out;
  if (player != nullptr && player->profile != nullptr) {
    out.timePlayed = static_cast<int32_t>(player->profile->stats.playTime);
    out.xp = static_cast<int32_t>(player->profile->driver.level.experience);
    out.gems = static_cast<int32_t>(player->profile->experience.getResource(kGems));
    // The same kStars resource is what the "GAME_" reports send as coins; the social reports name
    // it stars.
    out.stars = static_cast<int32_t>(player->profile->experience.getResource(kStars));
  }
  return out;
}
} // namespace

// A null machine name is replaced by an empty text, so deviceName gets a valid pointer whatever
// the device info holds.
const char* AnalyticsEvents::deviceModelText(int32_t id, const char* machineName) {
  return KtDevice::deviceName(id, machineName != nullptr ? machineName : "");
}

// Folds the platform's route names into three fixed groups, ignoring case: "headphones" and
// "HEADPHONES" both give "Headphones". Null and unlisted routes give "Unknown". The results are
// literals, so the caller has nothing to free or copy.
const char* AnalyticsEvents::audioRouteGroup(const char* route) {
  if (route == nullptr) return "Unknown";
  if (KtString::compareNoCase(route, "Headphones") == 0) return "Headphones";
  if (KtString::compareNoCase(route, "Speaker") == 0) return "Speaker";
  return "Unknown";
}

// The position in the table is the kind, so entries must keep their order and new ones go at the
// end. Kind 2 gives "Class B license" and kind 10 "Player Level Up"; -1 and 11 fall outside and
// give "Unknown", the same text as kind 1.
const char* AnalyticsEvents::sharedContentText(int32_t kind) {
  static const char* const kTexts[] = {"Class D license",        "Unknown",         "Class B license",
                                       "Class A license",        "Class S license", "First Vantor Max Level",
                                       "Additional Vantor Max Level", "Custom Driver Max Level", "Legendary Perk",
                                       "Boss Beaten",            "Player Level Up"};
  // The bound comes from the array itself, so an added text is reachable without touching this
  // line.
  return kind >= 0 && kind < static_cast<int32_t>(sizeof(kTexts) / sizeof(kTexts[0])) ? kTexts[kind] : "Unknown";
}

void AnalyticsEvents::logAppStart() {
  // Memory is measured in kilobytes, whereas the two disk figures of the same event are in
  // megabytes.
  const int32_t freeRam = static_cast<int32_t>(KtPlatform::getFreeMemoryKilobytes());
  send(AnalyticsFieldEvent("APP_Memory", {intField("MbFree", static_cast<int32_t>(KtPlatform::getFreeDiskMegabytes())),
                                          intField("MbTotal", static_cast<int32_t>(KtPlatform::getTotalDiskMegabytes())),
                                          intField("FreeRAM", freeRam)}));
  // The holders are named locals so that the texts stay allocated until the function returns. The
  // fields of both reports below are built from these raw pointers, which a temporary holder would
  // free at the end of its own statement.
  const PlatformText locale(KtPlatform::copyLocaleIdentifier());
  const PlatformText zone(KtPlatform::copyTimeZoneName());
  const PlatformText system(KtPlatform::copySystemVersion());
  const PlatformText version(KtPlatform::copyBundleShortVersion());
  // The bundle version goes out only with the user property; the start event carries the short
  // version instead.
  const PlatformText build(KtPlatform::copyBundleVersion());
  send(AnalyticsFieldEvent("APP_StartEvent", {textField("Locale", locale.get()), textField("TimeZone", zone.get()),
                                              textField("Model", modelText()), textField("OSVersion", system.get()),
                                              textField("AppVersion", version.get())}));
  sendUserProperty(AnalyticsFieldEvent(
      "", {textField("Locale", locale.get()), textField("BuildVersion", build.get()), textField("Model", modelText())}));
}

// Combines the bridge's description of the game state with the time since the last pause, which is
// sent as text rather than as a number.
void AnalyticsEvents::logAppPause() {
  char status[128];
  AnalyticsBridge::gameStateDescription(status, sizeof(status));
  AnalyticsSaveData* save = AnalyticsSaveData::get();
  char minutes[16];
  // Whole-number division drops the remainder: 150 becomes "2" and 59 becomes "0". Without save
  // data the text is "0". Sixteen bytes hold the ten digits of the largest 32-bit value and the
  // terminator.
  std::snprintf(minutes, sizeof(minutes), "%u", save != nullptr ? save->updateTimeSinceLastPause() / 60 : 0u);
  send(AnalyticsFieldEvent("APP_PauseEvent", {textField("GameStatus", status), textField("TimeSinceLastPause (min)", minutes)}));
}

// The preference is read again on every resume, with true as the default, so a player who has not
// chosen counts as switched on.
void AnalyticsEvents::logAppResume() {
  // queued before the name, so a switched-off analytics never passes the resume on
  AnalyticsBridge::setEnabled(UserPreferences::getBool(UserPreferences::kSendAnalytics, true));
  AnalyticsBridge::logEventName("APP_ResumeEvent");
}

// Collects the live platform state into an AppConfig and leaves the sending to the overload below.
void AnalyticsEvents::logAppConfig() {
  AppConfig config;
  config.audioOff = KtPlatform::isVolumeMuted() != 0;
  config.userMusic = KtPlatform::isOtherAudioPlaying() != 0;
  config.reachable = KtPlatform::isInternetReachable() != 0;
  config.freeRamKb = KtPlatform::getFreeMemoryKilobytes();
  // config.audioRoute will point into this holder without owning the text, so the holder has to
  // live until logAppConfig(config) has returned.
  const PlatformText route(KtPlatform::copyAudioRouteName());
  config.audioRoute = route.get();
  logAppConfig(config);
}

// Reads nothing but the struct it is given, so the caller decides every reported value.
void AnalyticsEvents::logAppConfig(const AppConfig& config) {
  // no output on the route (or none this host can name): reported as "None", grouped "Unknown"
  send(AnalyticsFieldEvent("APP_Config", {boolField("AudioOff", config.audioOff), boolField("UserMusic", config.userMusic),
                                          boolField("Reachable", config.reachable),
                                          intField("FreeRAM", static_cast<int32_t>(config.freeRamKb)),
                                          textField("AudioRoute", config.audioRoute != nullptr ? config.audioRoute : "None"),
                                          textField("AudioRouteGroup", audioRouteGroup(config.audioRoute))}));
}

// Goes out as a user property, not as an ordinary event. Without a current cloud save the state is
// reported as 0.
void AnalyticsEvents::logDebugLoad(int32_t frontEndState) {
  const CloudSave* cloud = CloudSave::current();
  const int32_t cloudState = cloud != nullptr ? cloud->getDebugValue() : 0;
  sendUserProperty(AnalyticsFieldEvent("APP_DebugLoad", {intField("FEState", frontEndState), intField("CloudState", cloudState)}));
}

// Builds its single parameter by hand instead of through AnalyticsFieldEvent. The parameter points
// at the local text, so both must stay in scope until send returns. The longest int32_t,
// "-2147483648", takes 12 bytes with its terminator.
void AnalyticsEvents::logBootStall(int32_t step) {
  char text[16];
  (void)KtString::format(text, sizeof(text), "%d", step);
  const AnalyticsParameter parameter = {"step", text};
  send("BootStall", &parameter, 1);
}

// One page change makes two events, each naming the other page. Going from a page named Shop to
// one named Garage sends "UM_Shop_Exit" with ExitTo "Garage", then "UM_Garage_Enter" with CameFrom
// "Shop".
void AnalyticsEvents::logPageChange(int32_t pageLeft, int32_t pageEntered) {
  // Both indices go straight into kPageNames, so both are checked first. One bad index drops the
  // whole change, which keeps exits and entries paired.
  if (pageLeft < 0 || pageLeft >= MenuPageHistory::kPages || pageEntered < 0 || pageEntered >= MenuPageHistory::kPages) return;
  const char* left = MenuPageHistory::kPageNames[pageLeft];
  const char* entered = MenuPageHistory::kPageNames[pageEntered];
  // One buffer serves both event names, so the exit event must be sent before the entry name is
  // written over it. A name too long for 64 bytes is cut.
  char name[64];
  std::snprintf(name, sizeof(name), "UM_%s_Exit", left);
  send(AnalyticsFieldEvent(name, {textField("ExitTo", entered)}));
  std::snprintf(name, sizeof(name), "UM_%s_Enter", entered);
  send(AnalyticsFieldEvent(name, {textField("CameFrom", left)}));
}

void AnalyticsEvents::logFacebookLinked(const Player* player) {
  const SocialFigures v = socialFigures(player);
  // socialFigures hides a missing profile behind zeros, so the check is repeated here before the
  // profile is read for the location.
  const char* location = player != nullptr && player->profile != nullptr ? player->profile->analytics.startedFrom : "Unknown";
  send(AnalyticsFieldEvent("SOCIAL_LinkedFacebook", {intField("TotalTimePlayed", v.timePlayed), intField("TotalDriverXP", v.xp),
                                                     intField("CurrentGems", v.gems), intField("CurrentStars", v.stars),
                                                     textField("Location", location)}));
}

void AnalyticsEvents::logGameCenterAccessed() {
  send(AnalyticsFieldEvent("SOCIAL_GameCenterAccessed", {textField("SectionAccessed", "Achievements")}));
}

// The sharing player may be null or without a profile; the share is then reported with zero
// figures.
void AnalyticsEvents::logShare(const Player* player, const char* status, int32_t kind, const char* network) {
  const SocialFigures v = socialFigures(player);
  // The longest text in the table, "Additional Vantor Max Level", needs 28 bytes with its
  // terminator. An added entry of 32 characters or more would be cut here.
  char content[32];
  KtString::copyBounded(content, sharedContentText(kind), sizeof(content));
  send(AnalyticsFieldEvent("SOCIAL_Share1", {textField("Status", status), textField("SharedContent", content),
                                             intField("TotalTimePlayed", v.timePlayed), intField("TotalDriverXP", v.xp),
                                             intField("CurrentGems", v.gems), intField("CurrentStars", v.stars),
                                             textField("SocialNetwork", network)}));
}

// The text is a key into the play-assist data, not a label: if the entry were renamed there, this
// would answer false.
bool AnalyticsEvents::isCoinMultiplierOwned() { return ownsPlayAssist("Coins Multiplier 1"); }
bool AnalyticsEvents::isXpMultiplierOwned() { return ownsPlayAssist("Xp Multiplier 1"); }

// The player's stars pick the placement, and the placement picks which ownership counts. Nothing
// is shown to an owner of the matching multiplier or while the profile's doublerPrompt is 0.
void AnalyticsEvents::promptMultiplier(const Player* player) {
  if (player == nullptr || player->profile == nullptr) return;
  const int32_t placement = multiplierPlacement(player->profile->experience.getResource(kStars));
  // Placement 8 goes with the XP multiplier, any other with the coin multiplier. Owning one
  // therefore does not suppress the prompt for the other. A new placement from multiplierPlacement
  // would fall on the coin side.
  if (placement == 8 ? isXpMultiplierOwned() : isCoinMultiplierOwned()) return;
  if (player->profile->analytics.doublerPrompt != 0) KovaPromoBridge::showPlacement(placement);
}

void AnalyticsEvents::promptUnlimitedEnergy() { KovaPromoBridge::showPlacement(9); }

void AnalyticsEvents::promptLockedGoals() {
  // every slot's licence requirement is 0 in this game, so no licence is ever below it
  const Player* player = PlayersSystem::findLocalPlayer(0);
  if (player == nullptr || player->profile == nullptr) return;
  const uint32_t licence = player->profile->experience.getResource(kLicense);
  // The return ends the loop at the first slot whose requirement exceeds the licence, so one call
  // shows at most one placement.
  for (int32_t slot = 0; slot < 3; ++slot)
    if (licence < slotRequirement(slot)) return KovaPromoBridge::showPlacement(5);
}
