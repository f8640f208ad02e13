// UiCommon: the game UI's one object of shared helpers: the UI's random generator, the spinning
// indicator, the server-time clock, perk collection during a purchase, cached game values, and
// the text, number and markup helpers every page uses.
#pragma once

#include "framework/message_system.h"
#include "framework/network/network_time_request.h"
#include "ui/framework/ui_requests.h"

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "base/time/kt_random.h"
#include "ui/kt_shared_string.h"

#include <cstddef>
#include <cstdint>

class CupDatabaseEntry;
class DriverInfoDatabaseEntry;
class DriverLiveryDatabaseEntry;
class Player;
struct PlayerProfile;
class UiPauseBlur;
class KartLiveryDatabaseEntry;
class KtLanguageTableSet;
struct GameValueEntry;
struct RaceEntrantSlot;
class UiButtonDefault;
class UiControl;

// What a picture control is handed: the placeholder look, the folder and the image name. An
// operation leaves an output it has nothing for untouched (callers set their defaults).
struct UiImageRef {
  const char* silhouette = nullptr;
  const char* folder = nullptr;
  const char* image = nullptr;
};

class UiCommon {
public:
  static constexpr float kTwoPi = 6.2831855f;
  static constexpr float kRequestSpacing = 5.0f;   // seconds between time requests at least
  static constexpr float kFrontEndRefresh = 180.0f;  // seconds between front-end requests
  static constexpr float kTrustedFor = 3600.0f;      // seconds of frame time a server time is kept
  static constexpr int32_t kMaxCollectedPerks = 6;
  static constexpr size_t kWorkBuffer = 1024;  // the markup helpers' result, terminator included
  static constexpr size_t kMaxTagName = 63;

  // Null before construction and after destruction.
  static UiCommon* instance();

  UiCommon();
  ~UiCommon();
  UiCommon(const UiCommon&) = delete;
  UiCommon& operator=(const UiCommon&) = delete;

  // Reseeds, forms the position keys, starts the server clock and subscribes to the bus.
  void init(uint32_t seed);
  void shutdown();
  // Finds the tweakables once (a missing key reads 0).
  void loadTweakables();
  // The spinner and the server clock; frontEnd: the UI is in the front end.
  void update(float dt, bool frontEnd);
  // The localiser is ready: the position suffixes and separators take their texts.
  void onBootComplete();
  // Code 2 (back to the foreground) drops the server time and asks for a new one.
  void onApplicationEvent(int32_t code);
  void onPerkAcquired(MessageRecord* record);
  // {header, byte signed in}: a signed-in lead player has linked Game Center.
  void onGameCenterSignIn(MessageRecord* record);
  // {header, byte loaded, byte incompatible}: an incompatible save raises its notice.
  void onSaveLoadingFinished(MessageRecord* record);
  // The environment whose pause blur resumeRace ends and the tutorial picture starts (null: none).
  void setEnvironment(UiPauseBlur* environment) { m_environment = environment; }
  UiPauseBlur* getEnvironment() const { return m_environment; }

  // Developer builds only (nothing in the game enables it): shifts both clocks by seconds,
  // backwards when subtract is set.
  static void setDeveloperTimeOffset(bool enabled, bool subtract, int32_t seconds);
  int32_t getCurrentTime() const;
  // The calendar clock getCurrentTime reads (null: the system's); tests hold it still.
  static void setClock(int32_t (*clock)());
  bool hasServerTime() const;
  int32_t getServerTime() const;
  // immediate: the next update may send it at once.
  void requestServerTime(int32_t immediate);
  // Leaves the pause or tutorial page for "mp_game"; see the cpp.
  void resumeRace();
  void startPerkCollection();
  // Ends the collection of a purchase: a perk summary for what was collected, then the list is
  // cleared and later perks go to the profile again.
  void finishPerkCollection();
  // The lead player's play assists are neither paid nor declined for the next event.
  static void clearPlayAssistFlags();
  int32_t getSelectedDriver() const { return selectedDriver; }

  static void lerpMatrix(KtMatrix4& out, const KtMatrix4& from, const KtMatrix4& to, float t);
  static float gaussianRandom(KtRandom& random, float mean, float sigma);
  // Players 0-3 from "ui.player.playerNColour"; anything else 0xFFFFFFFF.
  static void getPlayerColour(uint32_t& out, int32_t player);
  static float getStateFrameTime(int32_t marker);
  // The pip star of colour index 0-7 (0 the empty star), in seconds.
  static float getStarFrame(int32_t colour);
  // The lit pip star of a licence: colours 7, 1, 2, 3, 4, 5, 6 for licences 0-6, empty above.
  static float getLicenceStarFrame(int32_t licence);
  static float getMarkerFrameTime(uint32_t marker);
  static float getFrameTime(int32_t step);

