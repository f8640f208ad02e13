// "mp_fe_event_select": the globe of events. One pin per event of the current cup sits on the
// globe overlay; the page owns the globe's orientation (drag, fling, turns toward an event), runs
// a sub-state machine beside its page state (arrivals, the event card, licence and cup changes,
// trophy awards, leaving) and remembers the cup, event and trophies shown between visits so the
// next visit can play the ceremonies. The pins, the card, the panels and the input pass are
// filled in by the pages' later work; here they are the least the sub-states need.
#pragma once

#include "frontend/event_location.h"
#include "frontend/event_select_globe.h"
#include "frontend/menu_page.h"
#include "ui/framework/ui_list.h"
#include "ui/kt_shared_string.h"

#include <cstdint>
#include <initializer_list>

class CupDatabaseEntry;
struct GameValueEntry;
struct UiPopupButtonAnswer;
class UiButton;
class UiButtonEventSelectNode;
class UiInput;
class UiControl;
struct KtMatrix4;

class MP_EventSelect : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  static constexpr int32_t kChildren = 175;
  static constexpr int32_t kButtons = 31;  // ids 1 to 30; slot 0 unused
  static constexpr int32_t kLocations = 11;
  static constexpr int32_t kSubStates = 33;
  static constexpr int32_t kTweakables = 65;  // the tunable values the page looks up
  // Named controls the sub-states move (indices of the child table).
  enum Child : int32_t {
    kGlobeMiddle = 4, kGlobeEventCard = 5, kGlobeOffscreenLeft = 6, kGlobeOffscreenRight = 7, kCustomEventStart = 8,
    kCustomEventEnd = 9, kFirstEventTag = 10, kTrophyBarRewardAnim = 40, kTrophyBarRewardIcon = 41,
    kTrophyBarRewardVfx = 42, kTrophyBarRewardFlash = 43, kTrophyCurrentCount = 35, kTrophyCurrentCountAnim = 36,
    kLicenceBarNode = 21, kLicenceBarRoot = 22, kEventInfo = 49, kCustomButton = 156, kUpgradeButtonAnim = 157, kMultiplayerInfo = 159
  };
  // Where the globe was last put: one of the four position nodes, or -1 (a slide between two).
  enum Placement : int32_t { kPlacedNowhere = -1 };
  // The last pins refresh, as the sub-states ask for it.
  struct PinRefresh {
    uint8_t rebuild = 0, intoSecondSet = 0, shrink = 0, pop = 0, hidden = 0;
  };
  static const UiPageName* childNames();

  MP_EventSelect(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);
  ~MP_EventSelect() override;

  // The buttons of ids 1 to 30; a refused allocation leaves that one null and it is skipped.
  void init() override;
  void shutdown() override;
  void loadTweakables() override;
  // Registers the seven event-select control classes (nothing reserved); refusals are logged.
  void onUiInit() override;
  // forward: 1 when the page was pushed, 0 when the player came back to it.
  void activate(int32_t cameFrom, int32_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void transitionOff(int32_t nextPage, uint8_t forward) override;
  void update(float dt) override;
  // The children by name; the rows of "list_racemode" join the race-mode carousel.
  void registerControl(uint32_t nameHash, UiControl* control) override;

  // Pins: rebuild (0/1) builds the locations first, into the second set when asked; shrink,
  // pop and hidden choose this frame's pin animation.
  void refreshEventPins(uint8_t rebuild, uint8_t intoSecondSet, uint8_t shrink, uint8_t pop, uint8_t hidden);
  // The second set becomes the shown one and is reset.
  void adoptSecondLocationSet();
  // The card of the selected event; hidden without a valid location or a custom event.
  void refreshEventCard();
  // The card again unless the page is idle (the pop-up requester asks after a level skip).
  void refreshCardIfActive();
  void refreshOnRequest() override { refreshCardIfActive(); }
  // The difficulty line of the cup's event at index, by the player's level against the event's.
  void showDifficultyLabel(int32_t index);
  // The licence bar's look, and on a 4:3 or narrower main screen its move onto its node.
  void placeLicenceBar();
  // forceKind 1 sets the button kinds even when they already hold them.
  void refreshRaceButtons(int32_t forceKind);
  void refreshPlayerPills();
  void updateDailyPanel(float dt);
  void onExtendDailyChallenge(UiPopupButtonAnswer* answer);
  void onCancelDailyExtension(UiPopupButtonAnswer* answer);
  // The player's answer to the offer to extend a lapsed streak ("Extend" or "Cancel").
  void reportDailyExtension(const char* answer);
  // The daily prize became collectable on a later calendar day than it was last seen.
  bool isDailyPrizeDue();
  static bool isDailyChallengeAvailable();
  // The launch: the chosen event into the flow manager, then the play-assist page.
  void launchEvent(UiPopupButtonAnswer* answer = nullptr);
  void onBuySessions(UiPopupButtonAnswer* answer);
  void selectNextEvent(UiPopupButtonAnswer* answer = nullptr);
  void refreshAfterPopup(UiPopupButtonAnswer* answer);
  // The special-event timer's skip, paid in gems: the clock made due and a new special event
  // generated, shown when its licence is the one on screen, else its tab is switched to.
  void onSkipEventTimer(UiPopupButtonAnswer* answer);
  void closePopup(UiPopupButtonAnswer* answer);
  void reselectEvent();
  // The arrival checks, first match wins: awards, cup pop-ups, the advance, hints, the daily reminder.
  void runArrivalChecks();
  bool showTutorialPrompt();
  void onCupUnlockedAcknowledged(UiPopupButtonAnswer* answer);
  void onCupFinalAcknowledged(UiPopupButtonAnswer* answer);
  void onDailyTutorialAcknowledged(UiPopupButtonAnswer* answer);
  // The input pass once a frame while the page is active.
  void preUpdate() override;
  // Tap handlers: 1 when the tap was taken (the pass stops polling), else 0.
  int32_t onEventTapped(int32_t id);
  void onDifficultyTapped(int32_t id);
  void onRaceTapped();
  int32_t onVetoTapped();
  void onUpgradeTapped();
  void tryStartEvent();
  // The cup carousel: its rows, its per-frame panel (licence bar, arrows, cup switch, veil).
  void buildCupList(uint8_t clearOnly, uint8_t centreOnCurrent);
  void updateCupPanel(float dt);
  // The upgrade button's animation in and out; enabled for an open event not yet upgraded.
  void updateUpgradeButton(float dt);
  // cup -1: the current cup.
  bool isComingSoonCup(int32_t cup) const;
  bool isCupLocked(int32_t cup) const;
  // The cup the carousel centres (the current cup while it has no rows).
  int32_t centredCup() const { return m_centredCup >= 0 ? m_centredCup : currentCup; }
  void setCentredCup(int32_t cup) { m_centredCup = cup; }
  int32_t cupRowCount() const { return m_cupRowCount; }

  // Runs the state's entry action, stores it (10 and 11 store 7 and 8), clears both times.
  void setSubState(int32_t state);
  int32_t getSubState() const { return subState; }
  // The seven control classes in a fixed order (pin, difficulty, vote, player, licence, cup
  // panel, cup arrow), each with capacity objects reserved; every one is tried. The first
  // refusal's code (12 no memory, 37 already registered: the first pool stays); each code in
  // results when given (kControlTypes entries).
  static constexpr uint32_t kControlTypes = 7;
  [[nodiscard]] static KtErrorCode registerControlTypes(KtUIModule& module, uint32_t capacity, KtErrorCode* results = nullptr);

  // Globe operations.
  void rotateGlobe(float dx, float dy);
  void updateGlobeSpin(float dt);
  void focusGlobeOnEvent(uint8_t backwards, uint8_t shortest, int32_t spins, int32_t index, uint8_t placeNow,
                         uint8_t noExtraTurn, uint8_t addAzimuthAdjustment, uint8_t subtractAzimuthAdjustment,
                         uint8_t secondSet);
  void getEventGlobeAngles(float& azimuth, float& inclination, uint32_t pinKey, uint8_t dailyOnly, uint8_t secondSet) const;
  void animateGlobe(float duration, float t, float overshoot, bool proportional);
  float globeApproach(float duration, float overshoot, bool proportional) const;
  void placeCustomEventButton(float t);
  void updateGlobeAudio(float dt);
  void stopGlobeAudio();
  void resetGlobeAudio();

  EventSelectGlobe& globe() { return m_globe; }
  UiList& raceModeList() { return m_raceModeList; }
  const GlobeTuning& tuning() const { return m_tuning; }
  EventLocation& location(int32_t set, int32_t index) { return (set == 0 ? m_setA : m_setB)[index]; }
  UiButton* getButton(int32_t id) const { return id > 0 && id < kButtons ? m_buttons[id] : nullptr; }
  UiControl* getControl(int32_t child) const { return child >= 0 && child < kChildren ? m_controls[child] : nullptr; }
  int32_t getPlacement() const { return m_placement; }
  // The multiplayer votes the card counted for easy, medium and hard.
  int32_t voteCount(int32_t difficulty) const { return difficulty >= 0 && difficulty < 3 ? m_votes[difficulty] : 0; }
  const PinRefresh& getLastPinRefresh() const { return m_lastPins; }

  // Page state kept between visits and read by tests.
  int32_t cameFrom = -1;
  int32_t subState = 0;
  float subStateTime = 0.0f, previousSubStateTime = 0.0f;
  uint8_t inputBlocked = 0;
  int32_t selectedLicence = -1, previousLicence = 0;
  int32_t currentCup = 0, selectedEvent = 0;
  int32_t rememberedCup = -1, rememberedEvent = -1;
  int32_t trophyAwardIndex = -1;
  float cupSwitchCooldown = 0.0f;
  float pulseTime = 0.0f, pulseAngle = 0.0f, pulse = 0.0f;
  uint8_t wiggleActive = 0;
  float wiggleTime = 0.0f;
  uint8_t trophyAwardPending = 0, specialAwardPending = 0, advancePending = 0, firstRunTutorial = 0;
  uint8_t marketingPending = 0;
  int32_t marketingPlacement = 0;
  uint8_t promptShown = 0, secondPromptShown = 0, dailyPrizePromptShown = 0;
  uint8_t dragActive = 0;
  int32_t shownCupNumber = 0;
  int32_t upgradeAnimState = 0;
  float upgradeAnimTime = 0.0f;
  int32_t pendingCup = 0;
  uint8_t cupForward = 0;
  uint8_t ceremonyActive = 0, arrivalChecksPending = 0;
  int32_t ceremonyCountShown = 0;
  int32_t rememberedEventId = -1, rememberedLicence = 0;
  uint8_t globeSoundPlaying = 0;
  float globeSoundHold = 0.0f, previousAzimuth = 0.0f, previousInclination = 0.0f;
  uint8_t notificationsRequested = 0;
  int32_t rememberedNetworkTrack = -1, rememberedNetworkMode = -1;
  int32_t licenceBarState = 0;
  float licenceBarTime = 0.0f, lockedFade = 0.0f, cupArrowPhase = 0.0f;
  KtSharedString dailyCountdownText, dailyTitleText, dailyTimeText;
  uint32_t dailyLastSeen = 0;  // calendar seconds the daily prize was last seen due

private:
  // Per page state: 1, 2, 3.
  void updateTransitionOn();
  void updateActiveSubState(float dt);
  void updateTransitionOff();
  void finishTransitionOn();
  void updateWiggle(float dt);
  void updateTrophyAward(float dt, bool special);
  void updateTrophyCeremony();
  void enterLicenceTrophyCeremony();
  // Back to sub-state 0 without its entry cue: card, panel and ceremony hidden, globe centred.
  void backToBrowse();
  void chooseCupAndEvent(int32_t from);
  // The marketing placement the arrival checks show: a newly unlocked cup's, or the one after a race.
  void chooseMarketingPlacement(int32_t from, int32_t forward);
  // The daily challenge takes the selection at its first tutorial, or once a run when its prize is due.
  void focusDailyChallenge();
  int32_t chooseFirstSubState(int32_t from) const;

  // Globe placement on screen.
  void placeGlobe(int32_t node);
  void slideGlobe(int32_t fromNode, int32_t toNode, float s);
  // animateGlobe (T, subStateTime, B, flag).
  void turnGlobe(float duration, float overshoot, bool proportional) { animateGlobe(duration, subStateTime, overshoot, proportional); }
  // globeApproach (T, B, 0) minus the bounce delay.
  float settleTime(float duration, float overshoot) const;
  void writeGlobeMatrix();
  const KtMatrix4* nodeMatrix(int32_t node) const;

  // Pins: the locations (rebuild), overlapping pins spread, every pin placed and marked.
  void buildNetworkLocations();
  void buildCupLocations(uint8_t intoSecondSet);
  void spreadPins(EventLocation* set) const;
  void placePins(uint8_t shrink, uint8_t pop, uint8_t hidden);
  // A placed pin's flag, image or number, tint and marks from its record k.
  void markPin(UiButtonEventSelectNode& pin, int32_t k);
  // The pin's scale by its angle from the viewer (p: its position about the globe's centre).
  float pinBaseScale(const KtVector4& p) const;
  // The shrink or pop factor of pin k this frame (a shrink past its time clears the record).
  float pinAnimationFactor(int32_t k, uint8_t shrink, uint8_t pop);
  static int32_t dailyPrizeTrack();
  float eventLevel(int32_t index) const;
  int32_t countValidLocations() const;
  // Named children looked up by name (the card's and panels' many elements).
  UiControl* child(const char* name) const;
  void showChildren(std::initializer_list<const char*> names, bool shown) const;
  void refreshBossPanel(const EventLocation& location, const CupDatabaseEntry* cup);
  void refreshVotePanel();
  // Input pass steps: each true when it took the frame's input.
  // A tap (or the driver button at the perk and driver hints) takes the hint down; true when
  // the rest of the frame's input is spent.
  bool dismissPrompt(bool tapped);
  bool pollCupArrows();
  bool pollHelpButtons();
  int32_t takeButton(int32_t id);
  void dragGlobe(UiInput* input);
  void onBossWarningAcknowledged(UiPopupButtonAnswer* answer);
  void updateLockedVeil(float dt, bool active);
  int32_t eventCount(int32_t cup) const;
  int32_t nextEventOf(int32_t cup) const;
  int32_t findLocationByEventId(int32_t set, int32_t eventId) const;
  // Card and panel frames, in 60 Hz frames.
  void cardFrame(float frame);
  void panelFrame(float frame);
  float value(int32_t tweakable) const;

  UiControl* m_controls[kChildren] = {};
  UiButton* m_buttons[kButtons] = {};
  EventLocation m_setA[kLocations];
  EventLocation m_setB[kLocations];
  EventSelectGlobe m_globe;
  UiList m_raceModeList;
  GlobeTuning m_tuning;
  int32_t m_placement = kPlacedNowhere;
  PinRefresh m_lastPins;
  KtSharedString m_countText;
  KtSharedString m_trackText, m_ccText, m_starText, m_cupLockedText;
  static constexpr int32_t kMaxCupRows = 64;
  bool m_cupComingSoon[kMaxCupRows] = {};
  int32_t m_cupRowCount = 0;
  int32_t m_centredCup = -1;
  int32_t m_votes[3] = {};
  const GameValueEntry* m_tweakables[kTweakables] = {};
};
