/*
 * Builds pop-up and fade requests in the form they are posted. Text keys are turned into display
 * text while a button or request is constructed, through one shared table pointer, so the tables
 * have to be set first and a later change leaves finished records as they were. Pop-up text can
 * then be rewritten in place, each formatting step working on the result of the one before. Perk
 * ordering depends on a second shared pointer, the installed sort lookup, and does nothing without
 * it.
 */
#include "ui/framework/ui_requests.h"

#include "ui/common/ui_common.h"
#include "world/locale/kt_language_table.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {
// Borrowed, not owned: the tables must stay alive until another pointer or null is set.
const KtLanguageTableSet* s_languageTables = nullptr;

// Only the RGB of an entry is taken; the alpha comes from the request.
constexpr uint32_t kFadePalette[2] = {0xFF000000u, 0xFFFFFFFFu};

// Packs alpha into the top byte over the palette's RGB: index 1 with alpha 128 gives 0x80FFFFFF.
// Any index other than 1 selects black, and only the low eight bits of alpha count.
uint32_t fadeColour(int32_t index, int32_t alpha) {
  const uint32_t rgb = (index == 1 ? kFadePalette[1] : kFadePalette[0]) & 0x00FFFFFFu;
  return rgb | (static_cast<uint32_t>(alpha) & 0xFFu) << 24;
}
}  // namespace

void uiSetLanguageTables(const KtLanguageTableSet* tables) { s_languageTables = tables; }

void uiLocalise(const char* key, KtSharedString& out) {
  // an empty key names no text (a table entry left blank): nothing shows and nothing is missing
  if (key == nullptr || key[0] == '\0') return out.clear();
  const char* text = s_languageTables != nullptr ? s_languageTables->lookupShown(key) : nullptr;
  if (text != nullptr) {
    (void)out.assign(text);
    return;
  }
  // A missing key stays visible on screen: "OK" would show as "<OK>".
  out.format("<%s>", key);
}

UiPopupButton::UiPopupButton(int32_t style, const char* labelKey, const UiPopupButtonCallback* callback, uint8_t flagA,
                             uint8_t option0, uint8_t option1, uint8_t option2)
    : used(1), flagA(flagA), style(style), option0(option0), option1(option1), option2(option2) {
  uiLocalise(labelKey, label);
  if (labelKey != nullptr) (void)this->labelKey.assign(labelKey);
  if (callback != nullptr) this->callback = *callback;
}

namespace {
// Clearing first is what lets an empty source empty the target. It would also wipe a string copied
// onto itself, hence the self-assignment checks in the operators below.
void copyText(KtSharedString& to, const KtSharedString& from) {
  to.clear();
  to.share(from);
}
}  // namespace

UiPopupButton& UiPopupButton::operator=(const UiPopupButton& other) {
  if (this == &other) return *this;
  used = other.used, flagA = other.flagA, flagB = other.flagB, style = other.style;
  copyText(label, other.label);
  copyText(labelKey, other.labelKey);
  value0 = other.value0, value1 = other.value1, callback = other.callback;
  option0 = other.option0, option1 = other.option1, option2 = other.option2;
  std::copy(std::begin(other.data), std::end(other.data), data);
  return *this;
}

UiPopupOfferButton& UiPopupOfferButton::operator=(const UiPopupOfferButton& other) {
  if (this == &other) return *this;
  // The base operator copies the shared button part, including its texts; the lines after it cover
  // only what an offer card adds.
  UiPopupButton::operator=(other);
  std::copy(std::begin(other.offerFlags), std::end(other.offerFlags), offerFlags);
  std::copy(std::begin(other.offerValues), std::end(other.offerValues), offerValues);
  offerByte = other.offerByte;
  copyText(secondLabel, other.secondLabel);
  copyText(secondLabelKey, other.secondLabelKey);
  std::copy(std::begin(other.extraBytes), std::end(other.extraBytes), extraBytes);
  word = other.word;
  std::copy(std::begin(other.extraValues), std::end(other.extraValues), extraValues);
  std::copy(std::begin(other.textures), std::end(other.textures), textures);
  return *this;
}

// The text is resolved here, but textKey is kept as the bare pointer, so the key's characters must
// outlive the request.
UiPopupRequest::UiPopupRequest(int32_t priority, const char* textKey, const UiPopupUpdateCallback* updateCallback,
                               int32_t param0, int32_t param1, int32_t param2, uint8_t argumentFlag)
    : priority(priority), param0(param0), param1(param1), param2(param2), textKey(textKey),
      argumentFlag(argumentFlag) {
  uiLocalise(textKey, text);
  if (updateCallback != nullptr) this->updateCallback = *updateCallback;
}