  // The local lead player, null before one exists.
  static Player* getLeadPlayer();
  // Its profile, null without one.
  static PlayerProfile* getLeadProfile();
  // Perks were won since the player last heard of them, outside a network session.
  static bool areNewPerksAvailable() { return hasPendingPerkUnlocks(); }
  // The flow manager's fantasy-cup mode and its event-launched flag (false without it).
  static bool isFantasyMode();
  static bool isEventLaunched();

  // ----- player, event and cup queries (ui_common_queries.cpp) -----
  static constexpr int32_t kTooManyPerks = 200;
  static int32_t getDefaultDriverIndex();
  // The driver row a profile races with: its choice when that is a row of the driver table; a
  // profile that never chose one (-1) races with the "Default" driver, or row 0 when no driver
  // has that name. -1 with an empty driver table.
  static int32_t getProfileDriver(const PlayerProfile* profile);
  // The lead profile's driver as above; -1 without a lead profile.
  static int32_t getCurrentDriver();
  void resetSelectedDriver();
  static void validateProfileDriver();
  // Localised, the key when untranslated; null for a null driver or one without a livery.
  const char* getDriverDisplayName(const DriverInfoDatabaseEntry* driver, int32_t useLivery, int32_t female) const;
  const char* getDriverDisplayNameByIndex(uint32_t row, int32_t useLivery, int32_t female) const;
  const char* getDriverDescription(const DriverInfoDatabaseEntry* driver) const;
  static bool isDriverLocked(int32_t row);
  static bool isKartLiveryLocked(uint32_t nameHash);
  static bool isDriverLiveryLocked(uint32_t nameHash);
  // Both follow the flow manager's fantasy switch.
  static int32_t getCupCount();
  static const CupDatabaseEntry* getCup(uint32_t index);
  // "events.FantasyCups.levelRequirement": the integer, or a list's entry count; 0 when missing.
  static int32_t getFantasyLevelRequirement();
  // The lead player's classic level is below that requirement and the fantasy cups are not bought.
  static bool isFantasyLevelPending();
  // The lead profile's daily track of a day (-1 today) drawn with the UI's generator; -1 for none.
  static int32_t getDailyTrack(int32_t day = -1);
  static float getDailyChallengeTarget();
  int32_t isDailyChallengeUnavailable() const;
  static void generateSpecialEvents(int32_t* outClass, int32_t* outTrack, int32_t* outRaceMode);
  static bool isFirstTutorialDone();
  static bool isVip();
  bool isVipTutorialDue() const;
  static bool isPostEventPromptDue();
  static bool isGoalAchieved(int32_t slot);
  static int32_t getGoalPreviousCounter(int32_t slot);
  static int32_t getGoalCounter(int32_t slot);
  static int32_t getSkipLevelGemPrice(uint32_t xp, int32_t level);
  // The power-up kinds of a perk's flag word in display order, every entry -1 first; the count written.
  static uint32_t listFlagIcons(uint16_t flags, int32_t* out, uint32_t count);
  // Appends the flag word's kinds not yet among the first listCount, up to capacity.
  static void mergeFlagIcons(uint16_t flags, int32_t* list, uint32_t& listCount, uint32_t capacity);
  static int32_t checkTooManyPerks();
  static void warnTooManyPerks(const UiPopupButtonCallback* closeCallback);
  static bool hasPendingPerkUnlocks();
  static void payForPlayAssists();
  // A networked race is agreed: the queued pop-ups go and the equipped play assists are paid for
  // (or their shortfall flagged), as before any launch.
  static void beginNetworkRace() { payForPlayAssists(); }
  // The race set-up went back to buying modifiers: the queued pop-ups of kinds 0, 3, 2, 4, 5 and 8
  // go.
  static void closeNetworkOverlays();

