// The kart's tuning values: one process-wide table of game-value handles resolved at the first
// kart's load, and the per-kart record that says how that kart reads it (the blend between the
// two kart classes and the entrant's play modifiers). Values are read through the handles at
// every use, so a value changed in place acts at once.
#pragma once

#include "kart/kart_parameter_keys.h"

#include <cstdint>

class Entrant;
class GameValue;
class GameValueDatabase;
class PlayModifierData;
struct GameValueEntry;

namespace KartParam {
enum Slot : uint16_t {
#define KART_PARAM_SLOT(id, key, kind, twoClasses) id,
  KART_PARAMETER_KEYS(KART_PARAM_SLOT)
#undef KART_PARAM_SLOT
      kCount
};
enum class Kind : uint8_t { Float, Int, Curve, XYCurve, FloatList, IntList, Colour };
// The key's name under its instance, its kind and whether it has a class-1 value.
const char* keyName(Slot slot);
Kind kindOf(Slot slot);
bool hasTwoClasses(Slot slot);
} // namespace KartParam

// The kart modifiers in stored order: multipliers on top speed, acceleration and turning.
enum class KartModifierKind : uint8_t {
  BoostMedium, BoostShort, BoostLong, BoostTiny, BoostStartline, RoughGround, OffroadTeamModifier,
  DamageMinor, DamageMajor, PowerupHitReaction, PowerupHitReactionBubbled, InBubble, Slipstream,
  WheelSpinStart, HazardSlower, Count
};
enum class KartModifierField : uint8_t { MaxSpeed, Acceleration, Turning };
// Boost timings: "short", "medium", "long", "tiny" of "kart_boost", then the start-line boost.
enum class KartBoostKind : uint8_t { Short, Medium, Long, Tiny, Startline, Count };
enum class KartBoostField : uint8_t { Duration, BlendInDuration, BlendOutDuration, FullThrottleDuration };
// The kart-to-kart response values in stored order.
enum class KartResponseField : uint8_t {
  ResponseSpeed, ResponseSpeedMax, AttackerResponseWeighting, ResponseYaw, ResponseYawMax,
  AttackerResponseYawWeighting, Count
};

// How one kart reads the table; embedded in the kart.
struct KartClassParameters {
  const PlayModifierData* playModifiers = nullptr;  // the entrant's, borrowed; null without entrant
  float classBlend = 0.0f;                          // 0 class 0 .. 1 class 1

  void reset() {
    playModifiers = nullptr;
    classBlend = 0.0f;
  }
  // class 0 + classBlend x (class 1 - class 0) where the key has a class-1 value, else class 0.
  float getFloat(KartParam::Slot slot) const;
  // The same with the blended difference truncated toward zero.
  int32_t getInt(KartParam::Slot slot) const;
  // The handle's value of class 0 or 1 (null when absent), for curves, lists and colours.
  static const GameValue* getValue(KartParam::Slot slot, uint32_t cls = 0);

  // The blended top speed, times the play-modifier speed multiplier when there are modifiers.
  float getMaxForwardSpeed() const;
  // The turn speed for the entrant's control scheme (no player: the tilt key).
  float getTurnSpeed(const Entrant* entrant) const;
  // The turn-speed lerp rate for the scheme, the release keys with release set.
  float getTurnSpeedLerp(const Entrant* entrant, bool release) const;
  // Scheme 5: the analogue-pad curve at x clamped to 0..1; any other case x unchanged.
  float getAnaloguePadTurn(const Entrant* entrant, float x) const;
};

class KartParameterTable {
public:
  // Sets the record's play modifiers from the entrant (when given); the first call in the
  // process resolves every handle from the process's game-value database.
  static void load(KartClassParameters& record, const Entrant* entrant);
  // The same over a given database (fixtures).
  static void load(KartClassParameters& record, const Entrant* entrant, const GameValueDatabase* values);
  static bool isLoaded();
  // Forgets the handles; only for the database's end (its entries go with it).
  static void unload();

  // The class-1 top speed when there is one, else the class-0 one.
  static float getTopClassMaxForwardSpeed();
  // A kart modifier's multiplier. An absent multiplier reads 1 (unchanged), logged once a key:
  // a 0 would stop the kart.
  static float getModifier(KartModifierKind kind, KartModifierField field);
  static float getBoostTiming(KartBoostKind kind, KartBoostField field);
  static float getResponse(KartResponseField field);
  // The handle of slot in class cls (0 or 1); null before load and for absent class-1 slots.
  static const GameValueEntry* getHandle(KartParam::Slot slot, uint32_t cls);
  // An entry's number (an int value converted); 0 for null or an empty entry.
  static float readNumber(const GameValueEntry* entry);
  // readNumber of the game value of that name (0 when absent).
  static float readNamed(const char* name);
};
