// The authored path: its measure and its steps by distance on a path of two unequal segments,
// the two interpolations, knots read from a spline document (turned into the game's axes, never
// closed), and the objects whose asset is missing or of another kind.
#include "camera_audio/world_animation/spline_animation_component.h"

#include "base/core/kt_error.h"
#include "support/kt_capture_log.h"
#include "storage/asset/kt_xml_asset.h"
#include "world/kt_game_object_definitions.h"
#include "world/render/kt_render_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {
constexpr float kNoPoint = 77.0f;

// Knots at 0, 10 and 30 along x: segments of 10 and 20 units.
struct UnequalPath {
  explicit UnequalPath(const char* interpolation) {
    const KtVector4 knots[] = {{0.0f, 0.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.0f, 1.0f}, {30.0f, 0.0f, 0.0f, 1.0f}};
    path.setInterpolation(interpolation);
    EXPECT_EQ(path.setKnots(knots, 3), 0);
  }
  SplineAnimationComponent path;
};
} // namespace

TEST(SplineAnimationPath, StepsAreExactAtTheKnotsAndLinearInTheParameterBetween) {
  UnequalPath linear("linear");
  EXPECT_FLOAT_EQ(linear.path.getTotalLength(), 30.0f);
  const struct Case {
    const char* what;
    float from, distance, reached, x;  // x of the point written; kNoPoint: none written
  } kCases[] = {
      {"forward over the first knot", 0.0f, 15.0f, 0.625f, 15.0f},
      {"back over the middle knot", 0.75f, -15.0f, 0.25f, 5.0f},
      {"back within the segment", 0.75f, -5.0f, 0.625f, 15.0f},
      {"back from the first segment stops at nothing", 0.25f, -10.0f, -0.25f, 0.0f},
      {"past the end stays in the last segment, the point at the last knot", 0.75f, 20.0f, 1.25f, 30.0f},
      {"from the end: 1 and no point", 1.0f, 5.0f, 1.0f, kNoPoint},
  };
  for (const Case& c : kCases) {
    KtVector4 point{kNoPoint, kNoPoint, kNoPoint, 1.0f};
    EXPECT_NEAR(linear.path.advance(c.from, c.distance, point), c.reached, 1e-5f) << c.what;
    EXPECT_NEAR(point.x, c.x, 1e-4f) << c.what;
  }
}

TEST(SplineAnimationPath, CatmullRomPassesThroughTheKnotsAndBendsBetweenThem) {
  const KtVector4 knots[] = {{0.0f, 0.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 10.0f, 1.0f}};
  for (const char* name : {"", "bezier"}) {  // empty and unknown names both mean Catmull-Rom
    SplineAnimationComponent path;
    path.setInterpolation(name);
    ASSERT_EQ(path.setKnots(knots, 3), 0);
    KtVector4 at;
    ASSERT_TRUE(path.evaluate(0.5f, at));
    EXPECT_NEAR(at.x, 10.0f, 1e-5f);
    EXPECT_NEAR(at.z, 0.0f, 1e-5f);
    ASSERT_TRUE(path.evaluate(1.0f, at));
    EXPECT_NEAR(at.z, 10.0f, 1e-5f);
    ASSERT_TRUE(path.evaluate(0.25f, at));
    // weights -1/8, 9/8, 9/8, -1/8 halved at the middle of the first segment (first knot doubled)
    EXPECT_NEAR(at.x, 5.0f, 1e-4f);
    EXPECT_NEAR(at.z, -0.625f, 1e-4f) << "bent away from the coming corner";
    EXPECT_GT(path.getTotalLength(), 20.0f) << "a curve is longer than its chords";
  }
}

class SplineAnimationAsset : public KtRenderTest {
protected:
  SplineAnimationAsset() { EXPECT_EQ(defs.registerComponentFactory(&factory, &pool()), 0); }
  ~SplineAnimationAsset() override {
    for (KtGameComponent* c : made) (void)factory.destroyComponent(c);
    made.clear();
    (void)defs.unregisterComponentFactory(&factory);
  }
  // The component of an object naming asset id with an interpolation (none when null).
  SplineAnimationComponent* load(uint64_t id, const char* interpolation, KtErrorCode& code) {
    std::string values = ktValue("SplineAsset", "assetguid", std::to_string(id));
    if (interpolation != nullptr) values += ktValue("Interpolation", "shortname", interpolation);
    return static_cast<SplineAnimationComponent*>(make("SplineAnimation", values, code));
  }
  void publish(uint64_t id, const std::string& text) {
    texts.push_back(std::make_unique<std::string>(text));
    std::string& kept = *texts.back();
    xml.push_back(std::make_unique<KtXmlAsset>(KtDSTDataBuffer{kept.data(), static_cast<uint32_t>(kept.size())}, &pool(), 4096));
    xml.back()->addRef();
    resolver.assets[id] = xml.back().get();
  }

  KtGameComponentFactoryOf<SplineAnimationComponent> factory;
  std::vector<std::unique_ptr<std::string>> texts;
  std::vector<std::unique_ptr<KtXmlAsset>> xml;
};

TEST_F(SplineAnimationAsset, KnotsComeFromTheDocumentInTheGamesAxesAndTheLoopStaysOpen) {
  // the file's z is up: (x, y, z) there is (x, z, -y) here
  publish(7, R"(<VYRAsset><ResourceData><Spline name="jump" count="3" closed="true">)"
             R"(<Knot x="0" y="0" z="0"/><Knot x="10" y="0" z="0"/><Knot x="30" y="0" z="2"/>)"
             R"(</Spline></ResourceData></VYRAsset>)");
  KtErrorCode code = 1;
  SplineAnimationComponent* path = load(7, "linear", code);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(path->getKnotCount(), 3u) << "no knot added to close the path";
  EXPECT_EQ(path->closed, 1);
  KtVector4 end;
  ASSERT_TRUE(path->evaluate(1.0f, end));
  EXPECT_EQ(end.x, 30.0f);
  EXPECT_EQ(end.y, 2.0f);
  EXPECT_EQ(end.w, 1.0f);
  EXPECT_EQ(xml[0]->release(), 1) << "the component holds its own reference";
  xml[0]->addRef();
}

TEST_F(SplineAnimationAsset, WithoutItsAssetThePathIsEmptyAndMissingPropertiesGive87) {
  publish(9, "<Other/>");
  const struct Case {
    const char* what;
    uint64_t id;
    const char* interpolation;
    KtErrorCode code;
  } kCases[] = {
      {"an asset the resolver does not hold", 8, "linear", 0},
      {"a document without a spline", 9, "linear", 0},
      {"no interpolation", 9, nullptr, KtErr::kBadNumber},
  };
  for (const Case& c : kCases) {
    KtCaptureLog log;
    KtErrorCode code = 1;
    SplineAnimationComponent* path = load(c.id, c.interpolation, code);
    ASSERT_NE(path, nullptr) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(path->getTotalLength(), 0.0f) << c.what;
    KtVector4 point{kNoPoint, kNoPoint, kNoPoint, 1.0f};
    EXPECT_EQ(path->advance(0.0f, 5.0f, point), 0.0f) << c.what;
    EXPECT_FALSE(path->evaluate(0.5f, point)) << c.what;
    EXPECT_EQ(point.x, kNoPoint) << c.what;
  }
}