  // ----- store offers and purchases (ui_common_store.cpp) -----
  static constexpr int32_t kExtendedWelcomeLength = 259200;
  static int32_t getInfiniteEnergyOfferId();
  static int32_t getFantasyUnlockOfferId();
  static int32_t getWelcomePackOfferPackId();
  static int32_t getWelcomePackOfferId();
  static bool isWelcomePackAvailable();
  static int32_t getOfferTimeBase(const char* text);
  bool isOfferActive(int32_t pack) const;
  float getOfferTimeLeft(int32_t pack) const;
  void formatOfferTimeLeft(int32_t pack, char* out, int32_t capacity) const;
  // Whole seconds as "%02d%s%02d%s%02d": hours (any number), minutes and seconds.
  void formatHoursMinutesSeconds(float seconds, char* out, int32_t capacity) const;
  static void getDriverShopPrice(uint32_t driverRow, float& price, int32_t& currency);
  static float getKartPackPrice(uint32_t itemHash);
  static float getOutfitPackPrice(uint32_t itemHash);
  static float getTrackPackPrice(int32_t trackRow);
  static int32_t getKartPackRow(uint32_t itemHash);
  static int32_t getOutfitPackRow(uint32_t itemHash);
  static int32_t getTrackPackRow(int32_t trackRow);
  // 0 when shop category 7 has no pack.
  static float getCheapestCategoryPrice();
  // A price button of the in-game shop: the coin (currency 0) or gem (1) price style, enabled,
  // the localised label and the price. Another currency sets only the label: it has no price bar.
  static void setBuyButton(UiButtonDefault& button, const char* textKey, float price, int32_t currency, int32_t packRow);
  bool buyPack(int32_t category, int32_t row);
  bool buyWithUpsell(int32_t category, int32_t row, int32_t upsellCategory);

  // ----- text, numbers and markup (ui_common_text.cpp) -----
  void setLocaliser(const KtLanguageTableSet* tables) { localiser = tables; }
  // The localised text, or the key itself when the localiser has none.
  const char* localise(const char* key) const;
  // The same through the UI's common state; the key itself before it exists.
  static const char* localised(const char* key);
  // The localised text, or null.
  const char* findLocalisation(const char* key) const;
  const char* getMinutesSeparator() const { return minutesSeparator; }
  const char* getSecondsSeparator() const { return secondsSeparator; }
  const char* getGemsAwardedText(int32_t count) const;
  static const char* getDifficultyKey(int32_t index);
  static const char* getPlayerSlotKey(int32_t index);
  static const char* getPerkRarityKey(int32_t index);
  static const char* getActionGlyph(int32_t glyph, const void* inputPlayer);
  static const char* filterText(const char* text, int32_t, int32_t) { return text; }
  // Kind 2 "%.2f" above 0 else " - ", kind 3 "...", others the grouped unsigned integer.
  static void formatValue(char* out, int32_t capacity, float value, int32_t kind);
  static void formatInteger(char* out, int32_t capacity, uint32_t value) { formatGroupedInteger(out, capacity, value); }
  // Up to 9999 plainly, else groups of three digits separated by a space.
  static void formatGroupedInteger(char* out, int32_t capacity, uint32_t value);
  // Every "[name]" whose djb2 is nameHash becomes replacement (null: none is replaced).
  static void substitutePlaceholder(const char* text, uint32_t nameHash, const char* replacement, char* out,
                                    int32_t capacity);
  static void substitutePlaceholders(const char* text, int32_t count, const uint32_t* hashes,
                                     const char* const* texts, char* out, int32_t capacity);
  // "[b]" becomes openText and "[/b]" closeText; other tags stay.
  static void applyBoldMarkup(const char* text, char* out, int32_t capacity, const char* closeText, const char* openText);
  // The first bracket tag becomes replacement, later tags nothing.
  static void substituteBrackets(const char* text, const char* replacement, char* out, int32_t capacity);
  // The same into a shared string (12 without a block: the old text stays).
  [[nodiscard]] static KtErrorCode substituteBracketsShared(const char* text, const char* replacement, KtSharedString& out);
  // The first tag becomes firstText, every later one laterText.
  static void substituteBracketsPair(const char* text, const char* firstText, const char* laterText, char* out,
                                     int32_t capacity);
  // "{s:base}" first; the first tag becomes " {s:glyphStyle}glyph{s:base}", later tags nothing.
  static void insertStyledGlyph(const char* text, const char* glyph, char* out, int32_t capacity, const char* baseStyle,
                                const char* glyphStyle);