void UiPopupRequest::addButton(uint32_t slot, int32_t style, const char* labelKey, const UiPopupButtonCallback* callback,
                               uint8_t option0, uint8_t option1) {
  if (slot > 2) return;
  // Assigning a whole new button drops everything the slot held before, including its data and
  // values.
  buttons[slot] = UiPopupButton(style, labelKey, callback, 1, option0, option1, 0);
}

void UiPopupRequest::setButton(uint32_t slot, const UiPopupButton& button) {
  if (slot <= 2) buttons[slot] = button;
}

void UiPopupRequest::setOfferButton(uint32_t slot, const UiPopupOfferButton& button) {
  if (slot <= 2) offerButtons[slot] = button;
}

void UiPopupRequest::setChoiceButton(uint32_t slot, const UiPopupChoiceButton& button) {
  if (slot <= 1) choiceButtons[slot] = button;
}

KtErrorCode UiPopupRequest::formatText(uint32_t nameHash, const char* replacement) {
  // The text is both source and destination, so the result is built in a separate buffer and
  // assigned afterwards.
  char result[UiCommon::kWorkBuffer];
  UiCommon::substitutePlaceholder(text.c_str(), nameHash, replacement, result, sizeof(result));
  return text.assign(result);
}

KtErrorCode UiPopupRequest::formatTextList(int32_t count, const uint32_t* hashes, const char* const* texts) {
  char result[UiCommon::kWorkBuffer];
  UiCommon::substitutePlaceholders(text.c_str(), count, hashes, texts, result, sizeof(result));
  return text.assign(result);
}

KtErrorCode UiPopupRequest::applyBold(const char* openText, const char* closeText) {
  char result[UiCommon::kWorkBuffer];
  // closeText is passed ahead of openText, the reverse of this method's own parameter order.
  UiCommon::applyBoldMarkup(text.c_str(), result, sizeof(result), closeText, openText);
  return text.assign(result);
}

namespace {
UiPopupRequest::PerkSortLookup g_perkSortLookup = nullptr;
} // namespace

void UiPopupRequest::setPerkSortLookup(PerkSortLookup lookup) { g_perkSortLookup = lookup; }

UiPopupRequest::PerkSortLookup UiPopupRequest::getPerkSortLookup() { return g_perkSortLookup; }

void UiPopupRequest::sortPerks(int32_t count) {
  // Neighbouring pairs, one fewer than the perks: a count of 8 is cut to 6 and gives 5 pairs, the
  // last reading perkIds[5]. A count of 1 or less gives no pairs.
  const int32_t pairs = (count > static_cast<int32_t>(kPerks) ? static_cast<int32_t>(kPerks) : count) - 1;
  if (g_perkSortLookup == nullptr) return;
  // Bubble sort, repeated until a pass swaps nothing: sort values 1, 3, 2 become 3, 2, 1 in the
  // first pass and the second ends it.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int32_t i = 0; i < pairs; ++i) {
      int32_t first = 0, second = 0;
      // Equal values must not swap, or the passes would never end. An unknown perk also acts as a
      // barrier, since only neighbours are compared: 1, unknown, 3 stays as it is.
      if (!g_perkSortLookup(perkIds[i], first) || !g_perkSortLookup(perkIds[i + 1], second) || second <= first) continue;
      std::swap(perkIds[i], perkIds[i + 1]);
      swapped = true;
    }
  }
}

UiFadeRequest::UiFadeRequest(float duration, int32_t targetIndex, int32_t targetAlpha, int32_t startIndex,
                             int32_t startAlpha, float hold)
    : duration(duration), hold(hold) {
  if (startIndex != -1 && startAlpha >= 0 && startAlpha <= 255) {
    startColour = fadeColour(startIndex, startAlpha);
    // Presence needs its own flag because opaque white packs to 0xFFFFFFFF, the same value as
    // kNoColour.
    hasStartColour = 1;
  }
  targetColour = fadeColour(targetIndex, targetAlpha);
}

// Clears any start colour and resets hold to -1 before choosing. A preset outside 0 to 3 keeps the
// duration already set.
void UiFadeRequest::setPreset(int32_t preset) {
  startColour = kNoColour;
  targetColour = kNoColour;
  hasStartColour = 0;
  hold = -1.0f;
  switch (preset) {
    case 0: duration = 0.5f, targetColour = 0x00FFFFFFu; break;
    case 1: duration = 0.5f; break;
    case 2: duration = 0.0f; break;
    case 3: duration = 0.0f, targetColour = 0x00FFFFFFu; break;
    default: break;
  }
}
