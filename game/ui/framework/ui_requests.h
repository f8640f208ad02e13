// The request records that game code posts on the message bus to the overlays, the shop and the
// fade screen, with the buttons and answer records a pop-up carries. A request lives on the
// poster's stack: post, then destroy it; receivers copy what they keep. Records hold 64-bit
// pointers here, so each is posted with its real size.
#pragma once

#include "base/containers/kt_delegate.h"
#include "framework/message_system.h"
#include "ui/kt_shared_string.h"

#include <cstdint>

class KtLanguageTableSet;
class UiPopupButton;

// The text of key from the UI's language tables, or "<key>" when they lack it.
void uiLocalise(const char* key, KtSharedString& out);
// The tables uiLocalise reads (null: every key is missing); set by the UI's owner.
void uiSetLanguageTables(const KtLanguageTableSet* tables);

// Handed to a button's callback; setting close closes the pop-up. valid is 0 when a square
// button's partner is only told of a press; flag closes as cancelled (no close callback); option0
// is the outcome of a purchase step; option1 0 closes without the close cue; option2 sends the
// menu back to page value0, value1 to pageIndex (either also while the pop-up stays); value2 is 1
// for an offer or large button; item holds the pressed button's data0 (low word) and data1 (high
// word), or an offer button's category and row; record is the pressed button's record and
// carouselIndex the selected perk. A close callback gets one whose result is the request's.
struct UiPopupButtonAnswer {
  uint8_t valid = 1;
  uint8_t close = 0;
  uint8_t flag = 0;
  int32_t result = 0;
  uint8_t option0 = 1;
  uint8_t option1 = 1;
  uint8_t option2 = 0;
  int32_t value0 = -1;
  int32_t value1 = 0;
  int32_t pageIndex = -1;
  int32_t value2 = 0;
  uint64_t item = 0;
  int32_t itemData0() const { return static_cast<int32_t>(item & 0xFFFFFFFFu); }
  int32_t itemData1() const { return static_cast<int32_t>(item >> 32); }
  static uint64_t packItem(int32_t data0, int32_t data1) {
    return static_cast<uint64_t>(static_cast<uint32_t>(data1)) << 32 | static_cast<uint32_t>(data0);
  }
  const UiPopupButton* record = nullptr;
  int32_t carouselIndex = 0;
};

// Handed to the update callback each frame the pop-up is up, with the frame's seconds; an update
// hands op_popup a new text or second text by pointing text or secondText at it, and with
// applyButtonShown shows or hides the plain buttons as buttonShown says.
struct UiPopupUpdateAnswer {
  UiPopupUpdateAnswer(uint8_t active, uint8_t first) : active(active), first(first) {}
  uint8_t active;
  uint8_t first;
  uint8_t close = 0;
  int32_t values[3] = {};
  const KtSharedString* text = nullptr;
  const KtSharedString* secondText = nullptr;
  uint8_t applyButtonShown = 0;
  uint8_t buttonShown[3] = {};
};

using UiPopupButtonCallback = KtDelegate<void(UiPopupButtonAnswer*)>;
using UiPopupUpdateCallback = KtDelegate<void(float, UiPopupUpdateAnswer*)>;
// Called with 0 each time the request comes on screen.
using UiPopupShowCallback = KtDelegate<void(int32_t)>;

class UiPopupButton {
public:
  UiPopupButton() = default;
  UiPopupButton(int32_t style, const char* labelKey, const UiPopupButtonCallback* callback, uint8_t flagA,
                uint8_t option0, uint8_t option1, uint8_t option2);
  virtual ~UiPopupButton() = default;
  UiPopupButton(const UiPopupButton&) = default;
  // Also copies empty texts (sharing a null string would keep the old text).
  UiPopupButton& operator=(const UiPopupButton& other);
  // Back to the empty defaults.
  virtual void reset() { *this = UiPopupButton(); }

  uint8_t used = 0;
  uint8_t flagA = 1;
  uint8_t flagB = 1;
  int32_t style = 0;
  KtSharedString label;
  KtSharedString labelKey;
  int32_t value0 = 0;
  int32_t value1 = 1;
  UiPopupButtonCallback callback;
  uint8_t option0 = 0;
  uint8_t option1 = 0;
  uint8_t option2 = 0;
  int32_t data[3] = {};
};

