// The track-space data file and the spline file: attribute syntaxes and defaults, route kinds
// and indices, spline closing and names, and the documents that cannot be read.
#include "ai/spline.h"
#include "support/kt_capture_log.h"
#include "track/track_space.h"
#include "track/track_space_object.h"
#include "track/track_space_spline_set.h"
#include "track_space_documents.h"
#include "track_space_fixture.h"
#include "ui/utils/spline_path.h"

#include <cstdio>
#include <functional>
#include <string>

using namespace track_test;

namespace {

// Feeds small XML documents to the track-space and spline readers and checks what ends up in the
// space, the spline set and the log. The read helper stops after TrackSpace::load, so its tests
// see values as parsed, while loadDocument also builds the space and so reports missing or
// unmeasurable routes as well. Items that cannot be used are dropped and leave the rest in place,
// and only an unreadable document or a missing main route makes the load return an error. All
// tests share the fixture's system, so each space or spline set is emptied before the next
// document goes in. The last test holds the text and binary forms of one track against each other.
class TrackSpaceFile : public TrackSpaceFixture {
protected:
  // Reads text with TrackSpace::load only (no build), as the file says it.
  KtErrorCode read(const std::string& text, uint32_t n = 0) {
    // The stream is given the address of the caller's text, and stream and reader last only for
    // this call.
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    return space(n).load(reader);
  }
  KtErrorCode readSplines(const std::string& text) {
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    return system.loadSplines(reader);
  }
};

// The root is upper case here and spelled Trackspace at the end of triangleDocument, and both
// load.
std::string wrap(const std::string& body) { return "<TRACKSPACE>" + body + "</TRACKSPACE>"; }
// Position and direction come first on purpose: a bad value stops the reading of later attributes,
// so the frame is already there when a case passes one.
std::string volume(const std::string& attributes) {
  return "<Volume position=\"0,0,0\" direction=\"0,0,1\" " + attributes + "/>";
}

// One document body with the check to run on the space it produces. logged stays null where no
// particular log line is expected.
struct FileCase {
  const char* name;
  std::string body;
  std::function<void(TrackSpace&)> check;
  const char* logged = nullptr;  // the line a dropped item leaves
};

TEST_F(TrackSpaceFile, AttributesReadAsTheFileSays) {
  const FileCase cases[] = {
      {"pits is a pit lane, Main is dropped",
       "<VolumeList type=\"pits\" name=\"pit_2\"/><VolumeList type=\"Main\"/><VolumeList name=\"x\"/>",
       [](TrackSpace& s) {
         // Type names are matched by case, so Main is dropped where main is accepted, and a list
         // without a type is dropped as well.
         ASSERT_EQ(s.routes.count(), 1u);
         EXPECT_EQ(s.routes[0]->type, 1);
         EXPECT_EQ(s.routes[0]->index, 2u);
       }},
      {"shortcut indices", "<VolumeList type=\"shortcut\" name=\"shortcut_07\"/><VolumeList type=\"shortcut\" name=\"shortcut\"/>"
                           "<VolumeList type=\"main_loop\" name=\"main_4\"/>",
       [](TrackSpace& s) {
         // The index is the number at the end of the name, so shortcut_07 gives 7 and a name
         // without a number gives 0. A main route has index 0 even when its name ends in 4.
         ASSERT_EQ(s.routes.count(), 3u);
         EXPECT_EQ(s.routes[0]->index, 7u);
         EXPECT_EQ(s.routes[1]->index, 0u);
         EXPECT_EQ(s.routes[2]->type, 0);
         EXPECT_EQ(s.routes[2]->index, 0u);
       }},
      {"negative extents and track-width defaults",
       "<VolumeList type=\"main\">" + volume("wNeg=\"5\" wPos=\"6\" hNeg=\"2\" hPos=\"3\"") +
           volume("wNeg=\"-5\" twNeg=\"4\" twPos=\"-1\"") + "</VolumeList>",
       [](TrackSpace& s) {
         const TrackSpaceVolume* a = s.routes[0]->volumes[0];
         const TrackSpaceVolume* b = s.routes[0]->volumes[1];
         // The sign of a negative side does not matter in the file: wNeg 5 and -5 both end up as
         // -5.
         EXPECT_EQ(a->getWidth(0), -5.0f);
         EXPECT_EQ(b->getWidth(0), -5.0f);
         // Without twNeg and twPos the track width takes the volume's own width on each side.
         EXPECT_EQ(a->getTrackWidth(0), -5.0f);
         EXPECT_EQ(a->getTrackWidth(1), 6.0f);
         EXPECT_EQ(a->getHeight(0), -2.0f);
         EXPECT_EQ(b->getTrackWidth(0), -4.0f);
         EXPECT_EQ(b->getTrackWidth(1), -1.0f);  // a positive side is stored unchanged
       }},
      {"unsigned values", "<VolumeList type=\"main\" numVolumes=\"0x10\"/><VolumeList type=\"pit\" numVolumes=\"2K\"/>",
       [](TrackSpace& s) {
         // A 0x prefix is read as hexadecimal, and a K suffix multiplies by 1024, so 2K is 2048.
         EXPECT_EQ(s.routes[0]->numVolumes, 16u);
         EXPECT_EQ(s.routes[1]->numVolumes, 2048u);
       }},
      {"up hints keep the default's missing components",
       "<VolumeList type=\"main\">" + volume("up=\"1\"") + volume("up=\"0,0\"") + "</VolumeList>",
       [](TrackSpace& s) {
         // lateral = cross(up, direction): (1, -1, 0) for up (1, 1, 0); zero for up (0, 0, 0).
         const KtMatrix4& a = s.routes[0]->volumes[0]->startTransform;
         // The single value in up replaces only x of the default (0, 1, 0). The lateral axis is
         // stored without being normalised, or these would be about 0.707.
         EXPECT_EQ(a.col[0].x, 1.0f);
         EXPECT_EQ(a.col[0].y, -1.0f);
         const KtMatrix4& b = s.routes[0]->volumes[1]->startTransform;
         EXPECT_EQ(b.col[0].x, 0.0f);
         EXPECT_EQ(b.col[0].y, 0.0f);
       }},
      {"a bad value leaves the later attributes at their defaults",
       "<VolumeList type=\"shortcut\" numVolumes=\"many\" name=\"shortcut_3\"/>"
       "<VolumeList type=\"main\">" + volume("id=\"12\" wNeg=\"1.5e\" wPos=\"oops\" hPos=\"9\"") + "</VolumeList>",
       [](TrackSpace& s) {
         // numVolumes fails on its text and reading stops there, so the name behind it is never
         // seen and the index stays 0.
         EXPECT_EQ(s.routes[0]->numVolumes, 0u);
         EXPECT_EQ(s.routes[0]->index, 0u);
         const TrackSpaceVolume* v = s.routes[1]->volumes[0];
         EXPECT_EQ(v->id, 12);
         EXPECT_EQ(v->getWidth(0), -1.5f);  // "%f" reads the number it starts with
         // wPos is the value that fails here, so hPos behind it is not read and stays 0 as well,
         // while id and wNeg in front of it keep what they read.
         EXPECT_EQ(v->getWidth(1), 0.0f);
         EXPECT_EQ(v->getHeight(1), 0.0f);
       }},
      {"a volume without a frame or spline is dropped",
       "<VolumeList type=\"main\"><Volume id=\"1\" position=\"0,0,0\"/>" + volume("id=\"2\"") + "</VolumeList>",
       [](TrackSpace& s) {
         // Volume 1 has a position but no direction, which is not enough for a frame. The log line
         // names it by its id.
         ASSERT_EQ(s.routes[0]->volumes.count(), 1u);
         EXPECT_EQ(s.routes[0]->volumes[0]->id, 2);
       },
       "volume 1 dropped: neither a position"},
      {"an absurd extent drops the volume",
       "<VolumeList type=\"main\">" + volume("id=\"1\" wNeg=\"4294967295\"") + volume("id=\"2\" hPos=\"1e5\"") +
           volume("id=\"3\" wPos=\"10000\"") + "</VolumeList>",
       [](TrackSpace& s) {
         // An extent of 10000 is still accepted, while 100000 is not. One bad extent is enough to
         // drop the whole volume, but not its list.
         ASSERT_EQ(s.routes[0]->volumes.count(), 1u);
         EXPECT_EQ(s.routes[0]->volumes[0]->id, 3);
       }},
      {"end points cross their lateral names over",
       "<VolumeList type=\"pit\" name=\"pit_1\"><Volume position=\"0,0,0\" direction=\"0,0,1\"><Property type=\"end_point\">"
       "<Property_EndPoint position=\"0,0,20\" at=\"0,0,1\" wPos=\"7\" wNeg=\"3\" hNeg=\"2\" hPos=\"4\"/></Property>"
       "</Volume></VolumeList>",
       [](TrackSpace& s) {
         const Property_EndPoint* end = s.routes[0]->volumes[0]->endPoint;
         ASSERT_NE(end, nullptr);
         // In an end point wPos fills side 0, negated, and wNeg fills side 1. Heights are not
         // crossed: hNeg 2 gives -2 on side 0.
         EXPECT_EQ(end->width[0], -7.0f);
         EXPECT_EQ(end->width[1], 3.0f);
         EXPECT_EQ(end->trackWidth[0], -7.0f);
         EXPECT_EQ(end->height[0], -2.0f);
         EXPECT_EQ(end->transform.col[3].z, 20.0f);
       }},
      {"global end points are ignored",
       "<GlobalProperties><Property type=\"end_point\"><Property_EndPoint/></Property></GlobalProperties>",
       [](TrackSpace& s) { EXPECT_EQ(s.globalProperties.count(), 0u); }},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    KtCaptureLog log;
    // Dropped items do not make the load fail, so each case here expects 0.
    ASSERT_EQ(read(wrap(c.body)), 0);
    EXPECT_EQ(space().loaded, 1);
    // An ASSERT inside check only leaves the lambda, so the loop still empties the space for the
    // next case.
    c.check(space());
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.contains(c.logged)) << log.text();
    }
    // The checks address routes by position from 0, so routes left over from one case would shift
    // the next.
    space().reset();
    space().clear();
  }
}

