// The overlay-page manager: builds the thirty-one overlays once when the UI starts and owns them
// until it shuts down, hands them the UI system's page broadcasts and the frame, attaches their
// screens by page-name hash, starts fades from "UiMessageTriggerFade", passes
// "UiMessageTriggerPopup" on, and offers show and hide by fixed index plus the named operations
// the pages, the race flow and the application states drive overlays through.
#pragma once

#include "framework/message_system.h"
#include "base/math/kt_colour_rgba.h"
#include "ui/framework/ui_overlays.h"
#include "ui/framework/ui_page.h"

#include <cstdint>

class KtIAllocPool;
class KtUIModule;
class OverlayPage;
struct PopupSlot;
class UiScreen;
class UiSystem;
struct KtMatrix4;
struct KtVector4;

class OverlayPageManager final : public UiOverlays {
public:
  // The page names by index; the hash is the page id their screens carry.
  static const UiPageName kPageNames[kPages];

  // Empty tables, delegates bound but not subscribed; becomes the process's manager.
  OverlayPageManager(UiSystem* uiSystem, KtUIModule* owner, KtIAllocPool* allocator);
  // Destroys what destroyOverlays left and stops being the process's manager.
  ~OverlayPageManager();
  OverlayPageManager(const OverlayPageManager&) = delete;
  OverlayPageManager& operator=(const OverlayPageManager&) = delete;

  // The process's manager; without one (no UI system) an empty one with no overlays, so every
  // caller's request is a harmless no-op.
  static OverlayPageManager& get();

  // Builds every overlay (a refused allocation leaves its entry null), initialises them in index
  // order and subscribes the fade and pop-up messages. Logged on "GAME".
  void createOverlays();
  // Unsubscribes, shuts every overlay down and frees it; the pool is back where it started.
  void destroyOverlays();

  // The UI system's broadcasts, to every overlay in index order.
  void onUiInit();
  void onUiShutdown();
  void loadTweakables();
  void setControlsDrawEnabled(bool enabled);
  // preUpdate on every overlay, then update (dt) on every overlay, both in index order.
  void update(float dt);

  // Records the screen of every overlay whose page-name hash is pageId and gives it to the
  // overlay; the last matching overlay, or null (unknown id, or an overlay that was not built).
  OverlayPage* attachScreen(uint32_t pageId, UiScreen* screen);
  // Overlays have no per-player screens.
  OverlayPage* attachPlayerScreen(uint32_t, int32_t, UiScreen*) { return nullptr; }
  // The index attachScreen bound the screen to, -1 when it bound none (the UI system's binding).
  int32_t bindScreen(uint32_t pageId, const void* screen);
  UiScreen* getScreen(int32_t index) const { return inRange(index) ? m_screens[index] : nullptr; }
  // The overlay at index, null out of range or when it was not built.
  OverlayPage* getOverlay(int32_t index) const { return inRange(index) ? m_overlays[index] : nullptr; }

  // transitionOn (-1, 1) / transitionOff (-1, 1) when the overlay exists; each request is logged
  // on "GAME" ("on op_grid"), whether or not it changes the overlay's state.
  void showOverlay(int32_t index) override;
  void hideOverlay(int32_t index) override;
  // op_fade and op_transitions on; they stay on for the life of the process.
  void showBaseOverlays() override;

  // Whether the fade control is asked shown (the fade colour has alpha); 1.0 when no fade runs.
  bool isScreenFadeActive() const override;
  float getFadeProgress() const override;
  float getScreenFadeProgress() const { return getFadeProgress(); }
  // Bus handlers, run inside the sender's post.
  void onTriggerFade(MessageRecord* record);
  void onTriggerPopup(MessageRecord* record);

  // Every waiting request dropped; the shown one closes with no button.
  void cancelAllPopups();
  // A request already in queue form (one the perk card held back).
  void queuePopup(const PopupSlot& request);
  bool isPopupQueued(int32_t kind) const;
  // op_popup holds a request of that kind in front (on screen or about to come on).
  bool isPopupKindShown(int32_t kind) const;

