// op_results_daily: a won daily challenge. The five-day calendar comes in, today's present opens
// on what the race paid (coins, gems, a perk or a driver), the day is ticked off, then the
// social bonus: paid at once to a linked, signed-in player, else offered with a sign-in button.
// The prize was chosen and paid before; the bonus is the one award this screen grants.
#pragma once

#include "overlays/overlay_page.h"
#include "ui/controls/ui_button_default.h"
#include "ui/controls/ui_control_composite.h"

#include <cstdint>

struct GameValueEntry;
struct KtVector4;

// One day of the calendar ("CDPC"): its present, question mark, prize icon or perk, and tick.
class UiControlDailyPrize : public UiControlComposite<8> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CDPC");
  const char* getClassName() const override { return "UiControlDailyPrize"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  enum Child : int32_t { kNode, kBounceAnim, kPresent, kQuestion, kIcon, kPerk, kTickAnim, kTick };
  explicit UiControlDailyPrize(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  // "node" and "bounce_anim"; hiding also hides the present, question, icon, perk and tick.
  void setShown(uint8_t shown) override;
  // The picture children on the layer, the tick one above.
  void setDrawLayer(int32_t layer) override;
  virtual void showQuestion(bool shown, const char* text);
  virtual void setQuestionAlpha(float alpha);
  virtual void showPresent(bool shown);
  virtual void setPresentAlpha(float alpha);
  virtual void showPerk(bool shown, uint32_t perkId);
  virtual void showIcon(bool shown, const char* overrideName, const char* silhouette, const char* folder, const char* image);
  // The icon and the perk.
  virtual void setIconAlpha(float alpha);
  virtual void setBounceFrame(float frame);
  // The tick and its animation.
  virtual void showTick(bool shown);
  virtual void setTickFrame(float frame);
  virtual void setTickAlpha(float alpha);
  // The screen position of "node", null without one.
  virtual const KtVector4* getScreenPosition();
};

class OP_ResultsDaily : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr int32_t kDays = 5;
  static constexpr uint8_t kSignInButtonId = 10;
  static constexpr uint32_t kSocialBonusReason = 19;  // the currency report's social bonus
  static constexpr uint32_t kSignInSource = 8;
  static constexpr int32_t kLegendaryPost = 8;
  enum Child : int32_t {
    kScreenFade, kTextTitle, kTextSubTitle, kImageBackground, kImageGloss, kTextContinue, kDailyRoot, kDayHeader = 7,
    kDayValue = 12, kDayHighlight = 17, kDay5Unhighlight = 22, kDayAnim = 23, kDayPrize = 28, kFacebookRoot = 33,
    kFacebookBackground, kFacebookBackgroundDisabled, kFacebookConnect, kFacebookConnectedText, kFacebookDailyText,
    kFacebookValueRoot, kFacebookValueIcon, kFacebookValueText, kFacebookValueTextAnim, kFacebookValueTextDuplicate,
    kFacebookValueIconDisabled, kFacebookValueTextDisabled, kChildCount
  };
  enum SubState : uint32_t {
    kIn, kDelay, kPresentOn, kPresent, kPresentOff, kTick, kPerkInfo, kBonusOn, kBonusOffer, kLinking, kSwitch, kSwitchUp,
    kAward, kPost, kOff, kDone, kSubStates
  };

  OP_ResultsDaily(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  void onUiInit() override;
  void init() override;
  void shutdown() override;
  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void preUpdate() override;
  void update(float dt) override;
  // The entry actions of s, then s with its timer and latch from zero.
  void setSubState(uint32_t s);
  // The sign-in button's action in the bonus offer: the social sign-in starts and the offer waits.
  void signIn();

  uint32_t getSubState() const { return m_subState; }
  bool isBonusGranted() const { return m_bonusGranted != 0; }
  bool isSignInTried() const { return m_signInTried != 0; }
  const UiButtonDefault& getSignInButton() const { return m_signIn; }

private:
  enum Value : int32_t { kBodyStart, kBodyEnd, kDisabledAlpha, kInactiveAlpha, kBonusCoins, kTapAlpha, kValues };
  void step();
  void stepPresent(float p);
  void stepBonus(float p);
  void enter(uint32_t s);
  void enterCalendar();
  void enterPresent();
  // The completed challenge's analytics report and its day's, as its prize is shown.
  void reportCompleted() const;
  void enterBonusOn();
  void connectedLook();
  void grantBonus();
  void bonusEnd();
  bool bonusReady() const;
  UiControlDailyPrize* prize(int32_t day) const;
  UiControlDailyPrize* today() const;
  int32_t todayIndex() const;
  float duration(uint32_t s) const;
  float value(int32_t v) const;
  void show(int32_t child, bool shown);
  void alpha(int32_t child, float value);
  void frame(int32_t child, float frame60);
  void text(int32_t child, const char* value, bool localise);

  UiControl* m_controls[kChildCount] = {};
  UiButtonDefault m_signIn;
  const GameValueEntry* m_durations[kSubStates] = {};
  const GameValueEntry* m_values[kValues] = {};
  uint32_t m_subState = kDone;
  float m_timer = 0.0f;
  uint8_t m_latch = 0;
  uint8_t m_bonusGranted = 0;
  uint8_t m_signInTried = 0;
  char m_subtitle[128] = {};
  char m_bonusText[8] = {};
  char m_prizeText[128] = {};
};