// A document that cannot be read, or has no main route, fails the load; a route that cannot be
// measured is dropped with its line and the rest loads.
TEST_F(TrackSpaceFile, DocumentsThatCannotBeReadFailTheLoadAndUnmeasurableRoutesAreDropped) {
  // The branch cases cut the closing root tag off this text, append a shortcut and close the root
  // again, so they keep a usable main route.
  const std::string triangle = triangleDocument("");
  struct Case {
    const char* name;
    std::string text;
    KtErrorCode expected;
    const char* logged;
  } cases[] = {
      {"not XML", "hello, track", KtErr::kMalformed, "TrackSpace 0: the document"},
      {"empty", "", KtErr::kMalformed, "TrackSpace 0: the document"},
      {"cut short", triangle.substr(0, triangle.size() / 2), KtErr::kIoError, "TrackSpace 0: the document"},
      {"no main route", wrap("<VolumeList type=\"pit\" name=\"pit_1\"/>"), KtErr::kMissingObject, "no main route"},
      {"a branch outside the main route",
       triangle.substr(0, triangle.size() - std::string("</Trackspace>").size()) +
           "<VolumeList type=\"shortcut\" name=\"shortcut_1\"><Volume position=\"500,0,0\" direction=\"0,0,1\" "
           "wNeg=\"3\" wPos=\"3\" hNeg=\"1\" hPos=\"1\"><Property type=\"end_point\"><Property_EndPoint "
           "position=\"500,0,30\" at=\"0,0,1\" wPos=\"3\" wNeg=\"3\" hNeg=\"1\" hPos=\"1\"/></Property></Volume>"
           "</VolumeList></Trackspace>",
       0, "outside the main route"},
      {"a branch without an end point",
       triangle.substr(0, triangle.size() - std::string("</Trackspace>").size()) +
           "<VolumeList type=\"shortcut\" name=\"shortcut_1\"><Volume position=\"0,0,5\" direction=\"0,0,1\" "
           "wNeg=\"3\" wPos=\"3\" hNeg=\"1\" hPos=\"1\"/></VolumeList></Trackspace>",
       0, "no end point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KtCaptureLog log;
    // This goes through the build as well, which is where the main route is required and branches
    // are measured.
    EXPECT_EQ(loadDocument(system, 0, c.text), c.expected);
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
    // What could be used stays usable; the main route of a readable document survives.
    if (std::string(c.logged).find("branch") != std::string::npos || std::string(c.logged).find("end point") != std::string::npos ||
        std::string(c.logged).find("outside") != std::string::npos) {
      // Picks the two branch cases by their log text. The triangle's three main volumes must
      // remain, and shortcut 1 must be gone.
      EXPECT_EQ(space().getVolumeCount(0, 0), 3u);
      EXPECT_EQ(space().getVolumeCount(2, 1), 0u);
    }
    // Unloads after a failed load too, so that each case starts from an empty space.
    system.unloadTrackSpace(0);
  }
  // A bad value only defaults, with its log line.
  KtCaptureLog log;
  // The text fast is not a number, yet the document still loads and only the log tells of it.
  EXPECT_EQ(loadDocument(system, 0, triangleDocument("<Property type=\"ai_hint\"><Property_AiHint value=\"fast\"/></Property>")), 0);
  EXPECT_TRUE(log.contains("bad value")) << log.text();
  system.unloadTrackSpace(0);
}

TEST_F(TrackSpaceFile, SplinesCloseTheMainRouteAndNameTheirRoutes) {
  ASSERT_EQ(readSplines("<rootnode>"
                        "<TrackSpaceSpline name=\"main\" count=\"3\" closed=\"true\"><Knot x=\"0\" z=\"0\"/><Knot x=\"10\"/>"
                        "<Knot position=\"10,0,10\" up=\"undefined\"/></TrackSpaceSpline>"
                        "<aispline name=\"main\"><Knot/><Knot x=\"5\"/><Knot/></aispline>"
                        "<TrackSpaceSpline name=\"shortcut_4\"><Knot/><Knot z=\"3\"/></TrackSpaceSpline>"
                        "<PowerupSpline name=\"shortcut_1_secondary_2\"><Knot/><Knot z=\"8\"/></PowerupSpline>"
                        "<PowerupSpline name=\"main_secondary_1\"><Knot/><Knot z=\"8\"/></PowerupSpline>"
                        "<PowerupSpline name=\"pit_3\"><Knot/><Knot z=\"8\"/></PowerupSpline>"
                        "</rootnode><TrackSpaceSpline name=\"pit_1\"><Knot/><Knot y=\"1\"/></TrackSpaceSpline>"),
            0);
  TrackSpaceSplineSet& set = *system.getSplineSet();
  // The pit_1 spline stands after the closing root tag and is still read, which makes three with
  // main and shortcut_4.
  ASSERT_EQ(set.getTrackSpaceSplineCount(), 3u);
  EXPECT_EQ(set.getTrackSpaceSpline(0)->path->getPointCount(), 4u);  // closed by a copy of the first knot
  // Its last knot already equals the first, so no closing copy is added to the three.
  EXPECT_EQ(set.getAiSpline(0)->path->getPointCount(), 3u);           // already closed
  EXPECT_EQ(set.findTrackSpaceSpline(2, 4)->path->getPointCount(), 2u);
  // An index of -1 accepts whichever spline of that route type is there; 2, 5 asks for an exact
  // index and finds none.
  EXPECT_EQ(set.findTrackSpaceSpline(1, -1)->index, 1u);
  EXPECT_EQ(set.findTrackSpaceSpline(2, 5), nullptr);
  ASSERT_EQ(set.getPowerupSplineCount(), 3u);
  // Powerup splines count kinds differently from routes: 1 is a shortcut and 2 a pit lane here,
  // while route type 1 is the pit lane and 2 the shortcut.
  EXPECT_EQ(set.getPowerupSpline(0)->getKind(), 1);
  // The route number comes from shortcut_1, not from the secondary number 2 behind it.
  EXPECT_EQ(set.getPowerupSplineRoute(0), 1u);
  EXPECT_EQ(set.getPowerupSpline(1)->getKind(), 0);
  EXPECT_EQ(set.getPowerupSpline(1)->getSegmentCount(), 1u);  // a secondary main line stays open: two knots
  EXPECT_EQ(set.getPowerupSpline(2)->getKind(), 2);
  EXPECT_STREQ(set.getPowerupSpline(0)->getName(), "powerup_spline");
  // The second argument is the route type the name belongs to. The result is the number after
  // secondary, in either case of letters, or -1 when the name has no such part.
  EXPECT_EQ(TrackSpaceSplineSet::parseSecondary("shortcut_1_secondary_2", 2), 2);
  EXPECT_EQ(TrackSpaceSplineSet::parseSecondary("main_SECONDARY_3", 0), 3);
  EXPECT_EQ(TrackSpaceSplineSet::parseSecondary("shortcut_1", 2), -1);
  EXPECT_EQ(TrackSpaceSplineSet::parseSecondary("shortcut", 2), -1);
  KtMatrix4 frame;
  ASSERT_EQ(set.getTransformAt(set.getTrackSpaceSpline(0), 1.0f, frame), 1);
  // The end of the closed main spline is the copy of its first knot, which lies at x 0.
  EXPECT_EQ(frame.col[3].x, 0.0f);
  EXPECT_EQ(set.getTransformAt(nullptr, 0.5f, frame), 0);
  // The track's main AI line goes to the AI world system.
  system.unloadSplines();
  // The set itself outlives the unload and is only emptied, so the reference taken above is still
  // good.
  EXPECT_EQ(set.getTrackSpaceSplineCount(), 0u);
}

TEST_F(TrackSpaceFile, TheNameTableIgnoresCaseAndLivesFromLoadToUnload) {
  EXPECT_EQ(system.getNameIndex("Box"), -1);  // no table before a load
  ASSERT_EQ(loadDocument(system, 0, triangleDocument("")), 0);
  EXPECT_EQ(system.getNameIndex("Box"), 0);
  EXPECT_EQ(system.getNameIndex("pit"), 1);
  EXPECT_EQ(system.getNameIndex("BOX"), 0);
  // The table has two names, so index 2 is past its end; both that and a negative index give null.
  EXPECT_EQ(system.getName(2), nullptr);
  EXPECT_EQ(system.getName(-1), nullptr);
  system.unloadTrackSpace(0);
  EXPECT_EQ(system.getName(0), nullptr);
}

} // namespace

