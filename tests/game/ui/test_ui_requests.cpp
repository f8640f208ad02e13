// The UI request records: defaults, the button setters' slot limits, the fade colours and
// presets, the perk order, the sizes the bus carries, and a receiver's copy outliving the request.
#include "ui/framework/ui_requests.h"

#include "base/containers/kt_hashed_name.h"
#include "base/core/memory/kt_memory_system.h"
#include "framework/game_services.h"
#include "support/kt_failing_pool.h"
#include "world/locale/kt_language_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

namespace {
// Answers "lng_ok" only.
class OneKeyTables : public KtLanguageTableSet {
public:
  OneKeyTables() : KtLanguageTableSet(&KtMemorySystem::getDefault()) {}
  // Returning null for an unlisted key is what sends uiLocalise to its bracketed form, so tests
  // use "lng_ok" for a key that is found and "lng_gone" for one that is not.
  const char* lookup(const char* key) const override { return std::strcmp(key, "lng_ok") == 0 ? "OK" : nullptr; }
};

// The string allocator, the language tables and the perk lookup are set through static or free
// functions, so they outlast a test object. The fixture therefore installs what it needs and puts
// null back afterwards, or the next test would use a destroyed heap or table.
class UiRequests : public ::testing::Test {
protected:
  UiRequests() {
    KtSharedString::setAllocator(&heap);
    uiSetLanguageTables(&tables);
  }
  // Locals of the test body are already destroyed when this runs, so a block still in the heap
  // means some string reference was not released. The perk lookup is cleared for every test,
  // although only the sorting test sets it.
  ~UiRequests() override {
    uiSetLanguageTables(nullptr);
    UiPopupRequest::setPerkSortLookup(nullptr);
    KtSharedString::setAllocator(nullptr);
    // EXPECT is needed here: the ASSERT macros return from the function and cannot be used in a
    // destructor.
    EXPECT_TRUE(ktPoolIsEmpty(heap));
  }
  KtFailingPool heap{KtMemorySystem::getDefault()};
  OneKeyTables tables;
};

// The byte offset of a field in its record.
template <class Record, class Field>
std::ptrdiff_t at(const Record& record, const Field& field) {
  // Works on live objects because a popup derives from MessageRecord and adds fields of its own,
  // which makes it a class for which offsetof is only conditionally supported.
  return reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&record);
}

// Leaves a visible mark in the answer, so a test can tell that a stored callback really reaches
// this function.
void pressed(UiPopupButtonAnswer* answer) { answer->close = 1; }

// Labels are compared by content, since two buttons may hold separate strings. The labelKey is not
// part of the comparison, so a test that depends on it must check it separately. Offer and choice
// buttons are seen here as plain UiPopupButton, without any fields of their own.
bool sameButton(const UiPopupButton& a, const UiPopupButton& b) {
  return a.used == b.used && a.flagA == b.flagA && a.flagB == b.flagB && a.style == b.style &&
         std::strcmp(a.label.c_str(), b.label.c_str()) == 0 && a.value0 == b.value0 && a.value1 == b.value1 && a.callback == b.callback &&
         a.option0 == b.option0 && a.option1 == b.option1 && a.option2 == b.option2;
}
}  // namespace

