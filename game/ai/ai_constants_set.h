// The process-wide tuning constants of the AI driving behaviours: compiled defaults until the first
// race loads them from the game values ("ai_constants" of type "AiConstantsSet"), then fixed.
#pragma once

#include <cstdint>

class GameValueDatabase;

class AiConstantsSet {
public:
  enum Key : uint32_t {
    kFollowActionMinDelta,
    kFollowActionMaxBuffer,
    kFollowActionMinBuffer,
    kFollowActionMinSpeed,
    kSpreadSpeed,
    kIdealSpread,
    kMaxSpread,
    kHandlingMinSpeed,
    kHandlingMaxSpeed,
    kHandlingMaxDeviation,
    kAvoidanceOffsetMax,
    kAvoidanceOffsetMaxAngle,
    kAvoidanceOffsetDeadZoneAngle,
    kTrackExtentZeroWeight,
    kTrackExtentLinearModifier,
    kTrackExtentDeadZoneWeight,
    kPurchaseGateModifierFirstPlace,
    kPurchaseGateModifierLastPlace,
    kCount
  };

  // The stuck handling's times in seconds: reverse after, give up after, reverse for at most, and
  // the time from which a kart is suspected stuck.
  static constexpr double kStuckReverseTime = 3.0;
  static constexpr double kStuckGiveUpTime = 10.0;
  static constexpr double kStuckMaxReverseTime = 3.0;
  static constexpr double kStuckSuspicionTime = kStuckReverseTime - 1.0;
  // The racing line the AI takes as its main one.
  static constexpr const char* kDefaultLineName = "ai_line_0";

  static float get(Key key) { return key < kCount ? s_values[key] : 0.0f; }
  static const char* getKeyName(Key key);
  static float getDefault(Key key);

  // The first call reads the set from the process's game values; later calls do nothing, so the
  // drivers read without locks for the rest of the process.
  static void load();
  static void load(const GameValueDatabase* database);
  static bool isLoaded() { return s_notLoaded == 0; }
  // Back to the compiled defaults and not loaded: a fresh process, for tests.
  static void restoreDefaults();

private:
  static float s_values[kCount];
  static int32_t s_notLoaded;
};
