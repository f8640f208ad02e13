// UiCommon's text helpers: localisation, label keys, number texts, placeholder, bold and bracket
// rewriting. Every rewrite builds in a bounded working buffer and copies out bounded.
#include "ui/common/ui_common.h"

#include "base/containers/kt_hashed_name.h"
#include "base/core/kt_string.h"
#include "world/locale/kt_language_table.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The result being built: text past the working buffer is cut, never written.
struct UiTextBuilder {
  // Holds at most kWorkBuffer - 1 characters, because the terminator takes the last place.
  char text[UiCommon::kWorkBuffer];
  size_t length = 0;
  UiTextBuilder() { text[0] = '\0'; }
  void put(char c) {
    // Terminates after each character, so text is a valid string at any moment, also when the
    // buffer is full and further characters are dropped.
    if (length + 1 < sizeof(text)) text[length++] = c, text[length] = '\0';
  }
  void put(const char* s) {
    // Null writes nothing, which lets callers pass a missing replacement straight through.
    for (; s != nullptr && *s != '\0'; ++s) put(*s);
  }
  // A null out or a capacity of 0 or less leaves the output untouched.
  void copyTo(char* out, int32_t capacity) const {
    if (out != nullptr && capacity > 0) (void)KtString::copyBounded(out, text, static_cast<size_t>(capacity));
  }
};

// A placeholder tag's name: from after "[" up to the first "]" that is not the name's first
// character, or the end; the "]" is consumed. Names past 63 characters are cut (the rest skipped).
const char* readTagName(const char* p, char (&name)[UiCommon::kMaxTagName + 1]) {
  // The caller passes the position after the opening bracket and goes on from the returned one.
  size_t n = 0;
  // The flag lets a name begin with a closing bracket: from "]x]" the name read is "]x", not an
  // empty one.
  for (bool first = true; *p != '\0'; ++p, first = false) {
    if (*p == ']' && !first) {
      ++p;
      break;
    }
    // Past the limit the loop still advances, so the tail of a long name is skipped and does not
    // leak into the text.
    if (n < UiCommon::kMaxTagName) name[n++] = *p;
  }
  name[n] = '\0';
  return p;
}

// Tags replaced from a table of name hashes; a tag nobody replaces is written back closed.
void rewritePlaceholders(const char* text, int32_t count, const uint32_t* hashes, const char* const* texts,
                         UiTextBuilder& out) {
  for (const char* p = text; p != nullptr && *p != '\0';) {
    if (*p != '[') {
      out.put(*p++);
      continue;
    }
    char name[UiCommon::kMaxTagName + 1];
    p = readTagName(p + 1, name);
    const uint32_t hash = KtKeyHash::text(name);
    // The loop does not stop at a match: if two entries carry the same hash, both texts are
    // written, in table order. Entries with a null text are passed over and leave the tag
    // standing. Replacement texts go straight to the output, so tags inside them are not replaced
    // in turn.
    bool replaced = false;
    for (int32_t i = 0; i < count; ++i)
      if (hashes[i] == hash && texts[i] != nullptr) out.put(texts[i]), replaced = true;
    if (!replaced) out.put('['), out.put(name), out.put(']');
  }
}

// Bracket tags ("[" to the next "]" or the end) replaced by first, then later for every other.
void rewriteBrackets(const char* text, const char* first, const char* later, UiTextBuilder& out) {
  // Turns true at the first tag, whatever its content; the tag's name plays no part here.
  bool seen = false;
  for (const char* p = text; p != nullptr && *p != '\0';) {
    if (*p != '[') {
      out.put(*p++);
      continue;
    }
    while (*p != '\0' && *p != ']') ++p;
    // At the end of the text there is no bracket to step over, so an unclosed tag takes the rest
    // of the text with it. Unlike readTagName, the first closing bracket ends the tag even
    // directly after the opening one.
    if (*p == ']') ++p;
    out.put(seen ? later : first);
    seen = true;
  }
}

} // namespace

