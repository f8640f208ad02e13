// Building values from the data file's type codes and text, and the kind-checked readers.
#include "framework/gamevalues/game_value.h"

#include "base/core/memory/kt_pool_new.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/gamevalues/game_value_text.h"
#include "framework/gamevalues/game_value_xy_curve.h"

#include <cstring>
#include <strings.h>
#include <type_traits>

namespace {

// Builds typed values from a type code and text, and reads them back with a check of their kind.
// GameValue::create picks the class by code and allocates it from the caller's pool; lists,
// strings and curves also receive that pool or go through a helper here. The readers compare
// getType before they cast, so a missing value or one of another kind yields a fallback, an empty
// text, false or null. A value must go back through destroy to the pool it came from.
template <class T>
GameValue* makeList(KtIAllocPool* pool, const char* text, T (*parse)(const char*)) {
  using List = std::conditional_t<std::is_same_v<T, float>, GameValueFloatList, GameValueIntList>;
  // The first pool is where the object itself is allocated; the second is the constructor's
  // argument, from which the list takes its storage.
  List* value = ktPoolNew<List>(pool, pool);
  if (!value) return nullptr;
  // The list starts unbounded; an element the pool refuses is skipped and parsing goes on.
  (void)value->list.setCapacity(0, KtVector<T>::kUnbounded);
  // Elements follow the order of the tokens. A refused element leaves no gap, so those after it
  // move up one place.
  GameValueText::forEachToken(text, [&](const char* token) { (void)value->list.append(parse(token)); });
  return value;
}

GameValue* makeString(KtIAllocPool* pool, const char* text) {
  GameValueString* value = ktPoolNew<GameValueString>(pool, pool);
  // A failed allocation skips this block and is returned as null below, so both failures look the
  // same to the caller.
  if (value && !value->text.assign(text)) {
    // A cut text would be a wrong value; no value at all reads as the reader's default.
    ktPoolDelete(pool, value);
    return nullptr;
  }
  return value;
}

// Bytes 0 and 2 exchanged: the text's word reads alpha, red, green, blue from the top byte;
// the stored word reads red, green, blue, alpha in memory.
uint32_t swapRedBlue(uint32_t word) {
  // For example 0x80112233 keeps 0x80002200, moves 0x33 up and 0x11 down, and gives 0x80332211,
  // which lies in little-endian memory as 11 22 33 80.
  return (word & 0xFF00FF00u) | ((word & 0xFFu) << 16) | ((word >> 16) & 0xFFu);
}

} // namespace

GameValue* GameValue::create(KtIAllocPool* pool, uint8_t typeCode, const char* text) {
  if (!text) text = "";
  switch (typeCode) {
    case GameValueCode::kInt: return ktPoolNew<GameValueInt>(pool, GameValueText::toInt(text));
    case GameValueCode::kFloat: return ktPoolNew<GameValueFloat>(pool, GameValueText::toFloat(text));
    case GameValueCode::kString:
    case GameValueCode::kString + 1:
    case GameValueCode::kString + 2: return makeString(pool, text);
    // Only the word "true", in upper or lower case, gives true; "1" or "yes" gives false.
    case GameValueCode::kBool: return ktPoolNew<GameValueBool>(pool, strcasecmp(text, "true") == 0);
    // The text is ignored: a new trigger starts with its flag clear, so take answers false until
    // something sets it.
    case GameValueCode::kTrigger: return ktPoolNew<GameValueTrigger>(pool);
    case GameValueCode::kIntList: return makeList<int32_t>(pool, text, GameValueText::toInt);
    case GameValueCode::kFloatList: return makeList<float>(pool, text, GameValueText::toFloat);
    case GameValueCode::kCurve: return ktPoolNew<GameValueCurve>(pool, pool, text);
    case GameValueCode::kXYCurve: return ktPoolNew<GameValueXYCurve>(pool, text);
    case GameValueCode::kColour:
      return ktPoolNew<GameValueColour>(pool, swapRedBlue(static_cast<uint32_t>(GameValueText::toInt(text))));
    case GameValueCode::kUnsigned:
      // The bits are kept, not the sign: 4294967295 is stored as -1, and firstWord casts it back
      // to 0xFFFFFFFF.
      return ktPoolNew<GameValueInt>(pool, static_cast<int32_t>(GameValueText::toUnsigned(text)));
    default: return nullptr;
  }
}

void GameValue::destroy(KtIAllocPool* pool, GameValue* value) { ktPoolDelete(pool, value); }

uint32_t GameValueFloat::firstWord() const {
  uint32_t word = 0;
  // Copies the bit pattern instead of converting the number, so 1.0f gives 0x3F800000. memcpy does
  // this without breaking the aliasing rules.
  std::memcpy(&word, &value, sizeof(word));
  return word;
}

float GameValueFloat::readEntry(const GameValueEntry* entry) { return entry != nullptr ? read(entry->value, 0.0f) : 0.0f; }

// Differs from readEntry for int values: an int 3 reads as 3.0f here but as 0.0f there.
float GameValueFloat::readEntryNumber(const GameValueEntry* entry) {
  return entry != nullptr ? readNumber(entry->value) : 0.0f;
}

const char* GameValueString::readEntry(const GameValueEntry* entry) { return read(entry->value); }

const char* GameValueString::read(const GameValue* value) {
  if (!value || value->getType() != GameValueType::kString) return "";
  const char* text = static_cast<const GameValueString*>(value)->text.c_str();
  // The result is never null, even for a String without characters of its own. Otherwise it points
  // into the value's text, so it must not be kept after the value is changed or destroyed.
  return text ? text : "";
}

bool GameValueBool::read(const GameValue* value, bool fallback) {
  return value && value->getType() == GameValueType::kBool ? static_cast<const GameValueBool*>(value)->value != 0
                                                           : fallback;
}

bool GameValueTrigger::take(GameValue* value) {
  if (!value || value->getType() != GameValueType::kTrigger) return false;
  auto* trigger = static_cast<GameValueTrigger*>(value);
  // The flag is copied before it is cleared; this is why the parameter is not const, unlike in the
  // other readers.
  bool set = trigger->flag != 0;
  trigger->flag = 0;
  return set;
}

// Points at the list inside the value, not at a copy, so it lasts only as long as the value. An
// empty list is still non-null, which tells it from a missing one.
const KtVector<float>* GameValueFloatList::getList(const GameValue* value) {
  return value && value->getType() == GameValueType::kFloatList ? &static_cast<const GameValueFloatList*>(value)->list
                                                                : nullptr;
}

const KtVector<int32_t>* GameValueIntList::getList(const GameValue* value) {
  return value && value->getType() == GameValueType::kIntList ? &static_cast<const GameValueIntList*>(value)->list
                                                              : nullptr;
}

// Answers a pointer so that a colour word of 0 can be told from a missing colour.
const uint32_t* GameValueColour::getColour(const GameValue* value) {
  return value && value->getType() == GameValueType::kColour ? &static_cast<const GameValueColour*>(value)->colour
                                                             : nullptr;
}