// The fade and shop records have exact offsets: the last fade field starts at 24 and takes 4
// bytes, giving 28 in all, and flagD at 19 is the last byte of 20. Popup fields after the header
// are mostly checked by order alone, because their distances depend on the pointer size.
TEST_F(UiRequests, FieldsFollowTheHeaderInTheirOrder) {
  const UiPopupRequest popup(0, "lng_ok", nullptr, 0, 0, 0, 0);
  const UiFadeRequest fade(0.5f, 1, 255, -1, 0, -1.0f);
  const UiShopRequest shop(1, 2, 0, 0, 0);
  const UiEffectRequest effect;
  EXPECT_EQ(at(popup, popup.hash), 0);
  EXPECT_EQ(at(popup, popup.contentKind), 8);
  EXPECT_LT(at(popup, popup.flags), at(popup, popup.text));
  EXPECT_LT(at(popup, popup.payloadIndex), at(popup, popup.updateCallback));
  EXPECT_LT(at(popup, popup.secondCallback), at(popup, popup.buttons));
  EXPECT_LT(at(popup, popup.choiceButtons), at(popup, popup.perkIds));
  EXPECT_LT(at(popup, popup.argumentFlag), at(popup, popup.valid));
  EXPECT_EQ(at(fade, fade.duration), 8);
  EXPECT_EQ(at(fade, fade.hold), 12);
  EXPECT_EQ(at(fade, fade.hasStartColour), 16);
  EXPECT_EQ(at(fade, fade.startColour), 20);
  EXPECT_EQ(at(fade, fade.targetColour), 24);
  EXPECT_EQ(at(shop, shop.flagD), 19);
  EXPECT_EQ(at(effect, effect.position), 32);
  // 64-bit pointers only make the records with pointers grow.
  EXPECT_GE(sizeof(UiPopupRequest), 944u);
  EXPECT_EQ(sizeof(UiFadeRequest), 28u);
  EXPECT_EQ(sizeof(UiShopRequest), 20u);
  EXPECT_GE(sizeof(UiEffectRequest), 96u);
  EXPECT_EQ(sizeof(UiCurrencyTransitionRequest), 48u);
}

TEST_F(UiRequests, ANewPopupHasItsDefaultsAndTheLocalisedText) {
  // The priority 3 and param2 4 differ from each other and from the other arguments, so a
  // constructor that mixed them up would fail the checks below.
  UiPopupRequest request(3, "lng_ok", nullptr, 1, 2, 4, 1);
  EXPECT_EQ(request.valid, 1);
  EXPECT_EQ(request.payloadIndex, -1);
  EXPECT_EQ(request.priority, 3);
  EXPECT_EQ(request.param2, 4);
  EXPECT_EQ(request.argumentFlag, 1);
  EXPECT_STREQ(request.text.c_str(), "OK");
  EXPECT_TRUE(request.secondText.isNull());
  EXPECT_TRUE(request.updateCallback.isEmpty());
  EXPECT_TRUE(request.secondCallback.isEmpty());
  // An untouched button is not all zeros: value1 starts at 1. Code that empties a slot has to
  // restore that value rather than clear the memory.
  for (const UiPopupButton& button : request.buttons) EXPECT_TRUE(button.value1 == 1 && button.callback.isEmpty() && !button.used);
  for (const UiPopupButton& button : request.offerButtons) EXPECT_TRUE(button.value1 == 1 && button.callback.isEmpty());
  for (const UiPopupButton& button : request.flagButtons) EXPECT_TRUE(button.value1 == 1 && button.callback.isEmpty());
  for (const UiPopupButton& button : request.choiceButtons) EXPECT_TRUE(button.value1 == 1 && button.callback.isEmpty());
  UiPopupRequest missing(0, "lng_gone", nullptr, 0, 0, 0, 0);
  EXPECT_STREQ(missing.text.c_str(), "<lng_gone>");
}

// A known key shows its text, a missing one itself in angle brackets; no key, or an empty one
// (a blank name in a table), shows nothing rather than "<>".
TEST_F(UiRequests, AKeyLocalisesToItsTextItsBracketedSelfOrNothing) {
  const struct {
    const char* key;
    const char* shown;
  } cases[] = {{"lng_ok", "OK"}, {"lng_gone", "<lng_gone>"}, {"", ""}, {nullptr, ""}};
  for (const auto& c : cases) {
    // The string starts with other text so that the empty and null keys prove uiLocalise
    // overwrites its output; leaving it alone would show "earlier".
    KtSharedString out;
    (void)out.assign("earlier");
    uiLocalise(c.key, out);
    EXPECT_STREQ(out.c_str(), c.shown) << (c.key != nullptr ? c.key : "(null)");
  }
}