// Null tells the caller that there is no text, where localise would fall back to the key.
const char* UiCommon::findLocalisation(const char* key) const {
  return localiser != nullptr && key != nullptr ? localiser->lookup(key) : nullptr;
}

// Falls back to the key itself, so the result is null only for a null key.
const char* UiCommon::localise(const char* key) const {
  const char* text = localiser != nullptr && key != nullptr ? localiser->lookupShown(key) : nullptr;
  return text != nullptr ? text : key;
}

// Works without a UiCommon instance too, by handing back the key.
const char* UiCommon::localised(const char* key) {
  const UiCommon* common = instance();
  return common != nullptr ? common->localise(key) : key;
}

const char* UiCommon::getGemsAwardedText(int32_t count) const {
  // Only exactly 1 takes the singular; 0 and negative counts use the plural.
  return localise(count == 1 ? "lng_gem_awarded" : "lng_gems_awarded");
}

const char* UiCommon::getDifficultyKey(int32_t index) {
  static const char* const kKeys[] = {"lng_fe_easy", "lng_fe_med", "lng_fe_hard"};
  // The limit is written out here and must follow the table's length; an index outside it gives
  // null.
  return index >= 0 && index < 3 ? kKeys[index] : nullptr;
}

const char* UiCommon::getPlayerSlotKey(int32_t index) {
  static const char* const kKeys[] = {"lng_player1", "lng_player2", "lng_player3", "lng_player4",
                                      "lng_fe_lobby_empty_slot"};
  // Indices 0 to 3 are the players, and 4 is the label of an empty slot.
  return index >= 0 && index < 5 ? kKeys[index] : nullptr;
}

const char* UiCommon::getPerkRarityKey(int32_t index) {
  static const char* const kKeys[] = {"lng_perk_rarity_common", "lng_perk_rarity_uncommon", "lng_perk_rarity_rare",
                                      "lng_perk_rarity_superare"};
  // callers pass 0-3; anything else is answered with no key rather than read past the table
  return index >= 0 && index < 4 ? kKeys[index] : nullptr;
}

// The second argument is ignored. Entries 2 and 3 share one glyph, and an index outside the table
// gives null.
const char* UiCommon::getActionGlyph(int32_t glyph, const void*) {
  static const char* const kGlyphs[] = {"Y", "Z", "x", "x"};
  return glyph >= 0 && glyph < 4 ? kGlyphs[glyph] : nullptr;
}

// Groups of three are split by spaces from five digits on: 1234 stays "1234", while 12345 becomes
// "12 345".
void UiCommon::formatGroupedInteger(char* out, int32_t capacity, uint32_t value) {
  if (out == nullptr || capacity <= 0) return;
  // The largest 32-bit value has ten digits, so the text and its terminator fit.
  char digits[16];
  const int n = std::snprintf(digits, sizeof(digits), "%u", value);
  UiTextBuilder text;
  for (int i = 0; i < n; ++i) {
    // n - i is the number of digits still to come. For 12345 it is 3 at i = 2, so the space goes
    // before the 3. Testing i > 0 prevents a leading space for 123456.
    if (value > 9999 && i > 0 && (n - i) % 3 == 0) text.put(' ');
    text.put(digits[i]);
  }
  text.copyTo(out, capacity);
}

