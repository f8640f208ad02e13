// UiPopupRequester: the game UI's catalogue of canned pop-ups. Each request operation builds one
// UiPopupRequest, posts it as "UiMessageTriggerPopup" (op_popup copies it) and drops its own copy;
// the callbacks here carry out what the player chose.
#pragma once

#include "ui/framework/ui_requests.h"

#include <cstdint>

// Builds the game UI's pop-ups on request and runs what follows when the player presses a button
// or a pop-up updates. Steps are bound to this object, so it has to outlive the pop-ups that call
// back into it. A button step says through its answer whether the pop-up closes; an update step
// receives the elapsed time and may swap the text or close it. Timers and texts that must last
// from one update to the next are kept as fields, and some steps post a further request of their
// own.
class UiPopupRequester {
public:
  // Null before construction and after destruction.
  static UiPopupRequester* instance();

  UiPopupRequester();
  ~UiPopupRequester();
  // Callbacks made with step(this, ...) are given this object's address, while a copy would have
  // separate timers and texts that those callbacks never touch.
  UiPopupRequester(const UiPopupRequester&) = delete;
  UiPopupRequester& operator=(const UiPopupRequester&) = delete;
  void initialise();
  void shutdown();

  void cancelPendingPopups();
  void requestDailyChallengeSync();
  void requestDailyChallengeTimeFail();
  void requestDailyChallengeMissed(KtSharedString& labelHolder, const UiPopupButtonCallback* extend,
                                   const UiPopupButtonCallback* reset);
  void requestDailyChallengeIntro(const UiPopupButtonCallback* acknowledge);
  void requestNotEnoughGems(int32_t shortfall, int32_t askToBuyMore);
  void requestNotEnoughCoins(int32_t shortfall, int32_t askToBuyMore);
  void requestRewardNotice(int32_t gems, const UiPopupButtonCallback* close);
  void requestRateApp();
  // packRow is a row of the store's packs, and stay is handed on to equipStep. With stay at 0 a
  // pack holding one driver is taken at once; with another value the player is asked first.
  void requestEquipUpsell(uint32_t packRow, int32_t stay);
  void requestPackPurchase(int32_t category, int32_t packRow);
  void requestDoubleCoinsOffer(const UiPopupButtonCallback* close);
  void requestVipDetails();
  void requestDlcOffer();
  void requestWelcomePackOffer(const UiPopupButtonCallback* close);
  void requestRemoveEnergyOffer();
  void requestOutOfEnergy(const UiPopupButtonCallback* getSessions, const UiPopupButtonCallback* close, int32_t hidePractise);
  void requestEnergyRefill();
  void requestOutOfEnergyInRace(const UiPopupUpdateCallback* update, const UiPopupButtonCallback* restart, int32_t showCounters);
  // The energy pop-ups' update: the countdown text, closed once the driver's energy is full.
  void updateEnergyCountdown(float dt, UiPopupUpdateAnswer* answer);
  void requestSkipLevel();
  void requestSkipEventTimer(const UiPopupButtonCallback* skip, const UiPopupButtonCallback* cancel, int32_t firstTime);
  void requestChooseDifficulty(const UiPopupButtonCallback* close);
  void requestRetry(const UiPopupButtonCallback* retry, const UiPopupButtonCallback* quit);
  void requestRetryWithCoins(int32_t value, uint32_t price, const UiPopupButtonCallback* retry, const UiPopupButtonCallback* quit);
  void requestRetryWithGems(uint32_t price, int32_t altText, const UiPopupButtonCallback* retry,
                            const UiPopupButtonCallback* quit, const UiPopupUpdateCallback* update);
  void requestRestartRace(const UiPopupUpdateCallback* update, const UiPopupButtonCallback* confirm, int32_t showCounters);
  void requestQuitRace(const UiPopupUpdateCallback* update, const UiPopupButtonCallback* confirm);
  void requestBonusesCancelled();
  void requestPlayAssistNeeded();
  void requestPerkUnowned();
  void requestTooManyPerks(const UiPopupButtonCallback* close);
  void requestTooManyPerksWarning();
  void requestPerkSummary();
  void requestPerkSlotFull(const UiPopupButtonCallback* replace);
  void requestDuplicatePerk(const UiPopupButtonCallback* equip);
  void requestUnequipPerkOtherDriver(const UiPopupButtonCallback* unequip, uint32_t driverRow);
  void requestSellPerk(const UiPopupButtonCallback* confirm);
  void requestIncorrectPerkLevel();
  void requestSelectDriver();
  void requestDriverExtension(const UiPopupButtonCallback* extend, const UiPopupButtonCallback* buy,
                              const UiPopupButtonCallback* next, const UiPopupButtonCallback* close, uint32_t driverRow);
  void requestMoreDriversDisabled();
  void requestBossWaiting(const UiPopupButtonCallback* close, int32_t value);
  void requestBossReady(const UiPopupButtonCallback* close, int32_t value);
  void requestBossWarning(const UiPopupButtonCallback* close);
  void requestBossBlocked(uint32_t driverRow);
  void requestWrongTrack(const UiPopupButtonCallback* close);
  void requestUpdateIntro(const UiPopupButtonCallback* close, uint32_t gems);
  void requestGameCenterError();
  void requestSelectConnection();
  void requestMultiplayerExitWarning();
  void requestNetworkIssues();
  void requestConnectionLost();
  void requestWaitingForSaveSync(const UiPopupUpdateCallback* update);
  void requestSaveIncompatible();
  // The welcome offer's default close step: tutorial flag 19 done, saved.
  void onWelcomePackClosed(UiPopupButtonAnswer* answer = nullptr);