TEST_F(UiRequests, ThePopupTextTakesPlaceholdersAndBoldMarkup) {
  UiPopupRequest request(0, "lng_ok", nullptr, 0, 0, 0, 0);
  ASSERT_EQ(request.text.assign("Win [x] gems, [b]now[/b] [y][z]"), 0);
  // A placeholder is found by the hash of the name between its brackets, so only [x] changes here,
  // and the bold tags and the other placeholders stay for the later steps.
  ASSERT_EQ(request.formatText(KtKeyHash::text("x"), "5"), 0);
  EXPECT_STREQ(request.text.c_str(), "Win 5 gems, [b]now[/b] [y][z]");
  ASSERT_EQ(request.applyBold("{s:h}", "{s:t}"), 0);
  EXPECT_STREQ(request.text.c_str(), "Win 5 gems, {s:h}now{s:t} [y][z]");
  const uint32_t hashes[] = {KtKeyHash::text("y"), KtKeyHash::text("z")};
  const char* const texts[] = {"A", nullptr};
  // The hashes and texts are parallel arrays of the given count: entry 0 turns [y] into "A", and
  // entry 1 has no text, so [z] remains.
  ASSERT_EQ(request.formatTextList(2, hashes, texts), 0);
  EXPECT_STREQ(request.text.c_str(), "Win 5 gems, {s:h}now{s:t} A[z]") << "a null text leaves its tag";
  // The result is built in 1,024 bytes: a longer one is cut there.
  ASSERT_EQ(request.text.assign(std::string(600, 'a').append("[x]").c_str()), 0);
  // The full result would be 600 + 600 = 1,200 characters; 1,023 fit beside the terminator. The
  // call still returns 0, so a caller is not told about the cut.
  ASSERT_EQ(request.formatText(KtKeyHash::text("x"), std::string(600, 'b').c_str()), 0);
  EXPECT_EQ(std::strlen(request.text.c_str()), 1023u);
}

TEST_F(UiRequests, ButtonSettersIgnoreSlotsOutOfRange) {
  const UiPopupButtonCallback callback = UiPopupButtonCallback::fromFunction(&pressed);
  UiPopupRequest request(0, "lng_ok", nullptr, 0, 0, 0, 0);
  // Each index used up to the comparison loops is the first one past its array: 3 for the three
  // buttons and three offer buttons, 2 for the two choice buttons. All the setters run before
  // anything is compared, so a stray write that lands in a neighbouring array can be noticed as
  // well.
  request.addButton(3, 5, "lng_ok", &callback, 1, 1);
  UiPopupChoiceButton choice;
  choice.used = 1;
  request.setChoiceButton(2, choice);
  UiPopupButton plain(6, "lng_ok", &callback, 1, 0, 0, 0);
  request.setButton(3, plain);
  UiPopupOfferButton offer;
  offer.used = 1;
  request.setOfferButton(3, offer);
  const UiPopupRequest fresh(0, "lng_ok", nullptr, 0, 0, 0, 0);
  for (int slot = 0; slot < 3; ++slot) {
    EXPECT_TRUE(sameButton(request.buttons[slot], fresh.buttons[slot])) << slot;
    EXPECT_TRUE(sameButton(request.offerButtons[slot], fresh.offerButtons[slot])) << slot;
  }
  for (int slot = 0; slot < 2; ++slot) EXPECT_TRUE(sameButton(request.choiceButtons[slot], fresh.choiceButtons[slot]));

  // Slot 2 is the last valid one. The button keeps both the localised label and the key it came
  // from.
  request.addButton(2, 5, "lng_ok", &callback, 1, 0);
  const UiPopupButton& added = request.buttons[2];
  EXPECT_EQ(added.used, 1);
  EXPECT_EQ(added.style, 5);
  EXPECT_STREQ(added.label.c_str(), "OK");
  EXPECT_STREQ(added.labelKey.c_str(), "lng_ok");
  EXPECT_EQ(added.value1, 1);
  EXPECT_EQ(added.option0, 1);
  EXPECT_TRUE(added.callback == callback);
  UiPopupButtonAnswer answer;
  // Calls through the copy held in the slot, which shows that the function was stored along with
  // the button.
  added.callback(&answer);
  EXPECT_EQ(answer.close, 1);
  request.buttons[2].reset();
  EXPECT_TRUE(sameButton(request.buttons[2], fresh.buttons[2]));
  request.addButton(1, 5, "lng_ok", &callback, 1, 0);
  request.setButton(1, fresh.buttons[1]);  // an empty button empties the slot's texts too
  EXPECT_TRUE(sameButton(request.buttons[1], fresh.buttons[1]));
  request.setChoiceButton(1, choice);
  EXPECT_EQ(request.choiceButtons[1].used, 1);
}