// A shop card with its button. op_popup reads offerFlags 0 (the card has an item) and 1 (an
// explicit item rather than a catalogue pack); offerValues 1 (the pack row), 2 (its display
// kind), 3 (non-zero: the explicit price is in gems) and 4 (the explicit price); offerByte (the
// name is secondLabel); extraBytes, the driver, kart, generic and driver-torso pictures shown;
// word, the pictures' override name; textures, their three texture parameters.
class UiPopupOfferButton : public UiPopupButton {
public:
  UiPopupOfferButton() = default;
  UiPopupOfferButton(const UiPopupOfferButton&) = default;
  UiPopupOfferButton& operator=(const UiPopupOfferButton& other);
  void reset() override { *this = UiPopupOfferButton(); }
  uint8_t offerFlags[3] = {};
  int32_t offerValues[6] = {};
  uint8_t offerByte = 0;
  KtSharedString secondLabel;
  KtSharedString secondLabelKey;
  uint8_t extraBytes[4] = {};
  uintptr_t word = 0;
  int32_t extraValues[3] = {};
  const char* textures[3] = {};
};

// A square choice button; flag is its state word, shown after every square press.
class UiPopupFlagButton : public UiPopupButton {
public:
  void reset() override { *this = UiPopupFlagButton(); }
  uint8_t flag = 0;
};

// A large button: three lines (title, subtitle, recommendation keys) and an icon.
class UiPopupChoiceButton : public UiPopupButton {
public:
  void reset() override { *this = UiPopupChoiceButton(); }
  const char* titleKey = nullptr;
  const char* subtitleKey = nullptr;
  const char* recommendationKey = nullptr;
  const char* iconName = nullptr;
  int32_t values[3] = {};
};

// "UiMessageTriggerPopup": queued by the overlays for the pop-up page.
struct UiPopupRequest : MessageRecord {
  static constexpr const char* kMessage = "UiMessageTriggerPopup";
  static constexpr uint32_t kPerks = 6;

  UiPopupRequest(int32_t priority, const char* textKey, const UiPopupUpdateCallback* updateCallback, int32_t param0,
                 int32_t param1, int32_t param2, uint8_t argumentFlag);
  // Slots above 2 change nothing.
  void addButton(uint32_t slot, int32_t style, const char* labelKey, const UiPopupButtonCallback* callback,
                 uint8_t option0, uint8_t option1);
  void setButton(uint32_t slot, const UiPopupButton& button);
  void setOfferButton(uint32_t slot, const UiPopupOfferButton& button);
  // Slots above 1 change nothing.
  void setChoiceButton(uint32_t slot, const UiPopupChoiceButton& button);
  // The text with every tag named by nameHash replaced by replacement (a 1,024-byte result;
  // 12 without a block for it, the old text kept).
  [[nodiscard]] KtErrorCode formatText(uint32_t nameHash, const char* replacement);
  [[nodiscard]] KtErrorCode formatTextList(int32_t count, const uint32_t* hashes, const char* const* texts);
  // The text's b and /b tags become openText and closeText.
  [[nodiscard]] KtErrorCode applyBold(const char* openText, const char* closeText);
  // Orders the first min(count, 6) perk ids by descending sort value; pairs with an unknown perk
  // stay where they are.
  void sortPerks(int32_t count);
  // A perk's sort value; false for a perk the catalogue lacks. The perk catalogue, an area above
  // this one, installs it while it exists (null: every perk unknown).
  using PerkSortLookup = bool (*)(int32_t perkId, int32_t& sortValue);
  static void setPerkSortLookup(PerkSortLookup lookup);
  static PerkSortLookup getPerkSortLookup();