  // ----- images and silhouettes (ui_common_images.cpp) -----
  static constexpr int32_t kImageCategories = 24;
  static const char* getImageFolder(int32_t category);
  static const char* getSilhouetteName(int32_t category);
  static const char* getDefaultDummyName() { return "DefaultDummy"; }
  static const char* getDefaultDummyTintName() { return "DefaultDummyTint"; }
  static const char* getEmptyPerkBaseName() { return "PerkBase.Empty"; }
  static const char* getPerkBaseName(int32_t rarity);
  // Shows control with a picture of the category's folder, its silhouette until it has loaded;
  // the "DefaultDummy" override carries the loaded texture to the control's element.
  static void showCategoryImage(UiControl* control, int32_t category, const char* file);
  // The driver's livery picture: large heads for type 4, helmets otherwise; nothing without a livery.
  static void getDriverPortraitImage(const DriverInfoDatabaseEntry* driver, UiImageRef& out);
  // The portrait, then for every driver not of type 4 the helmet's look and folder (also
  // without a livery). Nothing for null.
  static void getHelmetImage(const DriverInfoDatabaseEntry* driver, UiImageRef& out);
  // A set-up entry's picture name (with the head look) when asked and not empty; else the
  // portrait of the entry's driver row.
  static void getSetupEntrantHeadImage(int32_t driverRow, const char* pictureName, UiImageRef& out, const char** picture);
  // A player's entrant in a network session: its set-up entry's picture name (with the head
  // look) when asked and not empty; else the portrait of the entrant's driver row.
  static void getDriverHeadImage(const RaceEntrantSlot& entrant, UiImageRef& out, const char** picture);
  // The licence look, the large or small folder, and the icon of the licence's "icon" field
  // ("" when it has none) as the image.
  static void getLicenceIcon(int32_t licence, bool large, UiImageRef& out);
  // The driver at row selectedDriver; null outside the table.
  const DriverInfoDatabaseEntry* getSelectedDriverInfo() const;
  void getSelectedDriverHeadImage(UiImageRef& out) const { getHelmetImage(getSelectedDriverInfo(), out); }
  // Type 4 the driver look; else female with useGiven and female 1, or without useGiven when
  // the lead player's profile is female.
  static void getOutfitImage(const DriverInfoDatabaseEntry* driver, UiImageRef& out, bool useGiven, int32_t female);
  static void getProfileOutfitImage(const DriverLiveryDatabaseEntry* livery, UiImageRef& out);
  static void getDriverKartImage(const DriverInfoDatabaseEntry* driver, UiImageRef& out);
  static void getKartLiveryImage(const KartLiveryDatabaseEntry* livery, UiImageRef& out);

  KtRandom random;
  NetworkTimeRequest timeRequest;
  bool serverTimeValid = false;
  int32_t serverTime = 0;
  float serverTimeAge = 0.0f;
  bool requestPending = false;
  float requestTimer = kRequestSpacing;
  float refreshTimer = 0.0f;
  float spinnerAngle = 0.0f;
  float newBadgeFrame = 0.0f;  // the frame every "new" badge reads
  KtMatrix4 spinnerMatrix;
  int32_t frameZero = 0;
  char positionNumbers[12][4] = {};
  const char* positionSuffixes[12] = {};
  char positionSuffixKeys[12][24] = {};
  const char* lapTimeLabel = "lng_laptime";
  const char* minutesSeparator = "lng_time_separator_mintosec";
  const char* secondsSeparator = "lng_time_separator_sectomillisec";
  bool eventSelectFlag0 = false, eventSelectFlag1 = false;
  int32_t selectedDriver = 0;
  int32_t committedDriver = 0;
  // A local veto is waiting; the race set-up's event changed under one (never cleared by the pages).
  uint8_t vetoPending = 0, vetoUsed = 0;
  bool returnedToEventSelect = false;
  MessageDelegate perkAcquiredDelegate;
  bool collectingPerks = false;
  int32_t collectedPerkCount = 0;
  int32_t collectedPerks[kMaxCollectedPerks] = {};
  MessageDelegate gameCenterDelegate;
  MessageDelegate saveLoadedDelegate;
  KtSharedString scratchText;

  // Tweakables the spinner and colours read; null until loadTweakables.
  static const GameValueEntry* s_spinnerSpeed;
  static const GameValueEntry* s_playerColours[4];
  // Every cached tweakable by key (the UI, HUD and front-end pages read them); null before
  // loadTweakables and for a key not in the cache.
  static const GameValueEntry* getTweakable(const char* key);
  // Back to the race from a page over it: backing fade, pause blur, cue and "RaceUnpause".
  void unpauseRace();

private:
  void dropServerTime();
  void subscribe(const char* name, MessageDelegate& delegate);

  const KtLanguageTableSet* localiser = nullptr;
  UiPauseBlur* m_environment = nullptr;
};
