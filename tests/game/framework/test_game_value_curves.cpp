// Curve and x-y curve values, list tokens, triggers: the documented examples and the bounds
// that keep every read inside its values.
#include "game_value_fixture.h"

#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_xy_curve.h"

#include <cmath>
#include <string>

namespace {

using GameValueCurves = GameValueFixture;

// Sets a curve value from its text and returns its control values. The reference points into the
// database, so it is good only while that value stays; callers fetch a new one after setting the
// name again.
const GameValueControlCurve& curveOf(GameValueDatabase& db, const char* name, const char* text) {
  EXPECT_EQ(db.setValue(GameValueDatabase::hashName(name), GameValueCode::kCurve, text, GameValueDatabase::kDynamic), 0);
  const GameValueControlCurve* curve = GameValueCurve::getControlPoints(db.lookup(name)->value);
  EXPECT_NE(curve, nullptr);
  return *curve;
}

TEST_F(GameValueCurves, CatmullRomSamplesTheDocumentedPoints) {
  const GameValueControlCurve& ramp = curveOf(*db, "ramp", "0,0,1,1");
  // The first and last control values only shape the tangents. With 0,0,1,1 the curve runs from
  // index 1 to index 2, so it goes from 0 to 1.
  EXPECT_EQ(GameValueCurve::sample(ramp, 0.0f), 0.0f);
  EXPECT_EQ(GameValueCurve::sample(ramp, 1.0f), 1.0f) << "t = 1 gives the control value at index count - 2";
  const GameValueControlCurve& line = curveOf(*db, "line", "0,1,2,3,4");
  EXPECT_EQ(line.count, 5.0f);
  // Five values make two segments, 1 to 2 and 2 to 3. t = 0.5 times 2 is 1.0, the start of segment
  // 1, where the value is 2.
  EXPECT_EQ(GameValueCurve::sample(line, 0.5f), 2.0f) << "segment 1 with u = 0";
  // 0.25 times 2 is 0.5, halfway through segment 0, between 1 and 2.
  EXPECT_NEAR(GameValueCurve::sample(line, 0.25f), 1.5f, 1e-6f) << "a straight line stays straight";
}

TEST_F(GameValueCurves, SamplingNeverReadsOutsideTheControlValues) {
  struct Case {
    const char* text;
    float t;
    float expected;
  } cases[] = {
      {"0,1,2,3,4", -3.0f, 1.0f},          // held at t = 0: the first real point
      {"0,1,2,3,4", 7.0f, 3.0f},           // held at t = 1: the last real point
      {"0,1,2,3,4", NAN, 1.0f},
      {"0,1,2,3", 0.99999994f, 2.0f},      // rounding must not carry into a segment past the end
      {"5,6,7", 0.5f, 6.0f},               // no whole segment: the first real point
      {"5", 0.5f, 5.0f},
  };
  for (const Case& c : cases) {
    const GameValueControlCurve& curve = curveOf(*db, "c", c.text);
    // A tolerance, because the case just below t = 1 comes out near 2 and not exactly on it.
    EXPECT_NEAR(GameValueCurve::sample(curve, c.t), c.expected, 1e-5f) << c.text << " at " << c.t;
  }
  GameValueControlCurve empty(&pool);
  // With no control values at all there is nothing to hold on to, and the result is 0.
  EXPECT_EQ(GameValueCurve::sample(empty, 0.5f), 0.0f);
}

TEST_F(GameValueCurves, XYCurveFactorsOfTwoPoints) {
  GameValueXYCurveData curve;
  const float xs[] = {0.0f, 1.0f}, ys[] = {0.0f, 1.0f};
  GameValueXYCurve::buildSlopes(curve, xs, ys, 2, 1.0f);
  const float factors[] = {2.0f, 2.0f, 0.0f, 1.0f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(curve.tangentFactors[i], factors[i]) << i;
  EXPECT_EQ(curve.inverseWidths[0], 1.0f);
  EXPECT_EQ(curve.inverseWidths[1], 1.0f);
  EXPECT_EQ(curve.xScale, 1.0f);
  // Two points with slope 1 give a straight line, so the middle x must give the middle y.
  EXPECT_NEAR(GameValueXYCurve::evaluate(curve, 0.5f), 0.5f, 1e-6f);
  EXPECT_NEAR(GameValueXYCurve::evaluate(curve, 0.0f), 0.0f, 1e-6f);
}

TEST_F(GameValueCurves, XYCurveEvaluatesThroughItsPoints) {
  // The text is x and y in turn: (0,1), (0.5,2), (1,3). All lie on y = 1 + 2x, so x = 0.25 between
  // two points must give 1.5.
  ASSERT_EQ(db->setValue(1, GameValueCode::kXYCurve, "0,1,0.5,2,1,3", GameValueDatabase::kDynamic), 0);
  const GameValueXYCurveData* curve = GameValueXYCurve::getCurve(db->lookupHash(1)->value);
  ASSERT_NE(curve, nullptr);
  EXPECT_NEAR(GameValueXYCurve::evaluate(*curve, 0.0f), 1.0f, 1e-5f);
  EXPECT_NEAR(GameValueXYCurve::evaluate(*curve, 0.5f), 2.0f, 1e-5f);
  EXPECT_NEAR(GameValueXYCurve::evaluate(*curve, 0.25f), 1.5f, 1e-5f);
  // The tolerance is wider here: x is held slightly under 1, so y ends slightly under 3.
  EXPECT_NEAR(GameValueXYCurve::evaluate(*curve, 5.0f), 3.0f, 1e-3f) << "x is held below 1";
  ASSERT_EQ(db->setValue(2, GameValueCode::kXYCurve, "0.3,7", GameValueDatabase::kDynamic), 0);
  EXPECT_EQ(GameValueXYCurve::evaluate(*GameValueXYCurve::getCurve(db->lookupHash(2)->value), 0.9f), 7.0f)
      << "one point gives its y";
}

TEST_F(GameValueCurves, XYCurveKeepsWholePairsAndAtMostFivePoints) {
  struct Case {
    const char* text;
    uint32_t points;
    float lastY;
  } cases[] = {
      {"0,1,0.5,2,1", 2, 2.0f},                              // the last x has no y
      {"0,0,0.1,1,0.2,2,0.3,3,0.4,4,0.5,5,0.6,6", 5, 4.0f},  // points past the fifth are dropped
      {"", 0, 0.0f},
  };
  uint32_t hash = 10;
  // A new hash for each case gives each its own entry, so no points can be left over from the case
  // before.
  for (const Case& c : cases) {
    ASSERT_EQ(db->setValue(++hash, GameValueCode::kXYCurve, c.text, GameValueDatabase::kDynamic), 0);
    const GameValueXYCurveData* curve = GameValueXYCurve::getCurve(db->lookupHash(hash)->value);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->count, c.points) << c.text;
    // The count is unsigned, so for the empty curve count - 1 would wrap round and index far
    // outside ys.
    if (c.points) {
      EXPECT_EQ(curve->ys[c.points - 1], c.lastY) << c.text;
    }
  }
}

TEST_F(GameValueCurves, ListTokensAreCommaSeparatedAndBounded) {
  // The 5 is character 71 and falls behind the cut at 63, so the token is blank and reads as 0.
  // With ",6" added, the rest of the long token is skipped up to the comma and 6 is still read as
  // the second entry.
  const std::string longToken = std::string(70, ' ') + "5";
  struct Case {
    std::string text;
    std::vector<int32_t> expected;
  } cases[] = {
      {"1,2,", {1, 2, 0}},
      {"", {0}},
      {" 3, 4", {3, 4}},
      {",", {0, 0}},
      {longToken, {0}},  // cut at 63 characters: only blanks remain
      {longToken + ",6", {0, 6}},
  };
  for (const Case& c : cases) {
    // The same hash is set again for every case, so each new text must replace the old list and
    // not add to it.
    ASSERT_EQ(db->setValue(1, GameValueCode::kIntList, c.text.c_str(), GameValueDatabase::kDynamic), 0);
    const KtVector<int32_t>* list = GameValueIntList::getList(db->lookupHash(1)->value);
    ASSERT_NE(list, nullptr);
    // Has to stop the test on a mismatch, since the loop below indexes expected by the list's own
    // count.
    ASSERT_EQ(list->count(), c.expected.size()) << c.text;
    for (uint32_t i = 0; i < list->count(); ++i) EXPECT_EQ((*list)[i], c.expected[i]) << c.text << " at " << i;
  }
}

TEST_F(GameValueCurves, ATriggerFiresOnce) {
  ASSERT_EQ(db->setValue(1, GameValueCode::kTrigger, "", GameValueDatabase::kDynamic), 0);
  GameValue* value = db->lookupHash(1)->value;
  EXPECT_FALSE(GameValueTrigger::take(value)) << "a trigger starts cleared";
  // Sets the flag directly, as a tool would at run time; the empty text above only creates the
  // trigger.
  static_cast<GameValueTrigger*>(value)->flag = 1;
  EXPECT_TRUE(GameValueTrigger::take(value));
  EXPECT_FALSE(GameValueTrigger::take(value)) << "the next frame reads it cleared";
  // A missing value reads as not fired, so callers can pass a lookup's result without testing it.
  EXPECT_FALSE(GameValueTrigger::take(nullptr));
}

TEST_F(GameValueCurves, ReadersOfAnotherKindGetTheirDefault) {
  ASSERT_EQ(db->setValue(1, GameValueCode::kFloat, "1.5", GameValueDatabase::kDynamic), 0);
  const GameValue* value = db->lookupHash(1)->value;
  // The stored 1.5 isn't converted to 1: a reader checks the kind first and returns the caller's
  // default when it differs. The readers that return pointers give null instead.
  EXPECT_EQ(GameValueInt::read(value, 9), 9);
  EXPECT_STREQ(GameValueString::read(value), "");
  EXPECT_EQ(GameValueCurve::getControlPoints(value), nullptr);
  EXPECT_EQ(GameValueXYCurve::getCurve(value), nullptr);
  EXPECT_EQ(GameValueIntList::getList(value), nullptr);
}

} // namespace
