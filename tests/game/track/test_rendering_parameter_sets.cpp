// Rendering parameter sets: sharing by (collection, instance), the "4p" and "2p" overrides,
// and their evaluation into rendering values.
#include "gamevalues/game_value_collection.h"
#include "rendering_game_values.h"
#include "track/environment/rendering_parameter_set.h"
#include "track/environment/rendering_values.h"
#include "track/track_space_volume.h"
#include "track_space_documents.h"
#include "track_space_fixture.h"

#include <cmath>

using namespace track_test;

namespace {

// These tests write named fields into a value table, publish it as a database for the track
// system, and acquire rendering sets from it. Sets are shared and reference-counted within each
// kind by collection and instance, and a Property_Rendering holds one reference per kind.
// RenderingValues::evaluate turns a property's sets into shader-ready vectors, and blend mixes two
// results. Fields must be written before publish(), and publish() must come before any acquire.
// The database has to outlive the system's use of it, which fixes the teardown order.
class RenderingSets : public TrackSpaceFixture {
protected:
  // The system gets a raw pointer while db keeps ownership. Publishing again destroys the previous
  // database, so sets acquired from it should have been released by then.
  void publish() {
    db = values.publish();
    system.setGameValues(db.get());
  }
  void TearDown() override {
    // The base teardown goes first, while the database the system points to is still alive;
    // resetting db earlier would leave that pointer dangling.
    TrackSpaceFixture::TearDown();
    db.reset();
  }
  // Every kind's instance named name with one field, so that a property naming it is complete.
  void allKinds(const std::string& name, int slot) {
    // renderingSet() returns the key prefix of one instance, to which the field name is appended.
    // The slot tells apart instances of the same kind in one collection, so different kinds can
    // share a number.
    values.number(values.renderingSet("pRenderingLighting", slot, name) + "lightMidPoint", 0.25f);
    values.number(values.renderingSet("pRenderingAtmospherics", slot, name) + "Fog Start Low", 10.0f);
    values.number(values.renderingSet("pRenderingSky", slot, name) + "Sun Size", 100.0f);
    values.number(values.renderingSet("pRenderingPostProcess", slot, name) + "Eye Adaption", 3.0f);
    values.number(values.renderingSet("pRenderingMisc", slot, name) + "Refl Colour MidPoint", 0.75f);
  }
  // A lighting set "light" of those fields (name, value), evaluated.
  RenderingValues evaluateLighting(const std::vector<std::pair<std::string, float>>& fields) {
    const std::string prefix = values.renderingSet("pRenderingLighting", 0, "light");
    for (const auto& [name, value] : fields) values.number(prefix + name, value);
    publish();
    // Being local, the property gives its set back on return, before a later call publishes a new
    // database. The result is returned by value and does not depend on it.
    Property_Rendering property(&system);
    property.sets[Property_Rendering::kLighting] = system.acquireRenderingSet(Property_Rendering::kLighting, "", "", "light");
    // A fatal ASSERT cannot be used here, because the function returns a value.
    EXPECT_NE(property.sets[Property_Rendering::kLighting], nullptr);
    RenderingValues out;
    RenderingValues::evaluate(out, &property);
    return out;
  }

