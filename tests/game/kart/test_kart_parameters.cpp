// The kart parameter table: class blending, the control-scheme keys, the analogue-pad curve,
// values changed in place, the kart modifiers and the play-modifier speed.
#include "kart_test_world.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_xy_curve.h"
#include "support/kt_capture_log.h"

#include <string>

namespace {
using namespace KartParam;

// Common and interpolated keys carry their instance number in the name: common("x") gives
// "_kart.Common_0.x", interpolated(1, "x") gives "_kart.Interpolated_1.x".
std::string common(const char* key) { return std::string("_kart.Common_0.") + key; }
std::string interpolated(int cls, const char* key) { return "_kart.Interpolated_" + std::to_string(cls) + "." + key; }

class KartParameters : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    // The masks name the instances the helpers write to: 0x1 is bit 0 for Common_0, 0x3 is bits 0
    // and 1 for Interpolated_0 and Interpolated_1.
    setMask("_kart._Common_instancebitmask0_", 0x1);
    setMask("_kart._Interpolated_instancebitmask0_", 0x3);
  }
  void setCommon(const char* key, const char* text) { setValue(common(key).c_str(), text); }
  // Passing the same text for both classes takes the blend out of the result.
  void setClasses(const char* key, const char* class0, const char* class1) {
    setValue(interpolated(0, key).c_str(), class0);
    setValue(interpolated(1, key).c_str(), class1);
  }
  // Only the first call publishes, so a test must set all its keys before it. Later calls load a
  // fresh record from the same published values, each with its own entrant and blend.
  KartClassParameters loaded(float blend, const Entrant* entrant = nullptr) {
    if (!published) publishValues();
    published = true;
    KartClassParameters record;
    KartParameterTable::load(record, entrant, values.get());
    // Set after the load, so the blend asked for stands whatever the load left in the record.
    record.classBlend = blend;
    return record;
  }
  // GoogleTest builds a new fixture object for each test, so every test starts unpublished.
  bool published = false;
};

TEST_F(KartParameters, TwoClassKeysBlendAndOneClassKeysReadClassZero) {
  setClasses(keyName(handling_KCSV_maximumSpeedForwards), "10.0", "20.0");
  setClasses(keyName(handling_KCSV_turnSpeed), "3", "8");
  setCommon(keyName(handling_KCSV_acceleration), "7.5");
  const KartClassParameters half = loaded(0.5f);
  EXPECT_FLOAT_EQ(half.getFloat(handling_KCSV_maximumSpeedForwards), 15.0f);
  EXPECT_EQ(half.getInt(handling_KCSV_turnSpeed), 5);  // 3 + trunc(2.5)
  // The same slot read as a float keeps the fraction that getInt drops: 3 + 0.5 * (8 - 3) = 5.5.
  EXPECT_FLOAT_EQ(half.getFloat(handling_KCSV_turnSpeed), 5.5f);
  // A common key has no class 1 handle, so there is nothing to blend towards and 7.5 comes back at
  // every blend.
  for (float blend : {0.0f, 0.7f, 1.0f}) {
    const KartClassParameters record = loaded(blend);
    EXPECT_FLOAT_EQ(record.getFloat(handling_KCSV_acceleration), 7.5f) << blend;
    EXPECT_EQ(KartParameterTable::getHandle(handling_KCSV_acceleration, 1), nullptr);
  }
  // This is class 1's own value, not the 15 that the half blend gives.
  EXPECT_FLOAT_EQ(KartParameterTable::getTopClassMaxForwardSpeed(), 20.0f);
  EXPECT_FLOAT_EQ(half.getFloat(handling_KCSV_decelerationEngine), 0.0f) << "an absent key reads 0";
}

