// op_popup: the one overlay every pop-up dialog is drawn on. It keeps up to five requests in a
// priority queue (more wait behind it in order), shows the front one with its intro and outro,
// answers through the request's callbacks and brings on the next when the shown one has gone.
#pragma once

#include "overlays/op_popup_children.h"
#include "overlays/overlay_page.h"
#include "overlays/popup_controls.h"
#include "ui/controls/ui_button_default.h"
#include "ui/framework/ui_list.h"
#include "ui/framework/ui_requests.h"
#include "ui/kt_shared_string.h"

#include <cstdint>
#include <string>
#include <vector>

struct GameValueEntry;
class PopupLayoutStandard;
struct UiTouch;

// The layout a pop-up kind is drawn with.
enum class PopupLayoutKind : int32_t {
  kStandard, kVip, kWelcomePack, kBoss, kRetry, kEnergy, kSkipLevel, kChampionships
};

// A queue slot: the request and its answer state. The title key and the icon's texts are kept in
// the slot's own copies, since the poster may free its texts once the request is posted.
struct PopupSlot {
  PopupSlot() : request(0, nullptr, nullptr, 0, 0, 0, 0) {}
  PopupSlot(const PopupSlot& other);
  PopupSlot& operator=(const PopupSlot& other);
  void clear();
  uint8_t inUse = 0;
  uint8_t answered = 0;
  uint8_t cancelled = 0;
  int32_t result = 0;
  UiPopupRequest request;
  std::string titleKey;
  std::string iconName;
  std::string iconParams[3];

private:
  // Takes the request's texts into the slot's strings and points the request at them.
  void keepTexts(const UiPopupRequest& from);
  friend class OP_Popup;
};

class OP_Popup : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr int32_t kSlots = 5;
  // Requests that may wait behind the five slots; one more is refused with a log line, so a
  // caller posting every frame cannot grow the queue without end.
  static constexpr uint32_t kOverflowCapacity = 32;
  static constexpr int32_t kUniqueKind = 7;  // at most one request of this kind in the queue
  static constexpr uint32_t kChildren = 317;
  static_assert(PopupChild::kChildCount == kChildren);
  static constexpr uint32_t kFlagTitleMiddle = 0x1, kFlagBody = 0x2, kFlagBodyLarge = 0x4, kFlagCounted = 0x8,
                            kFlagCap5 = 0x100, kFlagCap6 = 0x200, kFlagTitleLow = 0x1000, kFlagBodyLow = 0x100000,
                            kFlagTopIcon = 0x10, kFlagMidIcon = 0x20, kFlagLicence = 0x40, kFlagNoSpinner = 0x80,
                            kFlagTint = 0x400, kFlagSpinnerAlt = 0x800, kFlagPerkList = 0x2000,
                            kFlagPerkSteps = 0x4000, kFlagPerkLimit = 0x8000, kFlagLiftEnergy = 0x10000,
                            kFlagLiftStars = 0x20000, kFlagLiftGems = 0x40000, kFlagNoShopTap = 0x80000;
  static constexpr int32_t kPerkButtons = 6;

  using Slot = PopupSlot;


  OP_Popup(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);
  ~OP_Popup() override;

  static PopupLayoutKind layoutForKind(int32_t kind);

  // A request as posted ("UiMessageTriggerPopup"): taken unanswered.
  void queueFromMessage(const UiPopupRequest& request);
  // A request already in queue form (put back after the perk card): its answer state kept.
  void queueRequest(const Slot& slot);
  // Drops waiting requests of the kind; closes the shown one of that kind, cancelled, once it is
  // active and unanswered.
  void cancelKind(int32_t kind);
  // Drops every waiting request; closes the shown one as answered with no button (-1).
  void cancelAll();
  bool isKindQueued(int32_t kind) const;
  // Closes the shown request with result when it is active and not yet answered.
  void closeFront(int32_t result);
  const Slot& getFrontSlot() const { return m_slots[0]; }
  UiPopupRequest& getFrontRequest() { return m_slots[0].request; }
  // Requests waiting beyond the five slots.
  uint32_t getOverflowCount() const { return uint32_t(m_overflow.size()); }
  // Writes value into the front request's body with the caps of its flags ("+%s" when cut).
  void setBodyNumber(uint32_t value);
  // The front request's perk at the selected carousel entry (0 none).
  int32_t getSelectedPerk() const;
  int32_t getSelectedIndex() const { return m_selectedIndex; }
  int32_t getPerkCount() const { return m_perkCount; }
  // The item row ("mid_icon", "item_text", "item_pill", "item_price", "item_resource_icon") from a
  // shop card's record.
  void fillItemRow(const UiPopupOfferButton& record);
  // "offer_text_timer": "lng_offer_expiery" with the offer's time left in place of its TIME tag.
  void setOfferTimeText(int32_t offer);
  const char* getOfferTimeText() const { return m_offerTimeText; }
  // Places the perk buttons on the row markers by the perk count; the selected one pulses.
  void layoutPerkButtons(float dt);
  UiControl* getChild(uint32_t index) const { return index < kChildren ? m_children[index] : nullptr; }
  // Texts formatted by the layouts with panels of their own: controls keep the pointer, so the overlay holds them.
  enum LayoutText : int32_t {
    kLayoutTextBody, kLayoutTextNumber, kLayoutTextSticker, kLayoutTextLevel, kLayoutTextCc, kLayoutTextNextLevel,
    kLayoutTextNextCc, kLayoutTextHow, kLayoutTextExtra, kLayoutTexts
  };
  KtSharedString& layoutText(LayoutText which) { return m_layoutTexts[which]; }
  // The draw layer offset above the pop-up's base.
  uint8_t layer(int32_t offset) const { return uint8_t(m_drawLayerBase + offset); }

  // Drops every request (their texts go back to the UI's pool).
  void shutdown() override;
  void loadTweakables() override;
  // Registers the pop-up's three control classes.
  void onUiInit() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  // The button families, in order, while the pop-up is active: the first press handled ends it.
  void preUpdate() override;
  // The carousel's list: the screen's controls outside the child table become its rows.
  UiList* getActiveList() override { return &m_list; }
  void update(float dt) override;

