// The game's analytics events: the record game code builds, its "key^value^" parameter text, the
// send operations that hand events from the game's thread to the main thread's analytics manager,
// and the bridges from game code to that manager. Also the marketing-content calls.
#pragma once

#include <cstdint>

class Player;
class ProfileAnalytics;

// An event built on the caller's stack: its name and its pairs, written by appendParams.
class AnalyticsEvent {
public:
  virtual const char* name() const = 0;
  // Writes "SubEventID" first when subEventId is not null, then the event's pairs, into
  // [dst, end); true when every pair fitted.
  virtual bool appendParams(char* dst, char* end, const char* subEventId) const = 0;

protected:
  ~AnalyticsEvent() = default;
};

struct AnalyticsParameter {
  const char* key;
  const char* value;
};

// An event of text pairs (the parameters must outlive the send call).
class AnalyticsTextEvent final : public AnalyticsEvent {
public:
  AnalyticsTextEvent(const char* name, const AnalyticsParameter* parameters, uint32_t count)
      : m_name(name), m_parameters(parameters), m_count(count) {}
  const char* name() const override { return m_name; }
  bool appendParams(char* dst, char* end, const char* subEventId) const override;

private:
  const char* m_name;
  const AnalyticsParameter* m_parameters;
  uint32_t m_count;
};

class AnalyticsEvents {
public:
  static constexpr uint32_t kMaxText = 1024;
  static constexpr uint32_t kSubEventIdLength = 32;

  // Each appends "key^value^" and a NUL at dst and returns the position of that NUL; null when
  // dst is null or the pair does not fit (the pair, its NUL and one spare byte must lie below
  // end). A "^" or "\" inside a text value is written escaped with "\".
  static char* appendInt(const char* key, int32_t value, char* dst, const char* end);
  static char* appendString(const char* key, const char* value, char* dst, const char* end);
  static char* appendBool(const char* key, bool value, char* dst, const char* end);
  static char* appendFloat(const char* key, float value, char* dst, const char* end);

  static void send(const AnalyticsEvent& event);
  static void sendWithSubEventId(const AnalyticsEvent& event, const char* subEventId);
  // One new SubEventID from the first event's name, shared by all, delivered in argument order.
  static void sendPair(const AnalyticsEvent& a, const AnalyticsEvent& b);
  static void sendTriple(const AnalyticsEvent& a, const AnalyticsEvent& b, const AnalyticsEvent& c);
  static void sendQuad(const AnalyticsEvent& a, const AnalyticsEvent& b, const AnalyticsEvent& c,
                       const AnalyticsEvent& d);
  static void sendUserProperty(const AnalyticsEvent& event);
  // A new SubEventID (valid until the next call on this thread); null without a manager.
  static const char* generateSubEventId(const char* name);
  // Formats the event into a 1024-byte buffer (a text that does not fit drops the event) and
  // queues its delivery on the main queue.
  static void dispatch(const AnalyticsEvent& event, const char* subEventId, bool isUserProperty);

  // An event of text pairs.
  static void send(const char* name, const AnalyticsParameter* parameters, uint32_t count);
  // The application's reports: at start "APP_Memory", "APP_StartEvent" and the start-up user
  // properties; the pause; the resume (sending switched by "send_analytics_preference" first)
  // followed by "APP_Config"; the front end's debug load.
  static void logAppStart();
  static void logAppPause();
  static void logAppResume();
  static void logAppConfig();
  static void logDebugLoad(int32_t frontEndState);
  // "BootStall" with the boot page's step (1-4) when the boot has waited a minute.
  static void logBootStall(int32_t step);
  // What the platform tells "APP_Config", apart so that any platform's answers can be reported.
  struct AppConfig {
    bool audioOff = false;
    bool userMusic = false;
    bool reachable = false;
    uint32_t freeRamKb = 0;
    const char* audioRoute = nullptr;  // null: the platform reports no output
  };
  static void logAppConfig(const AppConfig& config);
  // The device id's model text; the machine name for ids past the table.
  static const char* deviceModelText(int32_t id, const char* machineName);
  // "Headphones" or "Speaker" for those route names in any case, else "Unknown".
  static const char* audioRouteGroup(const char* route);
  // The shared content of a share kind; "Unknown" for kinds without one (1 among them).
  static const char* sharedContentText(int32_t kind);
  // The exit of the page left and the enter of the page entered; nothing when either index is
  // outside the menu's 25 pages.
  static void logPageChange(int32_t pageLeft, int32_t pageEntered);
  static void logFacebookLinked(const Player* player);
  static void logGameCenterAccessed();
  static void logShare(const Player* player, const char* status, int32_t kind, const char* network);
  // Whether the main local player owns the coin (experience) multiplier play assist.
  static bool isCoinMultiplierOwned();
  static bool isXpMultiplierOwned();
  // The marketing placements of the multiplier prompts (750 Stars or more: the experience one),
  // the unlimited energy and the locked goals.
  static void promptMultiplier(const Player* player);
  static void promptUnlimitedEnergy();
  static void promptLockedGoals();
  // Which multiplier placement the player's Stars consider: 8 (experience) or 7 (coins).
  static int32_t multiplierPlacement(uint32_t stars) { return stars >= 750 ? 8 : 7; }

