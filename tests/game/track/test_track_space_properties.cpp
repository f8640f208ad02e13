// Track-space properties and objects: what each place keeps or drops, templates, the
// post-event camera's name and the debug text.
#include "base/core/kt_string.h"
#include "base/debug/kt_debug_text.h"
#include "gamevalues/game_value_database.h"
#include "track/environment/rendering_parameter_set.h"
#include "track/track_space.h"
#include "track/track_space_object.h"
#include "track/track_space_property.h"
#include "track_space_documents.h"
#include "track_space_fixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace track_test;

namespace {

// The three tests share the space and system of the fixture. Whatever is loaded into slot 0
// belongs to one test body, or to one table row.
class TrackSpaceProperties : public TrackSpaceFixture {
protected:
  // Looks the volume up again on each call, so no pointer is carried over from a document that has
  // been unloaded.
  TrackSpaceVolume* volume0() { return space().findVolume(0, 0, 0); }
};

// The three strings are handed to triangleDocument in this order. check runs between the load and
// the unload, so it may follow pointers into the track space but must not keep them.
struct PropertyCase {
  const char* name;
  std::string volumeProperties;
  std::string extra;
  std::string routeChildren;
  std::function<void(TrackSpace&, TrackSpaceSystem&)> check;
};

// The data is inserted as it stands, without escaping, so it must already be well-formed markup.
// Without data the element has no child, which the camera_up and own_the_corner cases rely on.
std::string property(const char* type, const std::string& data = "") {
  return std::string("<Property type=\"") + type + "\">" + data + "</Property>";
}

// Begins with a space because it is appended straight after the closing quote of the type
// attribute.
const std::string kAllSets =
    " Sky_Name=\"s\" Lighting_Name=\"l\" Atmospherics_Name=\"a\" PostProcess_Name=\"p\" Misc_Name=\"m\"";

// Each document must load with 0, including those whose property is dropped: leaving out a
// property is not a load error.
TEST_F(TrackSpaceProperties, EachPlaceKeepsOrDropsWhatItShould) {
  const PropertyCase cases[] = {
      {"pit warning without a name", property("pit_warning", "<Property_PitWarning priority=\"3\"/>"), "", "",
       [](TrackSpace& s, TrackSpaceSystem&) { EXPECT_EQ(s.findVolume(0, 0, 0)->getPropertyCount(-1), 0u); }},
      {"pit warning with a name", property("pit_warning", "<Property_PitWarning pit_warning_name=\"box\" priority=\"2K\"/>"), "", "",
       [](TrackSpace& s, TrackSpaceSystem& system) {
         // findProperty gives the base type, so the cast holds only while the kind asked for
         // matches the class named here. The ASSERT that follows returns from the lambda alone, so
         // the loop still reaches its unload.
         auto* p = static_cast<Property_PitWarning*>(s.findVolume(0, 0, 0)->findProperty(TrackSpaceProperty::kPitWarning, 0));
         ASSERT_NE(p, nullptr);
         // The K suffix multiplies by 1024: "2K" gives 2 * 1024 = 2048.
         EXPECT_EQ(p->priority, 2048u);
         EXPECT_STREQ(system.getName(p->warningName), "box");
       }},
      {"rendering of type night", property("rendering", "<Property_Rendering type=\"night\"" + kAllSets + "/>"), "", "",
       [](TrackSpace& s, TrackSpaceSystem&) { EXPECT_EQ(s.findVolume(0, 0, 0)->getPropertyCount(-1), 0u); }},
      {"rendering before its sets land", property("rendering", "<Property_Rendering type=\"standard\"" + kAllSets + "/>"), "", "",
       [](TrackSpace& s, TrackSpaceSystem&) { EXPECT_EQ(s.findVolume(0, 0, 0)->findRenderingProperty(0), nullptr); }},
      {"plane_id 3 ignores the top face", property("plane_ignore", "<Property_PlaneIgnore plane_id=\"3\"/>"), "", "",
       [](TrackSpace& s, TrackSpaceSystem&) {
         // The plane goes into the volume itself. The document's number is not used as the face
         // index unchanged, since 0 must come out as -1, no face, in the next case.
         EXPECT_EQ(s.findVolume(0, 0, 0)->getIgnoredPlane(), TrackSpaceVolume::kTopFace);
         // Nothing is added to the property list for it.
         EXPECT_EQ(s.findVolume(0, 0, 0)->getPropertyCount(-1), 0u);
       }},
      {"plane_id 0 ignores none", property("plane_ignore", "<Property_PlaneIgnore plane_id=\"0\"/>"), "", "",
       [](TrackSpace& s, TrackSpaceSystem&) { EXPECT_EQ(s.findVolume(0, 0, 0)->getIgnoredPlane(), -1); }},
      {"post-event camera", property("post_event_camera", "<Property_PostEventCamera camera_name=\"rig$cam01\"/>"), "", "",
       [](TrackSpace& s, TrackSpaceSystem& system) {
         auto* p = static_cast<Property_PostEventCamera*>(s.findVolume(0, 0, 0)->findProperty(TrackSpaceProperty::kPostEventCamera, 0));
         ASSERT_NE(p, nullptr);
         // The stored name keeps its dollar; the replacement belongs to lookupName, tested below.
         EXPECT_STREQ(system.getName(p->cameraName), "rig$cam01");
         EXPECT_EQ(p->getCamera(), nullptr);  // no world objects here
       }},
      {"unknown approach kept as -1", property("racing_line_approach", "<Property_RacingLineApproach approach=\"wiggle\"/>"), "", "",
       [](TrackSpace& s, TrackSpaceSystem&) {
         auto* p = static_cast<Property_RacingLineApproach*>(s.findVolume(0, 0, 0)->findProperty(TrackSpaceProperty::kRacingLineApproach, 0));
         ASSERT_NE(p, nullptr);
         // A word that is not recognised still leaves a property behind, unlike the pit warning
         // without a name, so readers of approach must expect -1.
         EXPECT_EQ(p->approach, -1);
       }},
      {"ai hint", property("ai_hint", "<Property_AiHint template_name=\"MAXSPEED\" value=\"2.5\"/>"), "", "",
       [](TrackSpace& s, TrackSpaceSystem&) {
         auto* p = static_cast<Property_AiHint*>(s.findVolume(0, 0, 0)->findProperty(TrackSpaceProperty::kAiHint, 0));
         ASSERT_NE(p, nullptr);
         // The name is in capitals here and in mixed case in the debug text test, so the match
         // must not depend on case.
         EXPECT_EQ(p->hint, 1);
         // 2.5 has an exact binary form, so an exact comparison is right.
         EXPECT_EQ(p->value, 2.5f);
       }},
      {"camera up without a vector", property("camera_up"), "", "",
       [](TrackSpace& s, TrackSpaceSystem&) {
         auto* p = static_cast<Property_CameraUp*>(s.findVolume(0, 0, 0)->findProperty(TrackSpaceProperty::kCameraUp, 0));
         ASSERT_NE(p, nullptr);
         // With no vector in the document the property is still kept, with y at 1 as its default.
         EXPECT_EQ(p->upVector.y, 1.0f);
       }},
      {"corner without an id", property("own_the_corner"), "", "",
       [](TrackSpace& s, TrackSpaceSystem&) { EXPECT_EQ(s.findVolume(0, 0, 0)->getPropertyCount(-1), 0u); }},
      {"flags of a volume", property("under_cover") + property("alternative_start") + property("bogus"), "", "",
       [](TrackSpace& s, TrackSpaceSystem&) {
         // These types end up as flags on the volume. The unknown "bogus" beside them must neither
         // fail the load nor disturb them, and no_reset, which was not given, stays 0.
         EXPECT_EQ(s.findVolume(0, 0, 0)->getUnderCover(), 1);
         EXPECT_EQ(s.findVolume(0, 0, 0)->getAlternativeStart(), 1);
         EXPECT_EQ(s.findVolume(0, 0, 0)->getNoReset(), 0);
       }},
      {"route flags and properties", "", "",
       "<SplineProperties><SplineProperty type=\"CONTAINS_VIP\"/><SplineProperty type=\"odd\"/>" + property("no_reset") +
           property("alternative_start") + property("ai_hint", "<Property_AiHint template_name=\"useBoost\"/>") +
           "</SplineProperties>",
       [](TrackSpace& s, TrackSpaceSystem&) {
         const TrackSpaceVolumeList* route = s.findVolumeList(0, 0);
         EXPECT_EQ(route->containsVip, 1);
         EXPECT_EQ(route->noReset, 1);
         // Of the five children only ai_hint enters the list. CONTAINS_VIP and no_reset raise
         // fields of the route, while "odd" and alternative_start add no property.
         EXPECT_EQ(route->properties.count(), 1u);
       }},
      {"global end point ignored, global hint kept", "",
       "<GlobalProperties>" + property("end_point", "<Property_EndPoint/>") +
           property("ai_hint", "<Property_AiHint template_name=\"dontOvertake\"/>") + "</GlobalProperties>",
       "",
       [](TrackSpace& s, TrackSpaceSystem&) {
         // Stops before the index below if the list is empty; a count of 2 would mean that the end
         // point had been stored as well.
         ASSERT_EQ(s.globalProperties.count(), 1u);
         EXPECT_EQ(s.globalProperties[0]->type, static_cast<uint32_t>(TrackSpaceProperty::kAiHint));
       }},
      {"template with a name and no type", "",
       "<ObjectList numObjects=\"0x1\"><Object name=\"j\" type=\"jump\" position=\"0,0,10\" at=\"0,0,1\" up=\"0,1,0\" "
       "dimensions=\"1,1,1\"><ObjectTemplate template_name=\"jump_a\"/></Object>"
       "<Object type=\"Trampoline\" position=\"0,0,10\" at=\"0,0,1\" up=\"0,1,0\"/></ObjectList>",
       "",
       [](TrackSpace& s, TrackSpaceSystem&) {
         ASSERT_EQ(s.objectLists.count(), 1u);
         // The attribute is hexadecimal: "0x1" must read as 1, where a decimal reader stopping at
         // the x would give 0.
         EXPECT_EQ(s.objectLists[0]->numObjects, 1u);
         // Two Object elements are written but one entry is kept, the one that carries the
         // template.
         ASSERT_EQ(s.objectLists[0]->entries.count(), 1u);
         TrackSpaceObjectEntry* jump = s.objectLists[0]->entries[0];
         EXPECT_STREQ(jump->templateName, "jump_a");
         ASSERT_EQ(jump->getFieldCount(), 5u);
         // The slots exist whether or not the template has values: slot 0 holds the database's
         // missing entry.
         EXPECT_EQ(jump->getFields()[0], GameValueDatabase::missingEntry());
         EXPECT_EQ(s.findVolume(0, 0, 0)->trackSpaceObjects.count(), 1u);
       }},
  };
  for (const PropertyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A failure here ends the whole test, not just this row, since the ASSERT stands in the test
    // body.
    ASSERT_EQ(loadDocument(system, 0, triangleDocument(c.volumeProperties, c.extra, c.routeChildren)), 0);
    c.check(space(), system);
    // Slot 0 is emptied so that the next row starts without this row's volumes and properties.
    system.unloadTrackSpace(0);
  }
}

TEST_F(TrackSpaceProperties, PostEventCamerasAreLookedUpWithTheFirstDollarReplaced) {
  char out[64];
  Property_PostEventCamera::lookupName("rig$cam01", out);
  EXPECT_STREQ(out, "rig_cam01");
  // Only the first dollar changes: "rig$a$b" becomes "rig_a$b", with the second left in place.
  Property_PostEventCamera::lookupName("rig$a$b", out);
  EXPECT_STREQ(out, "rig_a$b");
  Property_PostEventCamera::lookupName("plain", out);
  EXPECT_STREQ(out, "plain");
}

// Stands in for the screen. Each text is copied into a string, so the lines can be read after the
// caller's buffer is gone; x and the rest of the style are not recorded.
struct RecordingText : KtDebugTextTarget {
  struct Line {
    std::string text;
    float y;
    uint32_t colour;
  };
  std::vector<Line> lines;
  void drawText(const char* text, float, float y, const KtDebugTextStyle& style) override {
    lines.push_back({text, y, style.colour});
  }
};

TEST_F(TrackSpaceProperties, DebugPrintDrawsTheKindThenItsLines) {
  ASSERT_EQ(loadDocument(system, 0, triangleDocument(property("ai_hint", "<Property_AiHint template_name=\"maxSpeed\" value=\"2.5\"/>") +
                                                    property("pit_warning", "<Property_PitWarning pit_warning_name=\"box\" priority=\"4\"/>"))),
            0);
  RecordingText target;
  KtDebugText::instance().setTarget(&target);
  // Shared by all the calls: each line drawn moves it on by the step of 0.05, and the text is
  // placed at 0.9 less the offset so far.
  float offset = 0.0f;
  for (uint32_t i = 0; i < volume0()->getPropertyCount(-1); ++i) volume0()->getProperty(i)->debugPrint(0.1f, 0.9f, offset, 0.05f);
  Property_Rendering unknown(&system);
  unknown.debugPrint(0.1f, 0.9f, offset, 0.05f);
  // Done before the first ASSERT after drawing, because an ASSERT may return early and would leave
  // the singleton pointing at a local that no longer exists.
  KtDebugText::instance().setTarget(nullptr);
  // Two lines for ai_hint, two for pit_warning and one for the bare rendering property: 5.
  ASSERT_EQ(target.lines.size(), 5u);
  EXPECT_EQ(target.lines[0].text, "ai_hint");
  EXPECT_EQ(target.lines[0].colour, 0xff00ffffu);
  EXPECT_FLOAT_EQ(target.lines[0].y, 0.9f);
  EXPECT_EQ(target.lines[1].text, "maxSpeed = 2.500000");
  EXPECT_EQ(target.lines[1].colour, 0xffffffffu);
  // The second line is drawn after one step: 0.9 - 0.05 = 0.85.
  EXPECT_FLOAT_EQ(target.lines[1].y, 0.85f);
  EXPECT_EQ(target.lines[3].text, "pit warning name = box, priority = 4");
  EXPECT_EQ(target.lines[4].text, "rendering");  // an unrecognised rendering type prints its kind only
  // Five lines at 0.05 each give 0.25, so the kind lines take up a step too.
  EXPECT_FLOAT_EQ(offset, 0.25f);
}

} // namespace