TEST_F(KartParameters, TheControlSchemePicksTheTurnKeys) {
  struct Key {
    Slot slot;
    const char* value;
  };
  // Every key gets a different number, so a wrong pick shows which key was read: plain lerps are
  // below 10, release lerps are 11 to 19, turn speeds are in the twenties.
  const Key keys[] = {
      {handling_KCSV_turnSpeedLerp, "1"},          {handling_KCSV_turnSpeedLerpDigital, "3"},
      {handling_KCSV_turnSpeedLerpDPad, "4"},      {handling_KCSV_turnSpeedLerpAnaloguePad, "5"},
      {handling_KCSV_turnSpeedLerpAnalogue, "9"},  {handling_KCSV_turnSpeedLerpRelease, "11"},
      {handling_KCSV_turnSpeedLerpReleaseDigital, "13"}, {handling_KCSV_turnSpeedLerpReleaseDPad, "14"},
      {handling_KCSV_turnSpeedLerpReleaseAnaloguePad, "15"}, {handling_KCSV_turnSpeedLerpReleaseAnalogue, "19"}};
  for (const Key& k : keys) setCommon(keyName(k.slot), k.value);
  setClasses(keyName(handling_KCSV_turnSpeed), "21", "21");
  setClasses(keyName(handling_KCSV_turnSpeedDigital), "23", "23");
  setClasses(keyName(handling_KCSV_turnSpeedDPad), "24", "24");
  setClasses(keyName(handling_KCSV_turnSpeedAnalogue), "29", "29");
  struct Case {
    int scheme;  // 0: an entrant without player
    float turn, lerp, release;
  };
  // Without a player the release lerp is the plain one, 1 and not 11. Scheme 5 shares the analogue
  // turn speed 29 with scheme 2 but has lerps of its own, 5 and 15.
  const Case cases[] = {{0, 21, 1, 1}, {1, 21, 1, 11}, {2, 29, 9, 19},
                        {3, 23, 3, 13}, {4, 24, 4, 14}, {5, 29, 5, 15}};
  for (const Case& c : cases) {
    Entrant entrant;
    Player player;
    player.controlScheme = c.scheme;
    entrant.player = c.scheme != 0 ? &player : nullptr;
    const KartClassParameters record = loaded(0.0f, &entrant);
    EXPECT_FLOAT_EQ(record.getTurnSpeed(&entrant), c.turn) << "scheme " << c.scheme;
    EXPECT_FLOAT_EQ(record.getTurnSpeedLerp(&entrant, false), c.lerp) << "scheme " << c.scheme;
    EXPECT_FLOAT_EQ(record.getTurnSpeedLerp(&entrant, true), c.release) << "scheme " << c.scheme;
  }
}

TEST_F(KartParameters, TheAnaloguePadCurveIsClampedOnlyForSchemeFive) {
  // The curve needs setTyped because its value must be created as an XY curve for getCurve to
  // return it.
  setTyped(common(keyName(handling_KCSV_turnSpeedAnaloguePadGraph)).c_str(), GameValueCode::kXYCurve, "0,0,0.5,0.2,0.9,0.7");
  Entrant entrant;
  Player player;
  entrant.player = &player;
  const KartClassParameters record = loaded(0.0f, &entrant);
  const GameValueXYCurveData* curve = GameValueXYCurve::getCurve(KartClassParameters::getValue(handling_KCSV_turnSpeedAnaloguePadGraph));
  ASSERT_NE(curve, nullptr);
  // The scheme is set after the record was loaded, so it must be read from the player at each call
  // and not kept in the record.
  player.controlScheme = 5;
  // The expected values come from evaluating the same curve at the ends of the range: 1.7 is
  // clamped to 1 and -0.4 to 0. This pins the clamping, not the curve's shape.
  EXPECT_FLOAT_EQ(record.getAnaloguePadTurn(&entrant, 1.7f), GameValueXYCurve::evaluate(*curve, 1.0f));
  EXPECT_FLOAT_EQ(record.getAnaloguePadTurn(&entrant, -0.4f), GameValueXYCurve::evaluate(*curve, 0.0f));
  player.controlScheme = 1;
  // With another scheme, or with no entrant, the input comes back as it went in, neither clamped
  // nor put through the curve.
  EXPECT_FLOAT_EQ(record.getAnaloguePadTurn(&entrant, 1.7f), 1.7f);
  EXPECT_FLOAT_EQ(record.getAnaloguePadTurn(nullptr, -0.4f), -0.4f);
}