  RenderingGameValues values;
  std::unique_ptr<GameValueDatabase> db;
};

// Failures are reported at these lines and not at the caller's, so callers that loop over cases
// add a SCOPED_TRACE to name the case.
void expectRow(const KtVector4& row, float x, float y, float z, float w) {
  EXPECT_NEAR(row.x, x, 1e-3f);
  EXPECT_NEAR(row.y, y, 1e-3f);
  EXPECT_NEAR(row.z, z, 1e-3f);
  EXPECT_NEAR(row.w, w, 1e-3f);
}

TEST_F(RenderingSets, OneSetPerCollectionAndInstanceFreedAtTheLastRelease) {
  values.number(values.renderingSet("pRenderingLighting", 0, "sunny") + "lightMidPoint", 0.3f);
  values.number(values.renderingSet("pRenderingLighting", 1, "Sunny") + "lightMidPoint", 0.6f);
  values.number(values.renderingSet("pRenderingLighting", 0, "sunny", "track_space_podium") + "lightMidPoint", 0.9f);
  publish();
  // The list's own buffer stays once it exists.
  EXPECT_EQ(RenderingLightingSet::release(&system, RenderingLightingSet::acquire(&system, nullptr, nullptr, "sunny", nullptr)), nullptr);
  // Taken after one acquire and release, so the list's buffer is already counted and the final
  // comparison covers just the sets.
  const uint64_t before = pool.liveBlocks();
  RenderingLightingSet* a = RenderingLightingSet::acquire(&system, nullptr, nullptr, "sunny", nullptr);
  // Spells out the names that null stands for in the call before, so both calls must find the same
  // set.
  RenderingLightingSet* b = RenderingLightingSet::acquire(&system, "track_space", "pRenderingLighting", "sunny", nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // Each acquire adds a reference even when it returns an existing set, so each needs its own
  // release.
  EXPECT_EQ(a->references, 2);
  EXPECT_STREQ(a->collection, "track_space");
  EXPECT_STREQ(a->instance, "sunny");
  // Names compare exactly: letter case and the collection tell sets apart.
  RenderingLightingSet* upper = RenderingLightingSet::acquire(&system, nullptr, nullptr, "Sunny", nullptr);
  RenderingLightingSet* podium = RenderingLightingSet::acquire(&system, "track_space_podium", nullptr, "sunny", nullptr);
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(podium, nullptr);
  EXPECT_NE(upper, a);
  EXPECT_NE(podium, a);
  // Three sets for four acquires: sunny, Sunny and the podium's sunny, with a and b being one.
  // List 0 holds the lighting kind.
  EXPECT_EQ(system.getRenderingSets(0)->count(), 3u);
  // Missing instance or collection: nothing made.
  EXPECT_EQ(RenderingLightingSet::acquire(&system, nullptr, nullptr, "cloudy", nullptr), nullptr);
  EXPECT_EQ(RenderingLightingSet::acquire(&system, "nowhere", nullptr, "sunny", nullptr), nullptr);
  // The kinds are looked up separately: sunny exists as a lighting instance but not as a misc one.
  EXPECT_EQ(RenderingMiscSet::acquire(&system, nullptr, nullptr, "sunny", nullptr), nullptr);

  // release() returns null even though b still holds a reference, so the caller can overwrite its
  // pointer with the result. The set stays listed until the second release takes the count from 1
  // to 0.
  EXPECT_EQ(RenderingLightingSet::release(&system, a), nullptr);
  EXPECT_EQ(system.getRenderingSets(0)->count(), 3u);
  EXPECT_EQ(RenderingLightingSet::release(&system, b), nullptr);
  EXPECT_EQ(system.getRenderingSets(0)->count(), 2u);
  EXPECT_EQ(RenderingLightingSet::release(&system, upper), nullptr);
  EXPECT_EQ(RenderingLightingSet::release(&system, podium), nullptr);
  EXPECT_EQ(pool.liveBlocks(), before);
  // A set that is not listed comes back unchanged.
  RenderingLightingSet stray;
  // The set lives on the stack, so release() must not free it. Getting the same pointer back is
  // how a caller learns that nothing was released.
  EXPECT_EQ(RenderingLightingSet::release(&system, &stray), &stray);
  EXPECT_EQ(RenderingLightingSet::release(&system, nullptr), nullptr);
}

TEST_F(RenderingSets, PropertiesAndConnectorCopiesHoldReferences) {
  allKinds("dusk", 0);
  publish();
  const std::string rendering =
      "<Property type=\"rendering\"><Property_Rendering type=\"standard\" Sky_Name=\"dusk\" Lighting_Name=\"dusk\" "
      "Atmospherics_Name=\"dusk\" PostProcess_Name=\"dusk\" Misc_Name=\"dusk\"/></Property>";
  // The same property text goes in twice, once by itself and once inside GlobalProperties, so
  // loading makes two property objects that name the same sets.
  ASSERT_EQ(loadDocument(system, 0, triangleDocument(rendering, "<GlobalProperties>" + rendering + "</GlobalProperties>")), 0);
  Property_Rendering* own = space().findVolume(0, 0, 0)->findRenderingProperty(0);
  Property_Rendering* global = space().findVolume(0, 0, 1)->findRenderingProperty(0);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(global, nullptr);
  ASSERT_NE(own, global);
  for (uint32_t kind = 0; kind < Property_Rendering::kSetCount; ++kind) {
    ASSERT_NE(own->sets[kind], nullptr);
    EXPECT_EQ(own->sets[kind], global->sets[kind]);
    // One reference for each of the two property objects.
    EXPECT_EQ(own->sets[kind]->references, 2);
  }
  // A clone takes references of its own, from 2 to 3 here. If it copied the bare pointers,
  // deleting the copy would drop references that the original still relies on.
  TrackSpaceProperty* copy = own->clone(&pool);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(own->sets[Property_Rendering::kSky]->references, 3);
  ktPoolDelete(&pool, copy);
  EXPECT_EQ(own->sets[Property_Rendering::kSky]->references, 2);
  // Unloading destroys the properties, and their last references take the sets out of every list.
  system.unloadTrackSpace(0);
  for (uint32_t kind = 0; kind < Property_Rendering::kSetCount; ++kind) EXPECT_EQ(system.getRenderingSets(kind)->count(), 0u);
}

TEST_F(RenderingSets, FourAndTwoPlayerChildrenOverrideFieldByField) {
  const std::string fog = values.renderingSet("pRenderingAtmospherics", 0, "fog");
  values.number(fog + "Fog Start Simple", 10.0f);
  values.number(fog + "Fog End Simple", 20.0f);
  values.number(fog + "Fog Start Low", 30.0f);
  values.colour(fog + "Fog Colour Simple", 255, 0, 0);
  const std::string four = values.child(fog, "oRA", 0, "4p");
  values.number(four + "Fog Start Simple", 11.0f);
  values.number(four + "Fog End Simple", 21.0f);
  // Given on purpose, so that the check on the simple colour below has an override to ignore;
  // without it equal handles would prove nothing.
  values.colour(four + "Fog Colour Simple", 0, 255, 0);
  const std::string two = values.child(fog, "oRA", 1, "2p");
  values.number(two + "Fog Start Low", 31.0f);
  const std::string sky = values.renderingSet("pRenderingSky", 0, "sky");
  values.number(sky + "Sun Elevation Angle", 20.0f);
  values.number(sky + "Sun Size", 5.0f);
  values.number(values.child(sky, "oRS", 0, "4p") + "Sun Elevation Angle", 40.0f);
  publish();

  using A = RenderingAtmosphericsSet;
  A* atmospherics = A::acquire(&system, nullptr, nullptr, "fog", nullptr);
  ASSERT_NE(atmospherics, nullptr);
  // The second argument picks the variant: 0 is the base, 1 the "4p" child and 2 the "2p" child.
  // Comparing handles shows where a field came from, whatever its value.
  EXPECT_NE(atmospherics->field(A::kStartSimple, 1), atmospherics->field(A::kStartSimple, 0));
  EXPECT_NE(atmospherics->field(A::kEndSimple, 1), atmospherics->field(A::kEndSimple, 0));
  EXPECT_EQ(GameValueFloat::read(atmospherics->field(A::kStartSimple, 1)->value), 11.0f);
  // The simple fog colour is never overridden; a field missing from a child keeps the base handle.
  EXPECT_EQ(atmospherics->field(A::kColourSimple, 1), atmospherics->field(A::kColourSimple, 0));
  EXPECT_EQ(atmospherics->field(A::kStartLow, 1), atmospherics->field(A::kStartLow, 0));
  // The "2p" child lacks this field and falls back to the base's 10, not to the 11 of "4p".
  EXPECT_EQ(atmospherics->field(A::kStartSimple, 2), atmospherics->field(A::kStartSimple, 0));
  EXPECT_EQ(GameValueFloat::read(atmospherics->field(A::kStartLow, 2)->value), 31.0f);
  // A field found nowhere has a null handle even in the base variant, so callers must test it
  // before reading its value.
  EXPECT_EQ(atmospherics->field(A::kEndHigh, 0), nullptr);

  using S = RenderingSkySet;
  S* skySet = S::acquire(&system, nullptr, nullptr, "sky", nullptr);
  ASSERT_NE(skySet, nullptr);
  EXPECT_EQ(GameValueFloat::read(skySet->field(S::kSunElevation, 1)->value), 40.0f);
  // This sky has no "2p" child at all, and the result is the same fallback to the base.
  EXPECT_EQ(skySet->field(S::kSunElevation, 2), skySet->field(S::kSunElevation, 0));
  EXPECT_EQ(skySet->field(S::kSunSize, 1), skySet->field(S::kSunSize, 0));
  EXPECT_EQ(A::release(&system, atmospherics), nullptr);
  EXPECT_EQ(S::release(&system, skySet), nullptr);
}

// The rows are the expected columns of projLight. The first three hold the rotation, with the x
// and y texture offsets in the w of the first two; the fourth starts with texture scale and
// intensity.
struct ProjectedLightCase {
  const char* name;
  std::vector<std::pair<std::string, float>> fields;
  KtVector4 rows[4];
};

TEST_F(RenderingSets, ProjectedLightRowsFollowAxisAngleOffsetsAndDefaults) {
  const float c30 = std::cos(30.0f * 3.14159265f / 180.0f), s30 = 0.5f;
  const float c05 = std::cos(0.5f * 3.14159265f / 180.0f), s05 = std::sin(0.5f * 3.14159265f / 180.0f);
  // Fields a case leaves out show their defaults: offsets 0.01, scale 0.02 and intensity 1.5. In
  // the third case the direction has length 2 and still gives a pure rotation, so it is
  // normalised. In the last, a zero axis removes the sine and outer-product terms of the
  // axis-angle formula and leaves cos 60 = 0.5 on the diagonal, with no division by the zero
  // length.
  const ProjectedLightCase cases[] = {
      {"30 degrees about z",
       {{"ProjLightDirX", 0}, {"ProjLightDirY", 0}, {"ProjLightDirZ", 1}, {"ProjLightRot", 30}, {"ProjTexOffsetX", 0.1f},
        {"ProjTexOffsetY", 0.2f}, {"ProjTexScale", 0.05f}, {"ProjLightIntensity", 2}},
       {{c30, s30, 0, 0.1f}, {-s30, c30, 0, 0.2f}, {0, 0, 1, 0}, {0.05f, 2, 0, 1}}},
      {"no x direction: the y axis even with y and z given",
       {{"ProjLightDirY", 0}, {"ProjLightDirZ", 1}, {"ProjLightRot", 30}},
       {{c30, 0, -s30, 0.01f}, {0, 1, 0, 0.01f}, {s30, 0, c30, 0}, {0.02f, 1.5f, 0, 1}}},
      {"no x offset: both offsets 0.01; no angle: half a degree",
       {{"ProjLightDirX", 0}, {"ProjLightDirY", 0}, {"ProjLightDirZ", 2}, {"ProjTexOffsetY", 0.7f}},
       {{c05, s05, 0, 0.01f}, {-s05, c05, 0, 0.01f}, {0, 0, 1, 0}, {0.02f, 1.5f, 0, 1}}},
      {"zero direction: cos(angle) times the identity",
       {{"ProjLightDirX", 0}, {"ProjLightDirY", 0}, {"ProjLightDirZ", 0}, {"ProjLightRot", 60}},
       {{0.5f, 0, 0, 0.01f}, {0, 0.5f, 0, 0.01f}, {0, 0, 0.5f, 0}, {0.02f, 1.5f, 0, 1}}},
  };
  for (const ProjectedLightCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the fields of the case before. Otherwise ProjLightDirX from the first case would
    // still be present in the second, which tests its absence.
    values = {};
    const RenderingValues out = evaluateLighting(c.fields);
    for (int i = 0; i < 4; ++i) expectRow(out.projLight.col[i], c.rows[i].x, c.rows[i].y, c.rows[i].z, c.rows[i].w);
  }
}

TEST_F(RenderingSets, EvaluationScalesColoursAndKeepsDefaultsForMissingFields) {
  const std::string light = values.renderingSet("pRenderingLighting", 0, "l");
  values.colour(light + "lightColour", 255, 51, 0, 255);
  values.number(light + "lightScale", 2.0f);
  values.colour(light + "lightShadowColour", 0, 0, 255, 255);
  values.number(light + "lightShadowScale", 0.5f);
  // lightMidColour is missing: the dry default's; the indirect colour falls back to white.
  const std::string fog = values.renderingSet("pRenderingAtmospherics", 0, "a");
  values.number(fog + "Fog Start Simple", 100.0f);
  values.number(fog + "Fog End Simple", 300.0f);
  values.colour(fog + "Fog Colour Simple", 51, 102, 153, 255);
  const std::string sky = values.renderingSet("pRenderingSky", 0, "s");
  values.number(sky + "Sun Elevation Angle", 90.0f);
  values.number(sky + "Upper Colour Angle", 60.0f);
  values.colour(sky + "Sun Spot Colour Center", 255, 255, 255, 255);
  values.number(sky + "Sun Spot Colour Center Scale", 0.5f);
  values.colour(sky + "Sun Spot Colour Mid", 255, 0, 0, 255);  // no scale: the dry default
  const std::string post = values.renderingSet("pRenderingPostProcess", 0, "p");
  values.number(post + "Bloom Threshold", 4.0f);
  values.integer(post + "Colour stripe Index", 3);
  values.number(post + "broadBloomThreshold", -2.0f);
  values.number(post + "broadBloomRamp", 0.25f);
  const std::string misc = values.renderingSet("pRenderingMisc", 0, "m");
  values.colour(misc + "Refl Colour Bottom", 255, 255, 255, 255);
  values.number(misc + "Refl Colour Bottom Scale", 0.5f);
  values.number(misc + "Refl Colour MidPoint", 0.8f);
  values.set(misc + "Refl Colour Mid Scale", GameValueCode::kFloat, "");
  publish();
  Property_Rendering property(&system);
  const char* names[] = {"l", "a", "s", "p", "m"};
  // The names must follow the kind numbers: lighting, atmospherics, sky, post process, misc. A
  // name under the wrong kind would find no instance.
  for (uint32_t kind = 0; kind < 5; ++kind) property.sets[kind] = system.acquireRenderingSet(kind, "", "", names[kind]);
  // Starting from the wet values tells the sources apart: a field's own value, a dry default put
  // in for a missing field, and a wet value that evaluation left alone.
  RenderingValues out = RenderingValues::wet();
  RenderingValues::evaluate(out, &property);

  // Bytes are divided by 255 and then scaled, so green is 51 / 255 * 2 = 0.4. Alpha is scaled as
  // well, giving 2.
  expectRow(out.lightColour, 2.0f, 0.4f, 0.0f, 2.0f);
  expectRow(out.lightShadowColour, 0.0f, 0.0f, 0.5f, 0.5f);
  expectRow(out.lightMidColour, 0.5f, 0.5f, 0.6f, 1.0f);
  expectRow(out.lightIndirectColour, 1, 1, 1, 1);
  expectRow(out.fogSimpleRanges, 100.0f, 300.0f, 0.0f, 0.0f);
  expectRow(out.fogSimpleColour, 0.2f, 0.4f, 0.6f, 1.0f);
  expectRow(out.fogLow, 50.0f, 1500.0f, 1.0f, 500.0f);  // no set field: the wet default kept
  EXPECT_NEAR(out.sky.sunElevation, 3.14159265f / 2.0f, 1e-5f);
  // The two sky angles come out in different forms: 90 degrees of elevation as pi / 2 radians, and
  // 60 degrees here as 0.5, which matches its cosine.
  EXPECT_NEAR(out.sky.upperColourAngle, 0.5f, 1e-5f);
  // Unlike the light colours, the scale of 0.5 leaves alpha at 1.
  expectRow(out.sky.sunSpotColourCenter, 0.5f, 0.5f, 0.5f, 1.0f);
  // A colour without its scale is not used at all; the red given above leaves no trace.
  expectRow(out.sky.sunSpotColourMid, 0.8f, 0.9f, 0.6f, 0.5f);
  // A single number is spread over all four components.
  expectRow(out.bloomThreshold, 4, 4, 4, 4);
  EXPECT_EQ(out.colourStripeIndex, 3.0f);
  // The threshold of -2 comes out as 0 in x, and with a ramp of 0.25 y is 0.25.
  expectRow(out.broadBloom, 0.0f, 0.25f, 2.0f, 0.0f);
  // The w component carries the mid point of 0.8 and not the colour's alpha.
  expectRow(out.reflColourBottom, 0.5f, 0.5f, 0.5f, 0.8f);
  expectRow(out.reflColourMid, 0.98f, 0.85f, 0.62f, 700.0f);  // no colour: kept
  EXPECT_EQ(out.gradingWetness, 1.0f);
}

TEST_F(RenderingSets, ABroadBloomWithoutThresholdAndANullPropertyLeaveTheirDefaults) {
  values.number(values.renderingSet("pRenderingPostProcess", 0, "p") + "Eye Adaption", 7.0f);
  publish();
  Property_Rendering property(&system);
  property.sets[Property_Rendering::kPostProcess] = system.acquireRenderingSet(Property_Rendering::kPostProcess, "", "", "p");
  RenderingValues out;
  RenderingValues::evaluate(out, &property);
  expectRow(out.broadBloom, 0.1f, 1.1f, 2.0f, 0.0f);
  // Shows that the set really was evaluated, so the unchanged broad bloom comes from its missing
  // threshold and not from a skipped set.
  expectRow(out.eyeAdaption, 7, 7, 7, 7);
  // Wet values differ from the dry ones, so a null property that reset the output to dry would be
  // noticed.
  RenderingValues untouched = RenderingValues::wet();
  RenderingValues::evaluate(untouched, nullptr);
  expectRow(untouched.lightColour, 0.7f, 0.8f, 0.75f, 1.0f);
}

TEST_F(RenderingSets, BlendingKeepsTheProjectedLightOffsets) {
  RenderingValues a, b;
  b.projLight.col[0].w = 0.03f;
  b.projLight.col[3] = {0.04f, 2.5f, 0.0f, 1.0f};
  b.lightColour = {0.0f, 0.0f, 0.0f, 0.0f};
  RenderingValues out;
  RenderingValues::blend(out, a, b, 0.5f);
  // Halfway between the default offset of 0.01 and b's 0.03.
  expectRow(out.projLight.col[0], 1.0f, 0.0f, 0.0f, 0.02f);
  expectRow(out.projLight.col[3], 0.03f, 2.0f, 0.5f, 0.5f);
  // b's colour is all zero, so this is half of a's default of 1.2, 1.1, 1.0, 1.0.
  expectRow(out.lightColour, 0.6f, 0.55f, 0.5f, 0.5f);
}

} // namespace