TEST_F(UiRequests, FadeColoursComeFromThePaletteAndTheAlpha) {
  struct Case {
    int32_t target, targetAlpha, start, startAlpha;
    uint8_t hasStart;
    uint32_t startColour, targetColour;
  };
  const Case cases[] = {
      {1, 255, -1, 255, 0, 0xFFFFFFFFu, 0xFFFFFFFFu},  // no start index
      {1, 0, 0, 256, 0, 0xFFFFFFFFu, 0x00FFFFFFu},     // start alpha out of range; white, transparent
      {0, 128, 1, 0, 1, 0x00FFFFFFu, 0x80000000u},
      {0, 255, 0, -1, 0, 0xFFFFFFFFu, 0xFF000000u},
  };
  for (const Case& c : cases) {
    // Alpha goes in the top byte over a palette colour, 0 being black and 1 white: target 0 with
    // alpha 128 (0x80) gives 0x80000000. A start colour counts only with a valid index and an
    // alpha from 0 to 255, so 0 is accepted while -1 and 256 are not; otherwise hasStartColour is
    // 0 and startColour stays opaque white.
    const UiFadeRequest fade(0.5f, c.target, c.targetAlpha, c.start, c.startAlpha, -1.0f);
    EXPECT_EQ(fade.hasStartColour, c.hasStart) << c.start << " " << c.startAlpha;
    EXPECT_EQ(fade.startColour, c.startColour) << c.start << " " << c.startAlpha;
    EXPECT_EQ(fade.targetColour, c.targetColour) << c.target << " " << c.targetAlpha;
    EXPECT_EQ(fade.duration, 0.5f);
  }
  const struct {
    int32_t preset;
    float duration;
    uint32_t target;
  } presets[] = {{0, 0.5f, 0x00FFFFFFu}, {1, 0.5f, 0xFFFFFFFFu}, {2, 0.0f, 0xFFFFFFFFu}, {3, 0.0f, 0x00FFFFFFu},
                 {7, 2.0f, 0xFFFFFFFFu}};
  for (const auto& p : presets) {
    // Starts from black colours, a start colour and a hold of 3 so that each value the preset must
    // replace is visibly different. Preset 7 is not a known one: it keeps the duration of 2 but
    // still resets the colours and the hold.
    UiFadeRequest fade(2.0f, 0, 255, 0, 255, 3.0f);
    fade.setPreset(p.preset);
    EXPECT_EQ(fade.duration, p.duration) << p.preset;
    EXPECT_EQ(fade.targetColour, p.target) << p.preset;
    EXPECT_EQ(fade.startColour, 0xFFFFFFFFu);
    EXPECT_EQ(fade.hasStartColour, 0);
    EXPECT_EQ(fade.hold, -1.0f);
  }
}

