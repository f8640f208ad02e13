// "mp_loading": the page over every load between the front end and a race, both ways. Into a
// race it shows the event (or the first race's tutorial text), back to the front end a hint or
// rotating loading texts, and a made-up progress curve meanwhile. When the loading state is
// ready it moves to the next page, fades and fires "loading_complete".
#pragma once

#include "frontend/loading_services.h"
#include "frontend/menu_page.h"

#include <cstdint>

// Declares a menu page built around one current mode, with a timer for that mode and a progress
// value beside it. Outside code drives it through the four MenuPage overrides and reads its state
// through const getters. The panels, the text and hint choice and the mode stepping are private
// helpers that share the member fields. Controls are addressed by index throughout, so the Child
// enum ties the name table and the control array together.
struct GameValueEntry;

class MP_Loading : public MenuPage {
  MENU_PAGE_DECLARE_TYPE()

public:
  // Each value indexes both kChildNames and m_children, so a new entry needs its name at the same
  // position, and kChildren has to stay last because it is the size of both arrays. Each star
  // takes five consecutive values in the same order: kStar1Root is 15, kStar2Root 20 and
  // kStar3Root 25.
  enum Child : int32_t {
    kBackground, kInfoBackground, kInfoBackgroundGloss, kLocation, kLocationIcon, kLocationIconRing, kTrack,
    kTrackIcon, kDifficulty, kGameMode, kGameModeDesc, kGameModeIcon, kGameModeDriver, kGameModeGloss,
    kGameModeIconRing, kStar1Root, kStar1Background, kStar1Icon, kStar1Flash, kStar1FlashIcon, kStar2Root,
    kStar2Background, kStar2Icon, kStar2Flash, kStar2FlashIcon, kStar3Root, kStar3Background, kStar3Icon,
    kStar3Flash, kStar3FlashIcon, kGoalsContainer, kGoal0, kGoal1, kGoal2, kSpinnerBase, kSpinner, kSpinnerText,
    kLoadingBar, kLoadingAnim, kLoadingText, kLoadingBarGeom, kTutorialContainer, kTutorialText, kLogoKovaAnim,
    kLogoKova, kTutorialPointGoal, kUnloadingPositionStd, kUnloadingPositionShort, kUnloadingRoot,
    kUnloadingBackground, kUnloadingPanel, kUnloadingBackgroundShort, kUnloadingPanelShort, kUnloadingImage,
    kUnloadingImageBorder, kUnloadingIcon, kUnloadingIconShort, kUnloadingPowerupBase, kUnloadingPowerupBaseOverlay,
    kUnloadingPowerupBaseBorder, kUnloadingPowerupGloss, kUnloadingPowerupIcon, kUnloadingSpeechBubble,
    kUnloadingSpeechImage, kUnloadingLicence, kUnloadingTextTitle, kUnloadingTextBody, kUnloadingTextTracks,
    kUnloadingTextPowerups, kDailyRoot, kDailyTitle, kDailySubTitle, kDailyTextTarget, kDailyTextTime,
    kDailyDay1Header, kDailyDay2Header, kDailyDay3Header, kDailyDay4Header, kDailyDay5Header, kDailyDay1Value,
    kDailyDay2Value, kDailyDay3Value, kDailyDay4Value, kDailyDay5Value, kDailyDay1Highlight, kDailyDay2Highlight,
    kDailyDay3Highlight, kDailyDay4Highlight, kDailyDay5Highlight, kDailyDay5Unhighlight, kDailyQuestionDay1,
    kDailyQuestionDay2, kDailyQuestionDay3, kDailyQuestionDay4, kDailyTickDay1, kDailyTickDay2, kDailyTickDay3,
    kDailyTickDay4, kDailyTickDay5, kDailyAwardDay1, kDailyAwardDay2, kDailyAwardDay3, kDailyAwardDay4,
    kDailyAwardDay5, kPracticeRoot, kPracticeTitle, kPracticeBody, kPracticePanelTop, kPracticePanelMid,
    kPracticePanelBottom, kPracticeImage,
    kChildren
  };
  enum Mode : int32_t { kModeNone = 0, kModeTutorial = 1, kModeLogo = 2, kModeLoading = 3, kModeUnloading = 4 };
  static constexpr int32_t kLoadingTextCount = 20;
  static constexpr int32_t kUnloadingTextCount = 21;
  static constexpr float kStepCap = 0.1f;
  static constexpr float kLeaveAfter = 1.0f;
  static constexpr float kAnimScale = 0.6666667f;
  // The bound is fixed by the enum, so an initialiser with too few names still compiles and leaves
  // null pointers at the end.
  static const char* const kChildNames[kChildren];

  MP_Loading(MenuPageManager* manager, KtUIModule* uiRoot, KtIAllocPool* allocator, const UiPageName* name);

  void loadTweakables() override;
  void activate(int32_t from, int32_t forward) override;
  void deactivate(int32_t nextPage, uint8_t forward) override;
  void update(float dt) override;

  // The progress curve at t (0..1 of a text's time) through the text's three heights.
  static float progressAt(float t, float y1, float y2, float y3);

  int32_t getMode() const { return m_mode; }
  int32_t getLastTextIndex() const { return m_lastTextIndex; }
  float getProgress() const { return m_progress; }
  // The hint shown (kind, entry), -1 for none.
  int32_t getHintKind() const { return m_hintKind; }
  int32_t getHintEntry() const { return m_hintEntry; }
  // Points into the page's own buffer: never null, valid while the page lives, and its contents
  // change in place when another key is written.
  const char* getTextKey() const { return m_textKey; }
  // An index outside the enum, including kChildren itself, gives null. A valid index can give null
  // too, since the array starts out empty.
  UiControl* getChild(int32_t child) const { return child >= 0 && child < kChildren ? m_children[child] : nullptr; }

private:
  void showRacePanel();
  void showReturnPanel();
  void showDailyPanel();
  void showLoadingBar();
  void nextText();
  bool chooseHint();
  int32_t drawHint(int32_t kind);
  bool isEligible(int32_t kind, int32_t entry) const;
  void showHint(int32_t kind, int32_t entry);
  void showHintPictures(int32_t kind, const LoadingServices::HintContent& content);
  void stepModes(float step);
  void chooseNextPage();
  void leave();

  int32_t m_mode = kModeNone;
  // Starts at -1 so that index 0 is not taken for a text already used.
  int32_t m_lastTextIndex = -1;
  float m_modeTimer = 0.0f;
  float m_y1 = 0.0f, m_y2 = 0.0f, m_y3 = 0.0f;
  float m_progress = 0.0f;
  uint8_t m_hintShown = 0;
  float m_hintFade = 0.0f;
  int32_t m_hintKind = -1, m_hintEntry = -1;
  bool m_raceLoad = false;
  // Holds 31 characters plus the terminating zero; longer keys do not fit.
  char m_textKey[32] = {};
  char m_text[1024] = {};
  UiControl* m_children[kChildren] = {};
  const GameValueEntry* m_logoDelay = nullptr;
  const GameValueEntry* m_textDelay = nullptr;
};