  // The player's answer to a pop-up of kind 0-3 ("MONE_Notification" and the kind's text).
  static void logNotificationResponse(const Player* player, uint32_t kind, const char* response);
  static void logOutOfSessionsHit(const Player* player, int32_t secondsToRecharge, const char* response);
  // A level skip bought on the experience results: the two required XP figures come from the
  // level table of the old and the next level.
  struct LevelSkip {
    uint32_t oldLevel = 0;  // 0-based
    int32_t costInGems = 0;
    uint32_t xp = 0;
    uint32_t levelXp = 0;
    uint32_t nextLevelXp = 0;
    int32_t eventDifficulty = 0;
    bool alreadyLevelled = false;
    uint32_t goodPerformances = 0;
    uint32_t failedPerformances = 0;
  };
  static void logPlayerLevelSkipped(const Player* player, const LevelSkip& skip);
  // (xp - L) * 100 / (N - L) in unsigned arithmetic; 0 when L equals N.
  static uint32_t percentageThroughLevel(uint32_t xp, uint32_t levelXp, uint32_t nextLevelXp);
  // Adds to or sets one of the player's session counters; nothing without a player, for a remote
  // player or a counter out of range.
  static void addSessionCounter(Player* player, uint32_t counter, int32_t amount);
  static void setSessionCounter(Player* player, uint32_t counter, int32_t value);
  // A currency change (currency 0 coins, 1 gems; a spend negative) of the main local player: each
  // coin change adds to its reason's counter, and the race's reasons (1, 5-10) stay held there
  // until the race's results report them. Nothing for another player or a reason out of range.
  static void logCurrencyChange(Player* player, uint32_t currency, float amount, int32_t storeItem, uint32_t reason,
                                bool flush);
  // A won daily challenge's results closed: whether the social bonus was paid and whether the
  // player tried to sign in for it.
  static void logDailyResult(bool bonusGranted, bool signInTried);
  // The held reasons' counters of the main local player, reported in reason order once a race's
  // results are processed; the counters keep their totals.
  static void flushHeldCoins(Player* player);
  // A store pack's name and its "category" (a text, or a number naming a store category); "" for
  // none. Valid until the next call on this thread.
  static const char* storeItemName(int32_t row);
  static const char* storeItemCategory(int32_t row);
  // The text of a coin reason; "" out of range.
  static const char* coinReasonText(uint32_t reason);
  // The name of a front-end page (-1: the page the current one was reached from); "Unknown" for
  // none or an index past the table.
  static const char* pageName(int32_t page = -1);
  static bool isHeldCoinReason(uint32_t reason) { return reason <= 10 && ((0x7e2u >> reason) & 1u) != 0; }

