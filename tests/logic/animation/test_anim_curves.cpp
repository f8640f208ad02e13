// Curves, the cubic solver, channel names, clips and timelines.
#include "logic/animation/anim_fixture.h"

#include "logic/animation/kt_anim_clip.h"
#include "support/kt_capture_log.h"

#include <cfloat>
#include <cmath>
#include <complex>

namespace {

// Loads curves from packet images and checks the numbers they give, along with the cubic solver,
// interned names, a clip's time range and the timeline arithmetic. A curve test checks the load
// code first, then evaluates through a binding, which says which output slot each channel writes,
// into an output prefilled with -7 so that an untouched lane shows. A clip only borrows its
// curves; KtTestCurve destroys them. The name tests work on one table reached through static
// calls, which goes away with its last name.
struct CurveCase {
  const char* what;
  uint32_t interpolator;
  KtAnimPackChannel channel;
  float t;
  float expected[4];  // the lanes written; NAN for a lane left alone
};

TEST(AnimCurves, EvaluateTable) {
  const float n = NAN;
  const std::vector<float> q = {0.0f, 0.0f, 0.38268343f, 0.92387953f};
  // A Bezier key takes five floats: value, incoming control value and time, outgoing control value
  // and time. A segment uses the outgoing pair of its first key and the incoming pair of its
  // second. For "b", control times 1 and 2 between keys at 0 and 3 make v = u = 0.5 at t = 1.5,
  // and the value is 3 * 0.125 * 3 + 0.125 * 3 = 1.5. Interpolator 4 repeats the five floats for
  // each of the four lanes.
  const CurveCase cases[] = {
      {"linear before the first key", 0, {"x", 3, {0, 1}, {0, 10}}, -1.0f, {0, n, n, n}},
      {"linear inside", 0, {"x", 3, {0, 1}, {0, 10}}, 0.25f, {2.5f, n, n, n}},
      {"linear after the last key", 0, {"x", 3, {0, 1}, {0, 10}}, 2.0f, {10, n, n, n}},
      {"one key always", 0, {"x", 3, {0.5f}, {4}}, 9.0f, {4, n, n, n}},
      {"rotation[w] writes lane 3", 0, {"rotation[w]", 1, {0, 1}, {0, 10}}, 0.5f, {n, n, n, 5}},
      {"position[y] writes lane 1", 3, {"position[y]", 3, {0, 1}, {0, 0, 0, 10.0f / 3, 1.0f / 3, 10, 20.0f / 3, 2.0f / 3, 0, 0}},
       0.5f, {n, 5, n, n}},
      {"vector keys blend per lane", 1, {"p", 3, {0, 2}, {0, 0, 0, 0, 2, 4, 6, 8}}, 1.0f, {1, 2, 3, 4}},
      {"slerp of identical quaternions returns the key", 2, {"r", 1, {0, 1}, {q[0], q[1], q[2], q[3], q[0], q[1], q[2], q[3]}},
       0.3f, {q[0], q[1], q[2], q[3]}},
      {"slerp halfway of a quarter turn", 2, {"r", 1, {0, 1}, {0, 0, 0, 1, 0, 0, 0.70710678f, 0.70710678f}}, 0.5f,
       {0, 0, 0.38268343f, 0.92387953f}},
      // control times on the straight line between the keys: v = u, value follows the cubic
      {"Bezier with control times on the line", 3, {"b", 6, {0, 3}, {0, 0, 0, 0, 1, 3, 3, 2, 0, 0}}, 1.5f, {1.5f, n, n, n}},
      {"Bezier vector lanes", 4, {"p", 3, {0, 3},
                                 {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                  3, 3, 2, 0, 0, 6, 6, 2, 0, 0, 9, 9, 2, 0, 0, 12, 12, 2, 0, 0}},
       1.5f, {1.5f, 3, 4.5f, 6}},
  };
  for (const CurveCase& c : cases) {
    KtTestCurve curve(c.interpolator, {c.channel});
    ASSERT_EQ(curve.code, 0) << c.what;
    // Slot 0 for the case's single channel. The lane comes from the suffix of the channel name
    // instead: [y] writes lane 1 and [w] lane 3 of that slot.
    KtTestBinding binding({0});
    KtTestOutput out(1);
    curve.curve->evaluate(binding.binding, c.t, out.output);
    EXPECT_EQ(out.weights[0], 1.0f) << c.what;
    for (uint32_t lane = 0; lane < 4; ++lane) {
      if (std::isnan(c.expected[lane]))
        EXPECT_EQ(out.values[lane], -7.0f) << c.what << " lane " << lane << " left alone";
      else
        EXPECT_NEAR(out.values[lane], c.expected[lane], 1e-4f) << c.what << " lane " << lane;
    }
  }
}

TEST(AnimCurves, AnUnboundChannelWritesNothingAndAnOutOfRangeSlotIsIgnored) {
  KtTestCurve curve(0, {{"a", 3, {0, 1}, {0, 10}}, {"b", 3, {0, 1}, {5, 5}}});
  ASSERT_EQ(curve.code, 0);
  // Channel a has no slot (-1) and channel b names slot 7 of an output that has two. Without a
  // range check b would write from float 28 on, past the 8 floats there.
  KtTestBinding binding({-1, 7});
  KtTestOutput out(2);
  out.weights[0] = 0.5f;
  curve.curve->evaluate(binding.binding, 0.5f, out.output);
  EXPECT_EQ(out.weights[0], 0.5f);
  EXPECT_EQ(out.weights[1], 0.0f);
  for (float v : out.values) EXPECT_EQ(v, -7.0f);
}

TEST(AnimCurves, ABezierWhoseTimesBendFollowsTheSolvedParameter) {
  // time control points pull the segment: x(v) = 3 v^2 (1 - v) * 1 + 3 v (1-v)^2 * 0 ... solved, not u
  KtTestCurve curve(3, {{"b", 0, {0, 1}, {0, 0, 0, 0, 0.9f, 1, 1, 0.1f, 0, 0}}});
  ASSERT_EQ(curve.code, 0);
  KtTestBinding binding({0});
  KtTestOutput out(1);
  const float t = 0.5f;
  curve.curve->evaluate(binding.binding, t, out.output);
  // reference: bisect x(v) = t in double, then y(v)
  auto x = [](double v) { return 3 * 0.9 * v * (1 - v) * (1 - v) + 3 * 0.1 * v * v * (1 - v) + v * v * v; };
  // Control times 0.9 and 0.1 still leave x rising over the whole range, with its lowest slope of
  // 0.15 at v = 0.5, so there is one crossing and bisection finds it. Here x(0.5) = 0.3375 +
  // 0.0375 + 0.125 = 0.5.
  double lo = 0, hi = 1;
  for (int i = 0; i < 60; ++i) (x((lo + hi) / 2) < t ? lo : hi) = (lo + hi) / 2;
  const double v = (lo + hi) / 2;
  const double y = 3 * 0.0 * v * (1 - v) * (1 - v) + 3 * 1.0 * v * v * (1 - v) + v * v * v;
  // Around the solution the value climbs by 1.5 per unit of v and time by 0.15, so an error in the
  // solved time comes out about ten times larger; the tolerance leaves room for that.
  EXPECT_NEAR(out.values[0], y, 2e-3);
}

TEST(AnimCurves, CubicRootsMatchADoublePrecisionReference) {
  struct Roots {
    double r[3];
    uint32_t distinct;
  };
  const Roots cases[] = {{{0.2, 0.5, 0.9}, 3}, {{0.1, 0.12, 0.95}, 3}, {{-1.5, 0.25, 2.0}, 3}, {{0.7, 0.7, 0.7}, 1},
                         {{0.3, 0.3, 0.8}, 2}};
  for (const Roots& c : cases) {
    // a (v - r0)(v - r1)(v - r2) with a = 2
    const double a = 2.0;
    // Expands the product into coefficients. Roots 0.2, 0.5 and 0.9 give b = -3.2, cc = 1.46 and d
    // = -0.18; solveCubic() takes them with the constant term first.
    const double b = -a * (c.r[0] + c.r[1] + c.r[2]);
    const double cc = a * (c.r[0] * c.r[1] + c.r[0] * c.r[2] + c.r[1] * c.r[2]);
    const double d = -a * c.r[0] * c.r[1] * c.r[2];
    const float coefficients[4] = {float(d), float(cc), float(b), float(a)};
    float roots[3] = {};
    const uint32_t count = KtAnimCurve::solveCubic(coefficients, roots);
    ASSERT_GE(count, 1u);
    for (uint32_t i = 0; i < count; ++i) {
      double nearest = 1e9;
      for (double r : c.r) nearest = std::fmin(nearest, std::fabs(roots[i] - r));
      EXPECT_LT(nearest, 2e-3) << "root " << roots[i];
    }
    // Rounding to float can split or merge repeated roots, so the count is checked just for three
    // distinct ones.
    if (c.distinct == 3) {
      EXPECT_EQ(count, 3u);
    }
  }
  // one real root: v^3 + v - 2 = 0 has v = 1
  const float one[4] = {-2.0f, 1.0f, 0.0f, 1.0f};
  float roots[3];
  ASSERT_EQ(KtAnimCurve::solveCubic(one, roots), 1u);
  EXPECT_NEAR(roots[0], 1.0f, 1e-4f);
  // a zero cubic coefficient solves the quadratic 2 v^2 - 3 v + 1 (roots 0.5 and 1)
  const float quadratic[4] = {1.0f, -3.0f, 2.0f, 0.0f};
  ASSERT_EQ(KtAnimCurve::solveCubic(quadratic, roots), 2u);
  EXPECT_NEAR(roots[0], 0.5f, 1e-6f);
  EXPECT_NEAR(roots[1], 1.0f, 1e-6f);
}

TEST(AnimCurves, PacketFaultsAreRefusedWith22AndALogLine) {
  struct Fault {
    const char* what;
    KtAnimPackChannel channel;
    // Damages the image after it is built; null where the channel itself is the fault. Two times
    // and two keys fill 16 bytes, so a block of 12 loses a key and a block of 4 loses a time as
    // well.
    void (*spoil)(KtAnimPackImage&);
  };
  const Fault faults[] = {
      {"times not ascending", {"x", 3, {0, 1, 1}, {0, 1, 2}}, nullptr},
      {"keys past the block", {"x", 3, {0, 1}, {0, 1}}, [](KtAnimPackImage& i) { i.data.resize(12); }},
      {"times past the block", {"x", 3, {0, 1}, {0, 1}}, [](KtAnimPackImage& i) { i.data.resize(4); }},
  };
  for (const Fault& f : faults) {
    KtCaptureLog log;
    KtAnimPackImage image = KtAnimPackBuilder::packet(0, {f.channel});
    if (f.spoil != nullptr) f.spoil(image);
    KtAnimCurve* curve = KtAnimCurve::create(0, KtAnimAllocator::get());
    KtValuePackage package;
    // The spoilers cut only the data block, so the value package must still bind and the refusal
    // has to come from load().
    ASSERT_EQ(package.bind(image.package.data(), uint32_t(image.package.size())), 0);
    KtValuePackageSection root;
    ASSERT_EQ(KtValuePackage::getIdSection(package.root(), root), 0);
    EXPECT_EQ(curve->load(package, root, KtAnimDataBlock{image.data.data(), uint32_t(image.data.size())}), KtErr::kInvalid)
        << f.what;
    EXPECT_TRUE(log.contains("animation curve")) << f.what;
    EXPECT_EQ(curve->getChannel(0).keyCount, 0u) << f.what << ": nothing is left to read";
    KtAnimCurve::destroy(curve, KtAnimAllocator::get());
  }
  KtCaptureLog log;
  EXPECT_EQ(KtAnimCurve::create(5, KtAnimAllocator::get()), nullptr);
}

TEST(AnimNames, InterningTwiceCountsTwoAndTwoReleasesFreeTheTable) {
  int32_t index = -1;
  {
    KtAnimName a("hip");
    KtAnimName b("hip");
    EXPECT_EQ(a, b);
    index = a.getIndex();
    EXPECT_EQ(KtAnimName::getRefCount(index), 2u);
    KtAnimName other("Hip");
    EXPECT_NE(other, a) << "case-sensitive";
    KtAnimName copy = a;
    EXPECT_EQ(KtAnimName::getRefCount(index), 3u);
    EXPECT_STREQ(copy.text(), "hip");
  }
  EXPECT_EQ(KtAnimName::getRefCount(index), 0u);
  EXPECT_FALSE(KtAnimName::hasTable());
  KtAnimName none;
  EXPECT_EQ(none.text(), nullptr);
}

TEST(AnimNames, AFreedEntryIsReusedAndLookupsStayRightAcrossGrowth) {
  std::vector<KtAnimName> names;
  for (int i = 0; i < 2000; ++i) names.emplace_back(("bone" + std::to_string(i)).c_str());
  for (int i = 0; i < 2000; i += 97) EXPECT_EQ(KtAnimName(("bone" + std::to_string(i)).c_str()), names[i]);
  const int32_t freed = names[5].getIndex();
  // Drops the only reference to bone5, which frees its entry for the next new name. The lookup of
  // bone6 below checks that the removal left other entries reachable.
  names[5] = KtAnimName();
  KtAnimName fresh("newcomer");
  EXPECT_EQ(fresh.getIndex(), freed);
  EXPECT_EQ(KtAnimName("bone6"), names[6]);
}

TEST(AnimClips, TimeRangeStartsFromTheLargestAndTheSmallestNormalFloat) {
  KtAnimClip clip;
  float min = 0, max = 0;
  clip.getTimeRange(min, max);
  // With no curves the range stays inverted, min above max. FLT_MIN is the smallest positive
  // normal float, about 1.2e-38, so an end time of -1 does not raise max.
  EXPECT_EQ(min, FLT_MAX);
  EXPECT_EQ(max, FLT_MIN);
  KtTestCurve early(0, {{"x", 3, {-3, -1}, {0, 1}}});
  KtTestCurve late(0, {{"y", 3, {-2, 4}, {0, 1}}});
  ASSERT_EQ(clip.setCurveCount(3), 0);
  clip.setCurve(0, early.curve);
  clip.getTimeRange(min, max);
  EXPECT_EQ(min, -3.0f);
  EXPECT_EQ(max, FLT_MIN) << "curves ending before 0 still report the smallest normal float";
  clip.setCurve(2, late.curve);
  clip.getTimeRange(min, max);
  EXPECT_EQ(max, 4.0f);
  ASSERT_EQ(clip.setCurveCount(1), 0);
  EXPECT_EQ(clip.getCurve(0), early.curve) << "the first entries are kept";
}

TEST(AnimTimelines, PositionTable) {
  struct Case {
    uint32_t loops;
    float length, duration, start, elapsed, expected;
  };
  // Two loops of a 1 s clip share a duration of 2 s, so a pass takes 1 s: 1.5 s is 0.5 into the
  // second pass, and 2.5 s runs on past the last pass to 1.5 instead of wrapping. Zero loops wrap
  // without end, so 5 s into a 2 s clip is 1. A duration of 0 stays at the clip start.
  const Case cases[] = {
      {2, 1, 2, 10, 0.5f, 10.5f}, {2, 1, 2, 10, 1.5f, 10.5f}, {2, 1, 2, 10, 2.5f, 11.5f},
      {0, 2, 2, 10, 5.0f, 11.0f}, {1, 2, 0, 10, 3.0f, 10.0f}, {0, 2, 0, 10, 7.0f, 10.0f},
  };
  for (const Case& c : cases) {
    KtAnimTimeline t;
    t.setDuration(c.duration);
    t.setClipLength(c.length);
    t.setClipStart(c.start);
    t.loopCount = c.loops;
    t.setElapsed(c.elapsed);
    EXPECT_FLOAT_EQ(t.clipTime, c.expected) << c.loops << " loops, elapsed " << c.elapsed;
  }
}

TEST(AnimTimelines, WithoutHoldPlayingStopsPastTheDurationKeepingTheClipTime) {
  KtAnimTimeline t;
  t.setDuration(1.0f);
  t.setClipLength(1.0f);
  t.hold = false;
  t.advance(0.75f);
  EXPECT_TRUE(t.playing);
  t.advance(0.5f);
  EXPECT_FALSE(t.playing);
  const float at = t.clipTime;
  t.advance(0.5f);
  EXPECT_EQ(t.clipTime, at);
  KtAnimTimeline held;
  held.setDuration(1.0f);
  held.setClipLength(1.0f);
  held.advance(3.0f);
  EXPECT_TRUE(held.playing) << "hold keeps playing on the last pass";
}

} // namespace