namespace {

// Returns an empty string when the file cannot be opened, so callers check for that before
// parsing. The mode is rb because the binary XML must arrive without newline translation.
std::string readSourceText(const char* path) {
  std::string text;
  if (FILE* in = std::fopen((std::string(KOVA_SOURCE_DIR) + "/" + path).c_str(), "rb")) {
    char buffer[4096];
    // The bytes are appended by count and not as a C string, so zero bytes in the binary file are
    // kept.
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), in)) > 0) text.append(buffer, n);
    std::fclose(in);
  }
  return text;
}

TEST_F(TrackSpaceFile, TheTestTrackReadsTheSameFromTextAndBinaryXml) {
  ASSERT_EQ(readSplines(readSourceText("tools/track/test_track_splines.xml")), 0);
  const std::string text = readSourceText("tools/track/test_track_trackspace.xml");
  const std::string binary = readSourceText("tools/track/test_track_trackspace.bxml");
  ASSERT_FALSE(text.empty());
  ASSERT_FALSE(binary.empty());
  ASSERT_EQ(loadDocument(system, 0, text), 0);
  // A second space, outside the system's own, lets both forms be held at once and compared.
  TrackSpace other(&pool, &system, 0);
  {
    KtMemoryReadStream stream(binary.data(), static_cast<uint32_t>(binary.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    ASSERT_EQ(other.load(reader), 0);
    // load only parses; finalise works out the distances and scales compared below, so both spaces
    // need it.
    ASSERT_EQ(other.finalise(), 0);
  }
  const TrackSpace& a = space();
  ASSERT_EQ(a.routes.count(), 3u);
  ASSERT_EQ(other.routes.count(), 3u);
  EXPECT_EQ(a.getVolumeCount(0, 0), 60u);
  EXPECT_EQ(a.findVolumeList(1, 1)->wrapsStart, 1);  // the pit lane crosses the start line
  EXPECT_EQ(a.objectLists[0]->entries.count(), 2u);
  for (uint32_t r = 0; r < 3; ++r) {
    const TrackSpaceVolumeList* x = a.routes[r];
    const TrackSpaceVolumeList* y = other.routes[r];
    EXPECT_EQ(x->type, y->type);
    EXPECT_EQ(x->index, y->index);
    // This has to stop the test on a mismatch, since the loop below indexes y's volumes by x's
    // count.
    ASSERT_EQ(x->volumes.count(), y->volumes.count());
    // Distances are compared exactly, without a tolerance, so both forms must give the very same
    // numbers.
    EXPECT_EQ(x->startOnMain, y->startOnMain);
    EXPECT_EQ(x->scale, y->scale);
    EXPECT_EQ(x->properties.count(), y->properties.count());
    for (uint32_t i = 0; i < x->volumes.count(); ++i) {
      EXPECT_EQ(x->volumes[i]->startDistance, y->volumes[i]->startDistance);
      EXPECT_EQ(x->volumes[i]->getPropertyCount(-1), y->volumes[i]->getPropertyCount(-1));
      EXPECT_EQ(x->volumes[i]->trackSpaceObjects.count(), y->volumes[i]->trackSpaceObjects.count());
    }
  }
  EXPECT_EQ(a.globalProperties.count(), other.globalProperties.count());
  system.unloadTrackSpace(0);
  system.unloadSplines();
}

} // namespace