  // The shop's reports; page -1 is the page the current one was reached from. Each of these
  // reports a local player only.
  // A shop category's text ("Liveries" ... "PlayAssists"), other for any other index.
  static const char* storeCategoryText(int32_t category, const char* other);
  // 0 "Exit", 1 "Tap", 2 "Scroll", 3 "Buy", else "Unknown".
  static const char* shopResponseText(int32_t response);
  // "MONE_StoreAccessed", sent by the shop page at each interaction with the cheapest price it
  // found among its items.
  static void logShopVisit(const Player* player, int32_t category, int32_t page, int32_t response, int32_t cheapest);
  static void logShopEntry(const Player* player, int32_t category);
  static void logCurrencyPlateTapped(const Player* player, int32_t page = -1);
  // The confirmation pair of a pack bought in the game's currencies, then the purchase to the
  // analytics manager (currency 1 for a Stars price, 2 for gems).
  static void logPurchaseConfirmed(const Player* player, int32_t category, int32_t row, int32_t currency, float cost);
  // A delivered store pack: "MONE_PackPurchase", then the coin-pack, driver and perk-booster
  // reports its items and category call for.
  static void logPackDelivered(const Player* player, int32_t row, int32_t page = -1);
  // Nothing when the player is VIP already.
  static void logVipOfferViewed(const Player* player, const char* response, bool alreadyVip);
  // The VIP flag went from clear to set (fromSave: by a loaded save).
  static void logVipAcquired(const Player* player, bool fromSave, const char* licence);
  // The display name of the player's licence, as the progress reports name it.
  static const char* licenceName(const Player& player, char* out, uint32_t size);
  static void logWelcomeOfferViewed(const Player* player, const char* response);
  static void logWelcomeOfferPurchased(const Player* player, float offerSecondsLeft, int32_t pricePaid);
  static void logManualSessionRefill(const Player* player, int32_t previousSessionCount);
  // The retry pop-up after a race, answered with or without the driver's energy.
  struct RetryAnswer {
    bool hasEnergy = true;
    int32_t position = 0;  // 0-based
    const char* response = "";
    int32_t costInCoins = 0;
    const char* raceType = "";
    int32_t bonusesOffered = 0;
  };
  static void logRetryAnswered(const Player* player, const RetryAnswer& retry);
  // The equipped assists' names (null or "" for an empty slot), at every race start.
  static void logPlayAssistsPurchased(const Player* player, const char* const assists[3], const char* nextRaceType);
  // A results reel spin: counts the save's lifetime spins, and the first coin or gem spin of a
  // save is reported once.
  enum ReelKind : int32_t { kFreeReel = 0, kCoinReel = 1, kGemReel = 2 };
  static void logReelSpin(const Player* player, int32_t reel, const char* reelText, int32_t spinsAvailable);
  static void logRaceCoinsBreakdown(const Player* player, int32_t totalEarned, int32_t fromPickups, const char* track,
                                    const char* raceMode);
  struct DailyChallenge {
    int32_t day = 0;  // the player's daily-challenge day
    int32_t socialBonus = 0;  // 0 when the bonus does not apply
    bool linkTapped = false;
    int32_t bonusSpend = 0, normalBonusSpend = 0;
  };
  // The completed challenge's report, then its day's.
  static void logDailyChallengeCompleted(const Player* player, const DailyChallenge& daily);
  static void logDailyChallengeDay(const Player* player, const DailyChallenge& daily);
  static void logDailyChallengeExpired(const Player* player, const DailyChallenge& daily, const char* response);

