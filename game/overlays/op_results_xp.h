// op_results_xp: the experience a race earned. Six award reasons are revealed one by one with a
// running total, the total flies into the licence bar, the bar fills pip segment by segment,
// lit pip stars hand out their presents, a completed licence gets its ceremony (and a social
// post), then the screen holds and slides out. It only shows the award record the race left in
// the profile: everything was credited before it runs.
#pragma once

#include "overlays/overlay_page.h"
#include "progression/tables/experience_award_table.h"

#include <cstdint>

struct GameValueEntry;
class UiProgressBar;

// The last race's experience award as the results read it.
using ExperienceAwardRecord = RaceAwardSummary;

class OP_ResultsXP : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr int32_t kReasons = 6;
  static constexpr int32_t kStars = 5;
  // Child slots; families of six reasons or five stars start at their first index.
  enum Child : int32_t {
    kTapToContinue = 0, kIconSetAnim = 1, kIconXpAnim = 3, kIconXpText = 9, kIconBounce = 15, kIconTexture = 21,
    kIconSpiral = 27, kIconCircle = 33, kTitleSetAnim = 39, kTitle = 41, kTotalAnim = 47, kTotalTitle, kTotalValue,
    kXpToBarAnim, kXpToBarString, kLicenceBarAnim = 52, kLicenceBarIconAnim, kLicenceBarIcon, kLicenceXpFlash,
    kLicenceXpFlare = 56, kLicenceXpFlare1 = 57, kLicenceBarXpText = 58, kLicenceBarMain = 59, kLip = 60, kStarBase = 65, kStar = 70,
    kStarFlashScale = 75, kStarFlashMaterial = 80, kDriverBarAnim = 85, kDriverBarHeadAnim, kDriverBarHead,
    kDriverXpFlash, kDriverXpFlare = 89, kDriverXpFlare1 = 90, kDriverBarLevel = 91, kDriverBarLevelText, kDriverBarLevelAnim,
    kDriverBarLevelValue, kDriverBarMain = 95, kLicenceTransitionAnim = 96, kLicenceTransitionIcon, kNewLicenceRevealAnim,
    kNewLicenceIcon, kNewLicenceTextAnim = 100, kNewLicenceText, kNewLicenceNameAnim, kNewLicenceName,
    kPresentAnim = 104, kPresentHandle, kPresentPerk = 106, kDriverHeadTransitionAnim = 107, kDriverHeadTransition,
    kDriverTextTransitionAnim, kDriverTextTransition, kDriverValueTransition, kDriverFlashTransitionAnim,
    kNewDriverTextAnim = 113, kNewDriverText, kNewDriverEquipmentAnim, kNewDriverOutfit, kNewDriverKart,
    kNewDriverPerkSlot = 118, kStarBurst = 119, kStarRadial = 120, kRaysSparkles = 121,
    kChildCount = 122
  };
  enum SubState : uint32_t {
    kSetsIn = 0, kReason = 1, kReasonsPause = 2, kBarsIn = 3, kTotalToBar = 4, kFill = 5, kLicencePulse = 6,
    kLicencePause = 7, kToCeremony = 8, kCeremonyReveal = 9, kCeremonyRest = 10, kPost = 13, kFromCeremony = 14,
    kPipPulse = 15, kPipPause = 16, kToPresent = 17, kPresentReveal = 18, kPresentRest = 19, kFromPresent = 20,
    kPerkCard = 21, kFromPerkCard = 22,
    // the driver-level reveal: the bar fills level by level, each new level with its ceremony
    kDriverWait = 23, kDriverToBar = 24, kDriverFill = 25, kDriverBarPulse = 26, kDriverToCeremony = 27,
    kDriverHeadReveal = 28, kDriverLevelReveal = 29, kDriverTextReveal = 30, kDriverEquipment = 31, kDriverRest = 32,
    kDriverFromCeremony = 33, kDriverNextLevel = 34, kDriverLevelBounce = 35, kDriverSettle = 36, kDriverDone = 37,
    kHold = 38, kSlideOut = 39, kFinished = 40
  };
  enum Reward : uint32_t { kGems = 0, kCoins = 1, kPerk = 2, kNoReward = 3 };
  static constexpr int32_t kShownTrigger = 36, kBarsTrigger = 37;
  static constexpr int32_t kReasonImages = 21, kLicenceImages = 15;
  static constexpr uint8_t kPerkCardLayer = 11;
  static constexpr int32_t kNoPost = 11;
  // What trigger 37 carries: whole seconds since the screen opened and whether a tap cut it.
  struct BarsReached {
    uint32_t seconds = 0;
    uint8_t skipped = 0;
  };
  // Milliseconds of a monotonic clock.
  using Clock = uint32_t (*)();

  OP_ResultsXP(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void preUpdate() override;
  void update(float dt) override;
  // The ceremony's post of licence L1 when its "facebookPost" names a known post (never in a
  // network session); else straight to the swap back.
  void startSocialPost();

  // The pip presents of a licence: those of the next licence, -1 when there is none.
  static int32_t pipRewardCount(uint32_t licence);
  // The star-effect colour of a new licence's ceremony.
  static int32_t licencePreset(uint32_t licence);
  // The star-effect colour of a present; -1 leaves the colour as it is.
  static int32_t rewardPreset(uint32_t kind, uint32_t id);

  void setClock(Clock clock) { m_clock = clock; }
  uint32_t getSubState() const { return m_subState; }
  uint32_t getShownTotal() const { return m_shownTotal; }
  uint32_t getShownLicence() const { return m_shownLicence; }
  uint32_t getShownPip() const { return m_shownPip; }
  uint32_t getShownDriverLevel() const { return m_shownDriverLevel; }
  int32_t getReasonIndex() const { return m_reasonIndex; }
  bool isSkipped() const { return m_skipped != 0; }

private:
  enum Tweak : int32_t {
    kSetTime, kTitleDelay, kSecondSetDelay, kTotalDelay, kNotValidAlpha, kXpRevealTime, kFlashDelay, kFlashTime,
    kBounceTime, kReasonsPauseTime, kBarsDelay, kDriverBarDelay, kBarsTime, kFillTime, kPulseTime, kRevealTime,
    kNameTime, kRestTime, kHoldTime, kDriverPulse, kCeremonySwapTime, kDriverPause, kToBarTime, kToBarFade,
    kReactTime, kPulsePause, kTapAlpha, kThresholdXp, kSignposting, kBurstTime, kTweaks
  };

  // ---- reveal, bars and closing ----
  void setSubState(uint32_t s);
  void step();
  void stepSetsIn();
  void stepReason();
  void stepBarsIn();
  void stepSlideOut();
  void startReason(int32_t r);
  void nextReason();
  void revealAll();
  void barsAppear();
  void afterBarsIn();
  void showStars(uint32_t licence, uint32_t lit);
  void setReasonIcon(int32_t r, bool on);
  void setTotal(uint32_t total);
  void skip();
  void skipBars();
  // The licence part is over: the driver-level reveal when it shows, else the hold.
  void toHold();
  // ---- the driver-level reveal ----
  bool driverRevealShows() const;
  int32_t maxDriverLevel() const;
  void stepDriver();
  void stepDriverToBar();
  void stepDriverFill();
  void stepDriverCeremony();
  void driverFillRange(float& start, float& target) const;
  void endDriverFill();
  void setDriverLevelText(uint32_t level);
  void hideDriverCeremony();
  void endDriverReveal();
  void skipDriver();
  // ---- the licence part ----
  void stepLicence();
  void stepTotalToBar();
  void stepFill();
  void stepCeremony();
  void stepPresent();
  void stepSwapsBack();
  void fillRange(float& start, float& target) const;
  void endFill();
  void nextFillStep();
  void restoreBars();
  void ceremonyRestSetup();
  void prepareBarForNewLicence();
  void endCeremonyRest();
  void endFromCeremony();
  void presentReward();
  void presentText();
  void endPresentRest();
  void endFromPresent(bool card);
  void skipToCeremonyRest();
  void skipToPresentRest();
  void swapOut(float e);
  void swapIn(float e);
  void effectsAlpha(float a);
  void hideEffects();
  void textAnimsOut(float t);
  void restAnims(float duration);
  void setPreset(int32_t preset);
  void setLicenceIcon(int32_t child, uint32_t licence);
  void setBarToFinal();
  bool licencePartShows() const;
  bool perkCardFollows() const;
  bool belowCap(uint32_t licence) const;
  uint32_t shownLicenceOf(uint32_t licence) const;
  // ---- children ----
  UiProgressBar* bar(int32_t child) const;
  float tweak(int32_t t) const;
  void show(int32_t child, bool shown);
  void frame(int32_t child, float frame60);
  void alpha(int32_t child, float value);
  void text(int32_t child, const char* value, bool localise);
  float frameOf(int32_t child) const;

  UiControl* m_controls[kChildCount] = {};
  const GameValueEntry* m_tweaks[kTweaks] = {};
  Clock m_clock;
  ExperienceAwardRecord m_record;
  uint32_t m_subState = kFinished;
  float m_stateTime = 0.0f;
  int32_t m_reasonIndex = 0;
  uint32_t m_shownTotal = 0, m_runningTotal = 0;
  uint32_t m_shownLicence = 0, m_shownDriverLevel = 0, m_shownPip = 0;
  uint32_t m_startTimeMs = 0;
  uint32_t m_cap = 0;
  uint8_t m_superLicence = 0;
  uint8_t m_skipped = 0;
  uint8_t m_iconLit = 0;
  uint8_t m_licenceSlid = 0, m_driverSlid = 0, m_driverOut = 0;
  char m_reasonTitle[kReasons][64] = {};
  char m_reasonIcon[kReasons][64] = {};
  char m_reasonXpText[kReasons][48] = {};
  char m_totalText[16] = {};
  char m_driverLevelText[16] = {};
  char m_rewardText[16] = {};
  char m_newDriverLevelText[16] = {};
  // The driver-level reveal's own: the bar's fill sound started, the ceremony's cue played.
  uint8_t m_driverFillCue = 0, m_driverCeremonyCue = 0;
  char m_presentText[128] = {};
};