  // ----- the steps the buttons and updates run (ui_popup_steps.cpp) -----
  void closeStep(UiPopupButtonAnswer* answer);
  // Closes like closeStep and also raises the answer's flag, which makes the pop-up count as
  // cancelled.
  void closeWithFlagStep(UiPopupButtonAnswer* answer);
  void emptyStep(UiPopupButtonAnswer*) {}
  void quitStep(UiPopupButtonAnswer* answer);
  void syncRetryStep(UiPopupButtonAnswer* answer);
  void syncWait(float dt, UiPopupUpdateAnswer* answer);
  void syncResult(UiPopupButtonAnswer* answer);
  void dailyCountdown(float dt, UiPopupUpdateAnswer* answer);
  void rateYesStep(UiPopupButtonAnswer* answer);
  void rateLaterStep(UiPopupButtonAnswer* answer);
  void rateNoStep(UiPopupButtonAnswer* answer);
  void coinUpsellDeclinedStep(UiPopupButtonAnswer* answer);
  // Closes only when the purchase succeeds, unlike packBuyStep, which closes either way.
  void doubleCoinsBuyStep(UiPopupButtonAnswer* answer);
  void vipCancelStep(UiPopupButtonAnswer* answer);
  void vipAcceptStep(UiPopupButtonAnswer* answer);
  void dlcBuyStep(UiPopupButtonAnswer* answer);
  void welcomeCancelStep(UiPopupButtonAnswer* answer);
  void welcomeBuyStep(UiPopupButtonAnswer* answer);
  void removeEnergyShopStep(UiPopupButtonAnswer* answer);
  void practiseStep(UiPopupButtonAnswer* answer);
  void waitStep(UiPopupButtonAnswer* answer);
  void changeDriverStep(UiPopupButtonAnswer* answer);
  void refillStep(UiPopupButtonAnswer* answer);
  void skipLevelStep(UiPopupButtonAnswer* answer);
  void skipTimerUpdate(float dt, UiPopupUpdateAnswer* answer);
  void difficultyStep(UiPopupButtonAnswer* answer);
  void bonusesUpdate(float dt, UiPopupUpdateAnswer* answer);
  void perkInfoStep(UiPopupButtonAnswer* answer);
  void equipPerksStep(UiPopupButtonAnswer* answer);
  void gameCenterStep(UiPopupButtonAnswer* answer);
  void wifiStep(UiPopupButtonAnswer* answer);
  void bluetoothStep(UiPopupButtonAnswer* answer);
  void leaveStep(UiPopupButtonAnswer* answer);
  void exitWarningUpdate(float dt, UiPopupUpdateAnswer* answer);
  // Reads the pack row from itemData0 and stay from itemData1, so a button bound to it must carry
  // both, as those of requestEquipUpsell do.
  void equipStep(UiPopupButtonAnswer* answer);
  void packBuyStep(UiPopupButtonAnswer* answer);

  // Writes energyText from seconds left (the tick cue plays when the seconds change).
  void formatEnergyText(float secondsLeft);
  // energyText at "00", separator, "00"; the tick cue plays when the last second was not 0.
  void startEnergyText();
  // The refill price in gems; 0 when the game value is missing (then the refill is not sold).
  static uint32_t refillPrice();

  // Sum of the dt values passed to bonusesUpdate, which does not reset it. It has to be back at 0
  // before another showing, or that pop-up closes too early.
  float bonusTimer = 0.0f;
  // Total wait, measured against the sync delay. syncWait does not clear it, so a new wait must
  // begin from 0.
  float syncElapsed = 0.0f;
  // Time since server time was last asked for; syncWait sets it back to 0 at each attempt while
  // syncElapsed keeps running.
  float syncRetryTimer = 0.0f;
  // updateEnergyCountdown hands out the address of this string, so it has to be a field: a local
  // would be gone by the time the pop-up reads it.
  KtSharedString energyText;
  // Lent out by address in the same way by dailyCountdown, and left as it was when writeDailyText
  // returns false.
  KtSharedString dailyText;

private:
  bool writeDailyText();
  // connection goes to the flow manager, mode to startNetworking and trigger to analytics. Wi-Fi
  // passes 1 and 0 for the first two, Bluetooth 0 and 1.
  void connect(int32_t connection, int32_t mode, int32_t trigger);
};