// Kind 2 gives two decimals, kind 3 a fixed ellipsis whatever the value, and any other kind a
// grouped whole number.
void UiCommon::formatValue(char* out, int32_t capacity, float value, int32_t kind) {
  if (out == nullptr || capacity <= 0) return;
  if (kind == 2) {
    // Zero, negative values and NaN fail this test and show a dash.
    if (value > 0.0f) (void)KtString::format(out, static_cast<size_t>(capacity), "%.2f", static_cast<double>(value));
    else (void)KtString::copyBounded(out, " - ", static_cast<size_t>(capacity));
    return;
  }
  if (kind == 3) {
    (void)KtString::copyBounded(out, "...", static_cast<size_t>(capacity));
    return;
  }
  // truncated towards zero, saturating: negatives (and NaN) 0, too large the largest
  uint32_t whole = 0;
  // As a float this limit is 4294967296, one past the largest 32-bit value. It must be tested
  // before the cast below, since converting a float that does not fit is undefined.
  if (value >= 4294967295.0f) whole = 0xFFFFFFFFu;
  else if (value > 0.0f) whole = static_cast<uint32_t>(value);
  formatGroupedInteger(out, capacity, whole);
}

// The two parameters serve as tables of one entry. A null replacement makes the count 0, so tags
// are written back. The result is complete before it is copied, so out may be the same buffer as
// text.
void UiCommon::substitutePlaceholder(const char* text, uint32_t nameHash, const char* replacement, char* out,
                                     int32_t capacity) {
  UiTextBuilder result;
  rewritePlaceholders(text, replacement != nullptr ? 1 : 0, &nameHash, &replacement, result);
  result.copyTo(out, capacity);
}

void UiCommon::substitutePlaceholders(const char* text, int32_t count, const uint32_t* hashes, const char* const* texts,
                                      char* out, int32_t capacity) {
  UiTextBuilder result;
  // A missing table counts as empty, which keeps the loop from reading through a null pointer.
  rewritePlaceholders(text, hashes != nullptr && texts != nullptr ? count : 0, hashes, texts, result);
  result.copyTo(out, capacity);
}

void UiCommon::applyBoldMarkup(const char* text, char* out, int32_t capacity, const char* closeText,
                               const char* openText) {
  // Hashed once, on the first call. The order must match texts below: opening tag first, closing
  // tag second.
  static const uint32_t kBold[2] = {KtKeyHash::text("b"), KtKeyHash::text("/b")};
  const char* const texts[2] = {openText, closeText};
  substitutePlaceholders(text, 2, kBold, texts, out, capacity);
}

// Only the first tag receives the replacement and later ones vanish: "Press [A] or [B]" with "X"
// gives "Press X or ".
void UiCommon::substituteBrackets(const char* text, const char* replacement, char* out, int32_t capacity) {
  UiTextBuilder result;
  rewriteBrackets(text, replacement, "", result);
  result.copyTo(out, capacity);
}

// Same rewrite as substituteBrackets, but limited only by the working buffer; the result of the
// assignment is passed on to the caller.
KtErrorCode UiCommon::substituteBracketsShared(const char* text, const char* replacement, KtSharedString& out) {
  UiTextBuilder result;
  rewriteBrackets(text, replacement, "", result);
  return out.assign(result.text);
}

void UiCommon::substituteBracketsPair(const char* text, const char* firstText, const char* laterText, char* out,
                                      int32_t capacity) {
  UiTextBuilder result;
  rewriteBrackets(text, firstText, laterText, result);
  result.copyTo(out, capacity);
}

void UiCommon::insertStyledGlyph(const char* text, const char* glyph, char* out, int32_t capacity,
                                 const char* baseStyle, const char* glyphStyle) {
  // Each piece is cut to 127 characters, so long style names or glyph texts do not arrive whole.
  char base[128], styled[128];
  (void)KtString::format(base, sizeof(base), "{s:%s}", baseStyle != nullptr ? baseStyle : "");
  (void)KtString::format(styled, sizeof(styled), " {s:%s}%s{s:%s}", glyphStyle != nullptr ? glyphStyle : "",
                         glyph != nullptr ? glyph : "", baseStyle != nullptr ? baseStyle : "");
  UiTextBuilder result;
  // The base style opens the text and is set again after the glyph, so what follows the glyph does
  // not keep the glyph's style. Only the first tag becomes the glyph; the others are removed.
  result.put(base);
  rewriteBrackets(text, styled, "", result);
  result.copyTo(out, capacity);
}