private:
  using Child = PopupChild::Index;
  friend class PopupLayoutStandard;
  friend class PopupLayoutEnergy;
  friend class PopupLayoutRetry;
  friend class PopupLayoutSkipLevel;
  friend class PopupLayoutBoss;
  friend class PopupLayoutVip;
  friend class PopupLayoutWelcomePack;
  friend class PopupLayoutChampionships;
  // The front request's layout: its content, then (every button released between) its buttons.
  void buildLayout();
  void updateLayout(float dt);
  // Copies the slot into the first free slot (or behind the queue), sorts and pre-empts.
  void enqueue(const Slot& slot);
  // Moves requests down into free slots and orders them by priority (lower first, stable).
  void sortQueue(bool keepFront);
  int32_t freeWaitingSlot() const;
  // Refills free slots from the requests waiting behind the queue.
  void pullOverflow(bool keepFront);
  // The front stays in place while it is on screen; a front still waiting is sorted too.
  bool frontOnScreen() const { return getState() != kIdle; }
  void runUpdateCallbacks(float dt);
  void applyButtonShown(const UiPopupUpdateAnswer& answer);
  // The counters the front request asks for go above the backdrop, disabled; and back after.
  void liftCurrency();
  void restoreCurrency();
  // Every button hidden and unbound, the counts and the perk rows cleared.
  void releaseButtons();
  void destroyPerkRows();
  // Each family's poll: true when a press reached a callback.
  bool pollPlain();
  bool pollShop();
  bool pollLarge();
  bool pollSquare();
  void pollCarousel();
  bool shopCardTapped(int32_t card, const UiTouch* touch) const;
  // Calls the record's callback with answer, then applies close, the close cue and the page.
  void press(const UiPopupButton& record, UiPopupButtonAnswer& answer, bool report);
  void applyAnswer(const UiPopupButtonAnswer& answer);
  void placePerkButton(int32_t index, UiControl* xMarker, UiControl* yMarker);
  static bool isActive(const UiPopupButton& record) { return record.used != 0 && !record.callback.isEmpty(); }
  void animate(float dt);
  void showTitle(const KtSharedString& text);
  void showBody();
  UiControl* child(Child index) const { return m_children[index]; }
  float frameSeconds(const GameValueEntry* entry) const;
  static float readFloat(const GameValueEntry* entry);

  Slot m_slots[kSlots];
  std::vector<Slot> m_overflow;
  UiControl* m_children[kChildren] = {};
  float m_animFrame = 0.0f;
  float m_animProgress = 0.0f;
  float m_countProgress = 0.0f;
  uint8_t m_drawLayerBase = 48;
  bool m_blockedInput = false;
  const GameValueEntry* m_introStart = nullptr;
  const GameValueEntry* m_introEnd = nullptr;
  const GameValueEntry* m_introSpeed = nullptr;
  // closed, 7, 15, 25, 50, 75, 85 per cent and open
  const GameValueEntry* m_panelFrames[8] = {};
  const GameValueEntry* m_perkSelectedScale = nullptr;
  const GameValueEntry* m_perkSelectedSpeed = nullptr;

  UiList m_list;
  UiButtonDefault m_plainButtons[3];
  UiButtonDefault m_shopButtons[3];
  UiButtonOverride m_squareButtons[2];
  UiButtonPopupLarge m_largeButtons[2];
  UiButton m_arrowButtons[2];
  UiButton m_perkButtons[kPerkButtons];
  // The carousel's rows (flag 0x2000), made on activation and destroyed on deactivation.
  UiButton* m_perkRows[kPerkButtons] = {};  // UiButtonPerk each
  int32_t m_perkRowCount = 0;
  int32_t m_plainButtonCount = 0;
  int32_t m_shopButtonCount = 0;
  uint8_t m_noShopButton = 1;
  int32_t m_squareButtonCount = 0;
  int32_t m_largeButtonCount = 0;
  int32_t m_perkCount = 0;
  uint8_t m_perkTouchInside = 0;
  int32_t m_selectedIndex = 0;
  float m_pulseAngle = 0.0f;
  // per currency element: lifted, its enabled state and draw layer before
  struct SavedCounter {
    bool lifted = false;
    bool enabled = false;
    uint8_t layer = 0;
  };
  SavedCounter m_savedCurrency[3];
  char m_itemPriceText[32] = {};
  char m_offerTimeText[512] = {};
  // Numbers the controls show: the texts must outlive the frame, as controls keep the pointer.
  enum Scratch : int32_t { kScratchPerksOwned, kScratchPerkLimit, kScratchPerkNumber, kScratchPerkTotal, kScratchTexts };
  char m_scratch[kScratchTexts][16] = {};
  KtSharedString m_layoutTexts[kLayoutTexts];
  uint32_t m_skipLevelXp = 0;  // read as the skip-level panel is built, for its bar
};