  // Named operations; each reaches one overlay by its index and does nothing when it is missing.
  void showFeBackground() { showOverlay(kFeBackground); }
  void hideFeBackground() { hideOverlay(kFeBackground); }
  // The option bytes, then on: the activation sees this showing's options.
  void showMainMenuBackground(uint8_t a, uint8_t b);
  bool isMainMenuBackgroundReady() const;
  void setMainMenuBackgroundState(int32_t subState);
  void hideMainMenuBackground() { hideOverlay(kMainMenuBackground); }
  void showGlobe() { showOverlay(kGlobe); }
  void hideGlobe() { hideOverlay(kGlobe); }
  // The tutorial hint: layer, keep flag, text, anchors (kept as the caller's pointers) and
  // centre decoration set, then on; a hint already up takes them without a new fade.
  void showHelpHint(const char* textKey, const KtVector4* anchorA, const KtVector4* anchorB, uint8_t screenSpace,
                    int32_t style, uint8_t keep, int32_t number, int32_t centreMode, int32_t flagIndex, uint8_t layer);
  void setGlobeRoadShown(uint8_t shown);
  // Kart slot 0-3 of the lobby's road; its cues play as the state changes.
  void setGlobeKartState(int32_t kart, uint8_t shown, uint8_t running, uint8_t variant, float time, KtColourRgba colour);
  float getGlobeExtent() const;
  // The globe, position and road matrices the pages write (null without the globe).
  KtMatrix4* getGlobeMatrix0() const;
  KtMatrix4* getGlobeMatrix1() const;
  KtMatrix4* getGlobeMatrix2() const;
  // 1 with the pin of globeId placed into out, else 0 and the identity.
  int32_t getGlobeNodeTransform(int32_t globeId, KtMatrix4& out, const KtVector4* offset) const;
  int32_t getGlobeNodeMatrix(int32_t globeId, KtMatrix4& out, const KtVector4* offset) const;
  // Off only while active.
  void hideHelpButtons();
  // The help buttons of those ids (up to seven), all enabled, then on; the id pressed this
  // frame, else op_currency's press result (its own presses handled), else -1; enabling all,
  // one by id; the screen position of the button's tutorial point for a display (null: none).
  void showHelpButtons(const int32_t* ids, int32_t count);
  int32_t getPressedHelpButton() const;
  void clearHelpButtonsPressed();
  void setHelpButtonsEnabled(bool enabled);
  void setHelpButtonEnabled(int32_t id, bool enabled);
  const KtVector4* getHelpButtonScreenPosition(int32_t id, int32_t node) const;
  // The tutorial image of that id on; true while it is on or coming on.
  void showImageTutorial(int32_t image);
  bool isImageTutorialShown() const;
  // 0 once the player has finished the shown stage, else -1; the opener then hides it.
  int32_t pollImageTutorial();
  // On, then its draw layer.
  void showBackingFade(int32_t layer) override;
  // On when idle or going off, then the text key (kept by the caller).
  void showTitle(const char* textKey);
  void hideTitle() { hideOverlay(kTitle); }
  // The wipe's cue unless it fades back by itself, the flag, then on.
  void showScreenWipe(bool fadeBack);
  // True while the wipe is idle or once it has passed its middle.
  bool isScreenWipeCovered() const;
  bool isScreenWipeDone() const { return isScreenWipeCovered(); }
  // The globe's radius in screen units: the extent its pins sit on (0 without the globe).
  float getGlobeRadius() const { return getGlobeExtent(); }
  // The rest matrix of the location pin whose id is the key; out unchanged when none matches.
  void getGlobeLocationPosition(uint32_t pinKey, KtMatrix4& out) const;
  // The lobby's look (road and karts) on or off.
  void setGlobeLobbyMode(uint8_t on) { setGlobeRoadShown(on); }
  void startRootIntro(int32_t kind) override;
  bool isRootIntroRunning() const override;
  const KtMatrix4* getRootIntroNode() const override;
  void startRootOutro(int32_t kind) override;
  bool isRootOutroRunning() const override;
  const KtMatrix4* getRootOutroNode() const override;
  void showSelectedPerkCard(uint8_t drawLayerBase) override;
  // Network callbacks and a few menu pages call these; they do nothing.
  void emptyHook() {}
  void emptyHook2() {}

  KtIAllocPool* getAllocator() const { return m_allocator; }
  UiSystem* getUiSystem() const { return m_uiSystem; }

  // The currency counters (element 0 stars, 1 gems, 2 energy) that a pop-up lifts above its
  // backdrop: op_currency offers them once it has its elements; without them nothing is lifted.
  class CurrencyCounters {
  public:
    virtual ~CurrencyCounters() = default;
    virtual bool isElementEnabled(int32_t element) const = 0;
    virtual void setElementEnabled(int32_t element, bool enabled) = 0;
    virtual uint8_t getElementLayer(int32_t element) const = 0;
    virtual void setElementLayer(int32_t element, uint8_t layer) = 0;
  };
  void setCurrencyCounters(CurrencyCounters* counters) { m_currencyCounters = counters; }
  CurrencyCounters* getCurrencyCounters() const { return m_currencyCounters; }

private:
  struct Idle {};
  // The stand-by manager get() answers without a UI system: never current, never subscribed.
  explicit OverlayPageManager(Idle);
  static bool inRange(int32_t index) { return index >= 0 && index < kPages; }
  bool isOverlayActive(int32_t index) const override;
  void cancelPopupKind(int32_t kind) override;

  KtUIModule* m_owner;
  KtIAllocPool* m_allocator;
  UiSystem* m_uiSystem;
  OverlayPage* m_overlays[kPages] = {};
  UiScreen* m_screens[kPages] = {};
  bool m_created = false;
  MessageDelegate m_fadeDelegate;
  MessageDelegate m_popupDelegate;
  CurrencyCounters* m_currencyCounters = nullptr;
  uint32_t m_frame = 0;
  mutable uint32_t m_currencyPollFrame = ~0u;
  mutable int32_t m_currencyPress = -1;
};