TEST_F(UiRequests, PerksSortByDescendingValueWithinTheFirstSix) {
  // perks 1 to 8, each worth ten times its id
  UiPopupRequest::setPerkSortLookup([](int32_t id, int32_t& value) { return id >= 1 && id <= 8 && (value = id * 10, true); });
  struct Case {
    int32_t count;
    int32_t before[6];
    int32_t after[6];
  };
  const Case cases[] = {
      {0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {3, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 4, 5, 6}},
      {8, {1, 8, 2, 7, 3, 6}, {8, 7, 6, 3, 2, 1}},
      {6, {1, 99, 2, 3, 4, 5}, {1, 99, 5, 4, 3, 2}},  // 99 has no description: its pairs stay
  };
  // Only the first count entries take part, and a count of 8 is limited to the six that exist.
  // With count 3, ids 1, 2, 3 are worth 10, 20, 30 and become 3, 2, 1. An id without a value acts
  // as a barrier: 1 stays ahead of 99 even though 5, worth more, follows it.
  for (const Case& c : cases) {
    UiPopupRequest request(0, "lng_ok", nullptr, 0, 0, 0, 0);
    // Copies six 32-bit ids in one go, so perkIds must have that element size and at least that
    // length.
    std::memcpy(request.perkIds, c.before, sizeof(c.before));
    request.sortPerks(c.count);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(request.perkIds[i], c.after[i]) << "count " << c.count << " at " << i;
  }
}

TEST_F(UiRequests, TheBusCarriesTheRealSizeAndAReceiverKeepsItsCopy) {
  // The bus takes its memory from the default system and not from the fixture's heap, so the heap
  // checks at the end count strings only.
  MessageSystem bus(&KtMemorySystem::getDefault());
  std::unique_ptr<UiPopupRequest> kept;
  uint32_t size = 0;
  struct Receiver {
    std::unique_ptr<UiPopupRequest>* kept;
    uint32_t* size;
    // The downcast is valid because the delegate is subscribed to the popup message alone and the
    // test posts a real UiPopupRequest. The copy must be made inside the call, as the record
    // belongs to the poster.
    void onPopup(MessageRecord* record) {
      *size = record->size;
      *kept = std::make_unique<UiPopupRequest>(*static_cast<UiPopupRequest*>(record));
    }
  } receiver{&kept, &size};
  MessageDelegate delegate(MessageDelegate::Callback::fromMember(&receiver, &Receiver::onPopup));
  ASSERT_EQ(bus.subscribe(UiPopupRequest::kMessage, &delegate), 0);
  {
    const UiPopupButtonCallback callback = UiPopupButtonCallback::fromFunction(&pressed);
    // The request lives only in this block, so the checks after it read a copy whose original,
    // with its string references, is gone.
    UiPopupRequest request(2, "lng_ok", nullptr, 0, 0, 0, 0);
    request.addButton(0, 5, "lng_gone", &callback, 0, 0);
    uiPostRequest(bus, request);
  }
  ASSERT_TRUE(kept != nullptr);
  // The size covers the whole derived record, not just the MessageRecord header.
  EXPECT_EQ(size, sizeof(UiPopupRequest));
  EXPECT_EQ(kept->hash, MessageSystem::hashName("UiMessageTriggerPopup"));
  EXPECT_STREQ(kept->text.c_str(), "OK");
  EXPECT_STREQ(kept->buttons[0].label.c_str(), "<lng_gone>");
  EXPECT_STREQ(kept->buttons[0].labelKey.c_str(), "lng_gone");
  // The copy holds the only references: releasing it empties the string heap.
  EXPECT_FALSE(ktPoolIsEmpty(heap));
  kept.reset();
  EXPECT_TRUE(ktPoolIsEmpty(heap));
  // Done while the delegate and its receiver still exist, so the bus is not left pointing at
  // destroyed locals.
  bus.unsubscribe(delegate.hash, &delegate);
}