  int32_t contentKind = 0;
  int32_t priority;
  int32_t param0;
  int32_t param1;
  int32_t param2;
  uint32_t flags = 0;
  KtSharedString text;
  const char* textKey;
  KtSharedString secondText;
  int32_t payload[6] = {};
  int32_t payloadIndex = -1;
  UiPopupUpdateCallback updateCallback;
  int32_t extra[3] = {};
  UiPopupButtonCallback secondCallback;  // the close callback
  UiPopupButton buttons[3];
  UiPopupOfferButton offerButtons[3];
  UiPopupFlagButton flagButtons[2];
  UiPopupChoiceButton choiceButtons[2];
  int32_t perkIds[kPerks] = {};
  // op_popup: 0 the selected perk (written back), 1-3 the standard layout's event flags.
  int32_t tail[4] = {};
  // The body and bold style tags op_popup sets its texts in; null without markup.
  const char* bodyStyle = nullptr;
  const char* boldStyle = nullptr;
  uint8_t argumentFlag;  // op_popup plays its open cue when set
  uint8_t valid = 1;
  UiPopupShowCallback showCallback;
  // A counted body (flag 0x8) counts from countStart to countEnd.
  int32_t countStart = 0;
  int32_t countEnd = 0;
  // 0 leaves the menu pages their input while the request is shown.
  uint8_t blockMenuInput = 1;
  // The override name and texture parameters of the top or middle icon (flags 0x10, 0x20);
  // op_popup keeps its own copies.
  const char* iconName = nullptr;
  const char* iconParams[3] = {};
};

// "UiMessageTriggerFade": the fade overlay.
struct UiFadeRequest : MessageRecord {
  static constexpr const char* kMessage = "UiMessageTriggerFade";
  static constexpr uint32_t kNoColour = 0xFFFFFFFFu;

  // Palette 0 black, 1 white; a start colour only from a start index other than -1 with an
  // alpha in 0..255.
  UiFadeRequest(float duration, int32_t targetIndex, int32_t targetAlpha, int32_t startIndex, int32_t startAlpha,
                float hold);
  // Presets 0 to 3 (fades to and from white); others only reset the colours.
  void setPreset(int32_t preset);

  float duration;
  float hold;
  uint8_t hasStartColour = 0;
  uint32_t startColour = kNoColour;
  uint32_t targetColour = kNoColour;
};

// "UiMessageTriggerShop": the shop page.
struct UiShopRequest : MessageRecord {
  static constexpr const char* kMessage = "UiMessageTriggerShop";
  UiShopRequest(int32_t category, int32_t item, uint8_t flagA, uint8_t flagB, uint8_t flagC)
      : category(category), item(item), flagA(flagA), flagB(flagB), flagC(flagC) {}
  int32_t category;
  int32_t item;
  uint8_t flagA;
  uint8_t flagB;
  uint8_t flagC;
  uint8_t flagD = 0;
};

// "UiMessageTriggerEffect": the effects overlay. The texts are the poster's; the overlay copies
// them as it takes the request.
struct UiEffectRequest : MessageRecord {
  static constexpr const char* kMessage = "UiMessageTriggerEffect";
  // Modes, and the flag bits.
  enum Mode : int32_t { kBurst = 0, kPrize = 1, kHold = 2 };
  static constexpr uint32_t kNoIconAnim = 1u << 0, kPerkAward = 1u << 1, kSmallStars = 1u << 2,
                            kDriverLevel = 1u << 3, kBackdrop = 1u << 4, kNoTapToContinue = 1u << 5;
  float speed = 1.0f;          // multiplies the frame time of every timer
  uint32_t drawLayer = 255;    // base layer (a byte); 255 leaves the layers alone
  float scale = 1.0f;
  alignas(16) float position[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // x, y on the 1280 x 720 canvas, z, w
  int32_t mode = kBurst;
  int32_t colourPreset = 0;  // 0-9
  uint32_t flags = 0;
  int32_t perkId = 0;
  int32_t levelFrom = 0;  // driver levels, 0-based
  int32_t levelTo = 0;
  const char* titleText = nullptr;  // shown as written
  const char* itemText = nullptr;
  const char* iconOverrideName = nullptr;
  const char* iconParameters[3] = {};  // silhouette, folder and image of the icon
};

// "UiMessageTriggerCurrencyTransition": the currency overlay; filled by the shop page.
struct UiCurrencyTransitionRequest : MessageRecord {
  static constexpr const char* kMessage = "UiMessageTriggerCurrencyTransition";
  alignas(16) float position[4] = {};  // the start: x, y on the 1280 x 720 canvas (the shop item's place), z, w
  int32_t currency = 1;    // non-zero stars, 0 gems
  int32_t amount = 0;      // what flies into the counter
};

// The header-only messages.
constexpr const char* kUiMessageCancelEffect = "UiMessageCancelEffect";
constexpr const char* kUiMessageFEActive = "UiMessageFEActive";

// Posts the record under its message with its real size.
template <class Request>
void uiPostRequest(MessageSystem& bus, Request& request) {
  bus.post(&request, Request::kMessage, sizeof(Request));
}
