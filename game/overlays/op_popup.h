// op_popup: the one overlay every pop-up dialog is drawn on. It keeps up to five requests in a
// priority queue (more wait behind it in order), shows the front one with its intro and outro,
// answers through the request's callbacks and brings on the next when the shown one has gone.
#pragma once

#include "overlays/overlay_page.h"
#include "ui/framework/ui_requests.h"

#include <cstdint>
#include <string>
#include <vector>

struct GameValueEntry;

// The layout a pop-up kind is drawn with.
enum class PopupLayoutKind : int32_t {
  kStandard, kVip, kWelcomePack, kBoss, kRetry, kEnergy, kSkipLevel, kChampionships
};

// A queue slot: the request and its answer state. The title key is kept in the slot's own copy,
// since the poster may free its text once the request is posted.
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
};

class OP_Popup : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr int32_t kSlots = 5;
  static constexpr int32_t kUniqueKind = 7;  // at most one request of this kind in the queue
  static constexpr uint32_t kChildren = 317;
  static constexpr uint32_t kFlagTitleMiddle = 0x1, kFlagBody = 0x2, kFlagBodyLarge = 0x4, kFlagCounted = 0x8,
                            kFlagCap5 = 0x100, kFlagCap6 = 0x200, kFlagTitleLow = 0x1000, kFlagBodyLow = 0x100000;

  using Slot = PopupSlot;


  OP_Popup(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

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

  // Drops every request (their texts go back to the UI's pool).
  void shutdown() override;
  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void update(float dt) override;

private:
  enum Child : uint32_t {
    kBackground = 0, kRootAnim = 1, kRootStd = 2, kTopText = 22, kTopTextWide = 23, kMidText = 24, kLowText = 25,
    kTopSubText = 26, kTopSubTextWide = 27, kLargeSubText = 28
  };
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
  void animate(float dt);
  void showTitle(const KtSharedString& text);
  void showBody();
  UiControl* child(Child index) const { return m_children[index]; }
  float frameSeconds(const GameValueEntry* entry) const;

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
};
