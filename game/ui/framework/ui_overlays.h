// The overlays as the UI framework, its controls and the race drive them: show and hide by fixed
// index, the pop-up queue, the root page transitions and the perk card. The overlay-page manager
// implements it; the UI never sees the overlays' classes.
#pragma once

#include "framework/overlay_queries.h"

#include <cstdint>

struct KtMatrix4;

class UiOverlays : public OverlayQueries {
public:
  static constexpr int32_t kPages = 31;
  // The fixed indices other areas address overlays by.
  enum Index : int32_t {
    kFade = 0, kPopup = 1, kAchievements = 2, kHelp = 3, kResults = 4, kResultsXp = 5, kResultsListMultiplayer = 6,
    kResultsScoreMultiplayer = 7, kResultsDaily = 8, kResultsLevel = 9, kResultsGoals = 10, kResultsReels = 11,
    kResultsWaiting = 12, kUnlocks = 13, kFeBackground = 14, kMainMenuBackground = 15, kGlobe = 16, kHelpButtons = 17,
    kTitle = 18, kCurrency = 19, kDriverPanel = 20, kTransitions = 21, kTimer = 22, kImageTutorial = 23,
    kBackingFade = 24, kDriverPortrait = 25, kScreenWipe = 26, kEffects = 27, kPerkInfo = 28, kPowerupsList = 29,
    kGrid = 30
  };

  // The process's overlays; without them a stand-by with none, so every request is a harmless
  // no-op (the pop-up hooks still answer).
  static UiOverlays& get();

  // The overlay exists and is not idle (op_popup: also while its queue shows a request).
  bool isOverlayOnScreen(int32_t index) const { return (index == kPopup && isPopupShown()) || isOverlayActive(index); }
  bool isPopupShown() const { return (s_popupShown != nullptr && s_popupShown(s_popupUser)) || isOverlayActive(kPopup); }
  // Drops queued requests of the kind; closes the shown one of that kind as cancelled.
  void cancelPopup(int32_t kind) {
    if (s_popupCancel != nullptr) return s_popupCancel(s_popupUser, kind);
    cancelPopupKind(kind);
  }
  void cancelQueuedPopups(int32_t kind) { cancelPopup(kind); }
  // On, then its draw layer.
  virtual void showBackingFade(int32_t layer) = 0;
  void hideBackingFade() { hideOverlay(kBackingFade); }
  void hideHelp() { hideOverlay(kHelp); }
  void hideImageTutorial() { hideOverlay(kImageTutorial); }
  // The root pages' intro and outro of op_transitions and the nodes the pages follow.
  virtual void startRootIntro(int32_t kind) = 0;
  virtual bool isRootIntroRunning() const = 0;
  virtual const KtMatrix4* getRootIntroNode() const = 0;
  virtual void startRootOutro(int32_t kind) = 0;
  virtual bool isRootOutroRunning() const = 0;
  virtual const KtMatrix4* getRootOutroNode() const = 0;
  // The perk card shows the perk the front pop-up selected and holds that pop-up, to queue it
  // again once the card closes.
  virtual void showSelectedPerkCard(uint8_t drawLayerBase) = 0;

  // A recording pop-up queue (tests of the UI's posters) hooks in its cancelling and whether it
  // shows a request; while it is hooked in, op_popup takes no requests.
  using PopupCancelHook = void (*)(void* user, int32_t kind);
  using PopupShownHook = bool (*)(void* user);
  static void setPopupCancelHook(PopupCancelHook hook, void* user) { s_popupCancel = hook, s_popupUser = user; }
  static void setPopupShownHook(PopupShownHook hook) { s_popupShown = hook; }
  static void* getPopupHookUser() { return s_popupUser; }

protected:
  UiOverlays() = default;
  ~UiOverlays() = default;
  // Also the framework's overlays.
  static void setCurrent(UiOverlays* overlays) { s_current = overlays, OverlayQueries::setCurrent(overlays); }
  // The overlay exists and is not idle.
  virtual bool isOverlayActive(int32_t index) const = 0;
  // op_popup drops and cancels requests of the kind.
  virtual void cancelPopupKind(int32_t kind) = 0;

  static inline PopupCancelHook s_popupCancel = nullptr;
  static inline PopupShownHook s_popupShown = nullptr;
  static inline void* s_popupUser = nullptr;

private:
  static inline UiOverlays* s_current = nullptr;
};