TEST_F(KartParameters, AValueChangedInPlaceActsAtOnceWhileTheHandlesStay) {
  setCommon(keyName(handling_KCSV_gearShiftDelay), "0.25");
  Entrant first;
  Entrant second;
  second.playModifierData.modify(PlayModifierData::kKartSpeedMultiplier, 20.0f);
  KartClassParameters a = loaded(0.0f, &first);
  // Taken between the two loads, so the comparison below shows that the second load kept the
  // handle of the first.
  const GameValueEntry* handle = KartParameterTable::getHandle(handling_KCSV_gearShiftDelay, 0);
  KartClassParameters b = loaded(0.0f, &second);
  EXPECT_EQ(KartParameterTable::getHandle(handling_KCSV_gearShiftDelay, 0), handle) << "resolved once";
  // Handles are shared by all records, but each record points at its own entrant's modifiers, so
  // the entrant must outlive the record.
  EXPECT_EQ(a.playModifiers, &first.playModifierData);
  EXPECT_EQ(b.playModifiers, &second.playModifierData);
  // Writes straight through the handle with no new load. The next read sees 0.75, so the record
  // holds no copy of the value.
  static_cast<GameValueFloat*>(handle->value)->value = 0.75f;
  EXPECT_FLOAT_EQ(a.getFloat(handling_KCSV_gearShiftDelay), 0.75f);
}

TEST_F(KartParameters, PlayModifiersScaleTheTopSpeed) {
  setClasses(keyName(handling_KCSV_maximumSpeedForwards), "30.0", "30.0");
  Entrant entrant;
  entrant.playModifierData.modify(PlayModifierData::kKartSpeedMultiplier, 10.0f);
  EXPECT_FLOAT_EQ(loaded(0.0f).getMaxForwardSpeed(), 30.0f);
  // The modifier is a percentage added on top: 30 * (1 + 10 / 100) = 33. The record without an
  // entrant above stays at 30.
  EXPECT_FLOAT_EQ(loaded(0.0f, &entrant).getMaxForwardSpeed(), 33.0f);
}

TEST_F(KartParameters, AnAbsentModifierMultiplierReadsOneAndIsLoggedOnce) {
  // Only boost_medium exists, with MaxSpeed alone. That gives both kinds of absence: a missing
  // field of a known modifier, and slipstream, which is missing altogether.
  setMask("kart_modifiers._modifier_instancebitmask0_", 0x1);
  setValue("kart_modifiers.modifier_0._metadata_", "boost_medium");
  setValue("kart_modifiers.modifier_0.MaxSpeed", "1.5");
  setMask("kart_boost._timings_instancebitmask0_", 0x1);
  setValue("kart_boost.timings_0._metadata_", "short");
  setValue("kart_boost.timings_0.duration", "0.8");
  KtCaptureLog log;
  (void)loaded(0.0f);
  EXPECT_FLOAT_EQ(KartParameterTable::getModifier(KartModifierKind::BoostMedium, KartModifierField::MaxSpeed), 1.5f);
  // Read three times so that the count below can tell one log line per absent value from one line
  // per read.
  for (int i = 0; i < 3; ++i)
    EXPECT_FLOAT_EQ(KartParameterTable::getModifier(KartModifierKind::Slipstream, KartModifierField::Turning), 1.0f);
  EXPECT_FLOAT_EQ(KartParameterTable::getModifier(KartModifierKind::BoostMedium, KartModifierField::Acceleration), 1.0f);
  size_t slipstreamLines = 0;
  for (const KtLogLine& line : log.lines()) slipstreamLines += line.text.find("slipstream.Turning is absent") != std::string::npos;
  EXPECT_EQ(slipstreamLines, 1u);
  EXPECT_TRUE(log.contains("boost_medium.Acceleration is absent"));
  EXPECT_FLOAT_EQ(KartParameterTable::getBoostTiming(KartBoostKind::Short, KartBoostField::Duration), 0.8f);
  // The neutral 1 is for modifier multipliers only. A boost timing or response that is absent
  // falls back to 0.
  EXPECT_FLOAT_EQ(KartParameterTable::getBoostTiming(KartBoostKind::Long, KartBoostField::Duration), 0.0f)
      << "other absent values still read 0";
  EXPECT_FLOAT_EQ(KartParameterTable::getResponse(KartResponseField::ResponseYaw), 0.0f);
}

} // namespace
