// The typed values behind game-value entries: the base, the scalar kinds, strings and lists,
// and the builder that makes a value from a data-file type code and its text.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_dynamic_string.h"

#include <cstdint>

struct GameValueEntry;

class KtIAllocPool;

// The kind of a built value; not the same numbers as the data file's type codes.
enum class GameValueType : int32_t {
  kFloat = 0,
  kInt = 1,
  kString = 2,
  kBool = 3,
  kTrigger = 4,
  kFloatList = 5,
  kIntList = 6,
  kCurve = 7,
  kXYCurve = 8,
  kColour = 9,
};

// The type codes of the data file (and of setValue); codes above kLastKnown make no value.
namespace GameValueCode {
inline constexpr uint8_t kInt = 0;
inline constexpr uint8_t kFloat = 1;
inline constexpr uint8_t kString = 2;  // 3 and 4 make strings as well
inline constexpr uint8_t kBool = 5;
inline constexpr uint8_t kTrigger = 6;
inline constexpr uint8_t kIntList = 7;
inline constexpr uint8_t kFloatList = 8;
inline constexpr uint8_t kCurve = 9;
inline constexpr uint8_t kXYCurve = 10;
inline constexpr uint8_t kColour = 11;
inline constexpr uint8_t kUnsigned = 12;  // strtoul base 0 into the Int word
inline constexpr uint8_t kLastKnown = 12;
} // namespace GameValueCode

class GameValue {
public:
  virtual ~GameValue() = default;
  // Kept in the value, not asked of it: the handling reads many values a step.
  GameValueType getType() const { return m_type; }
  // The first payload word as the database ORs it over layers (Int masks); 0 for kinds
  // without a scalar word.
  virtual uint32_t firstWord() const { return 0; }

  // A value of the code's kind built from text (null text reads as ""), allocated from pool
  // with its storage; null for codes above kLastKnown or when the pool refuses.
  static GameValue* create(KtIAllocPool* pool, uint8_t typeCode, const char* text);
  // Destroys a value made by create and gives its block back to pool.
  static void destroy(KtIAllocPool* pool, GameValue* value);

protected:
  explicit GameValue(GameValueType type) : m_type(type) {}

private:
  GameValueType m_type;
};

class GameValueFloat : public GameValue {
public:
  explicit GameValueFloat(float v) : GameValue(GameValueType::kFloat), value(v) {}
  uint32_t firstWord() const override;
  // The float of value, or fallback when value is missing or of another kind.
  static float read(const GameValue* value, float fallback = 0.0f);
  // The same, taking an int value as its float too (tuning written either way).
  static float readNumber(const GameValue* value, float fallback = 0.0f);
  // read and readNumber of a kept entry's value; 0 without an entry.
  static float readEntry(const GameValueEntry* entry);
  static float readEntryNumber(const GameValueEntry* entry);
  float value;
};

class GameValueInt : public GameValue {
public:
  explicit GameValueInt(int32_t v) : GameValue(GameValueType::kInt), value(v) {}
  uint32_t firstWord() const override { return static_cast<uint32_t>(value); }
  static int32_t read(const GameValue* value, int32_t fallback = 0);
  int32_t value;
};

// Inline: the handling and the AI read many values a step.
inline float GameValueFloat::read(const GameValue* value, float fallback) {
  return value != nullptr && value->getType() == GameValueType::kFloat ? static_cast<const GameValueFloat*>(value)->value
                                                                       : fallback;
}

inline int32_t GameValueInt::read(const GameValue* value, int32_t fallback) {
  return value != nullptr && value->getType() == GameValueType::kInt ? static_cast<const GameValueInt*>(value)->value
                                                                     : fallback;
}

inline float GameValueFloat::readNumber(const GameValue* value, float fallback) {
  if (value == nullptr) return fallback;
  const GameValueType type = value->getType();
  if (type == GameValueType::kFloat) return static_cast<const GameValueFloat*>(value)->value;
  return type == GameValueType::kInt ? static_cast<float>(static_cast<const GameValueInt*>(value)->value) : fallback;
}

class GameValueString : public GameValue {
public:
  explicit GameValueString(KtIAllocPool* pool) : GameValue(GameValueType::kString), text(pool) {}
  // The characters of a String value; "" when missing or of another kind (never read as text).
  static const char* read(const GameValue* value);
  // read of a kept entry's value; the entry must exist.
  static const char* readEntry(const GameValueEntry* entry);
  KtDynamicString text;
};

class GameValueBool : public GameValue {
public:
  explicit GameValueBool(bool v) : GameValue(GameValueType::kBool), value(v ? 1 : 0) {}
  uint32_t firstWord() const override { return value; }
  static bool read(const GameValue* value, bool fallback = false);
  uint8_t value;
};

// A one-shot switch: a reader that finds it set acts once and clears it.
class GameValueTrigger : public GameValue {
public:
  GameValueTrigger() : GameValue(GameValueType::kTrigger) {}
  uint32_t firstWord() const override { return flag; }
  // True once per setting: answers the flag and clears it. False for other kinds.
  static bool take(GameValue* value);
  uint8_t flag = 0;
};

class GameValueFloatList : public GameValue {
public:
  explicit GameValueFloatList(KtIAllocPool* pool) : GameValue(GameValueType::kFloatList), list(pool) {}
  // The list of a FloatList value; null when missing or of another kind.
  static const KtVector<float>* getList(const GameValue* value);
  KtVector<float> list;
};

class GameValueIntList : public GameValue {
public:
  explicit GameValueIntList(KtIAllocPool* pool) : GameValue(GameValueType::kIntList), list(pool) {}
  static const KtVector<int32_t>* getList(const GameValue* value);
  KtVector<int32_t> list;
};

// Bytes in memory red, green, blue, alpha (KtColourRgba).
class GameValueColour : public GameValue {
public:
  explicit GameValueColour(uint32_t word) : GameValue(GameValueType::kColour), colour(word) {}
  uint32_t firstWord() const override { return colour; }
  // Pointer to the colour word; null when missing or of another kind.
  static const uint32_t* getColour(const GameValue* value);
  uint32_t colour;
};