  // The tutorial progress reports. Report n (its event named by entry n of the table) fires once
  // per profile: only while bit n of the analytics section's "EventDone" is clear and the bit it
  // waits for is set, never during a network session; the bit is set before the send.
  enum TutorialReport : uint32_t {
    kStartApp = 0, kMainMenuSelection = 1, kControlsTutorial = 2, kControlsSelected = 3, kOverdriveTutorial = 4,
    kOverdriveTutorialComplete = 5, kBoostTutorial = 6, kBoostTutorialComplete = 7, kPhase1Complete = 8,
    kPowerupTutorial = 9, kPowerupTutorialComplete = 10, kPhase2Complete = 11, kFacebookLogin = 12,
    kFirstReturnToFrontEnd = 13, kEquippedPerk = 14, kReturnToEventSelect = 15, kBonusTutorial = 17,
    kFirstRaceStarted = 19, kFirstRaceComplete = 20, kSecondReturnToFrontEnd = 21, kSpecialEventStarted = 24,
    kSpecialEventComplete = 25, kSpecialEventReturnToFrontEnd = 26, kPurchasedEquipment = 27,
    kReturnToEventSelectAgain = 28, kCoinDoubler = 29, kSecondRaceStarted = 30, kFirstQuit = 31
  };
  static constexpr uint32_t kTutorialNames = 35;
  static const char* const kTutorialNameTable[kTutorialNames];
  // text is the SelectedOption of report 1 and the OutfitName of report 27; flag the DidShowHint
  // of reports 6 and 7. Nothing for an unknown report or a player without a profile.
  static void reportTutorialStep(Player* player, uint32_t report, const char* text = nullptr, bool flag = false);
  // A report without values, from the section's own tutorial state.
  static void reportTutorialState(ProfileAnalytics& section, uint32_t report);
  // A race starts: its reports, triggers and the equipment snapshot, in their order.
  static void reportRaceStart(Player* player);
  // The player is back in the front end; true when a losing streak's placement was shown.
  static bool reportReturnToFrontEnd(Player* player);
  // The control scheme as the reports name it ("Tilt flipped", "Touch ", "GamePadAnalogue"...),
  // formatted into out (24 bytes are enough).
  static const char* controlSchemeText(const Player& player, char* out, uint32_t size);
  // The social-network link result 0-4 as reported; "Unknown Error" past them.
  static const char* facebookLinkText(int32_t result);
  // The player snapshots, sent as user properties.
  static void logProgressSnapshot(const Player* player);
  static void logEquipmentSnapshot(const Player* player);

  // The game events of a local player ("GAME_"). A career race's start and completion share the
  // SubEventID made at its start; nothing is sent for a remote player.
  static void logCareerRaceStart(Player* player);
  static void logRaceCompleted(Player* player);
  static void logRaceRestarted(const Player* player);
  // "GAME_EventDiff_<d>" for d from -4 to 6, the two open ends beyond.
  static const char* eventDifferentialName(int32_t difference, char* out, uint32_t size);
  // "Boss", "Daily" (the "Challenge" mode) or "Normal" in an event, else "Practise".
  static const char* raceTypeText();
  // The id the current career race's parts share ("" before the first start): 15 characters.
  static const char* careerSubEventId();
  static void setCareerGateFlag(bool flag);
  static void logPlayerLevelUp(const Player* player);
  static void logEnergyChange(int32_t change, const char* cause, int32_t driver);
  static void logPerkEquipped(const Player* player, int32_t driver, uint32_t perk, bool replaced);
  static void logPerkSold(const Player* player, uint32_t perk);
  static void logStarAwarded(const Player* player, int32_t stars);
  // A goal by its first descriptor word (bits 2-3 its duration: "Short", "Medium", "Long").
  static void logGoalGenerated(const Player* player, uint32_t goal, int32_t goalTable);
  static void logGoalCompleted(const Player* player, uint32_t goal, int32_t goalTable, bool skipped);
  static const char* goalDurationText(uint32_t goal);
  static void logAchievement(int32_t achievement);
  static void logReturnFromNotification(const char* notificationType);
  static void logCupUnlocked(const Player* player);
  static void logDriverSelected(const Player* player, int32_t previousDriver);
  static void logDialogResponse(const char* response, const char* messageId);
  static void logMusicToggled();
  static void logSoundToggled();
  static void logTermsAccessed();
  static void logCreditsAccessed();
};

// Game code's way to the main thread's analytics manager. The queued ones run on the main queue
// and do nothing when no manager exists by then.
class AnalyticsBridge {
public:
  static void createManager();
  static void onAppResume();
  static void onAppPause();
  static void setEnabled(bool enabled);
  // name must be static text: it is read later on the main thread.
  static void logEventName(const char* name);
  static void logVirtualCurrencyPurchase(const char* item, int quantity, int cost, int currency);
  static void logGiftedCurrency(int currency, int amount);
  static void setGameStateDescription(const char* text);
  // Copies the description into out (size bytes); "Analytics not initialised" without a manager.
  static const char* gameStateDescription(char* out, uint32_t size);
  static bool hasUpdatedSinceLastLaunch();
  static bool isDevDevice();
};
