// The track cursor on the test track: placement, loops on the main line, hand-overs from a
// shortcut's line, and the lookups that fail.
#include "ai/spline.h"
#include "track/track_cursor.h"
#include "track/track_space.h"
#include "track_space_documents.h"
#include "track_space_fixture.h"

#include <cstdio>
#include <string>

using namespace track_test;

namespace {

// Reads a file under KOVA_SOURCE_DIR as raw bytes. A file that can't be opened gives an empty
// string rather than a failure here, so a wrong path shows up later, when SetUp checks the load.
std::string readSource(const char* path) {
  std::string text;
  if (FILE* in = std::fopen((std::string(KOVA_SOURCE_DIR) + "/" + path).c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), in)) > 0) text.append(buffer, n);
    std::fclose(in);
  }
  return text;
}

// Loads the test track's splines first and then the volumes whose routes point at them; TearDown
// unloads in the opposite order, volumes before splines. A fatal failure in SetUp keeps the test
// body from running, which is why the tests use main, shortcut and their lines without checking
// them again.
class TrackCursorTest : public TrackSpaceFixture {
protected:
  void SetUp() override {
    TrackSpaceFixture::SetUp();
    const std::string splines = readSource("tools/track/test_track_splines.xml");
    // The stream is built on the string's own buffer, so the string has to stay alive and
    // unchanged until loadSplines has returned.
    KtMemoryReadStream stream(splines.data(), static_cast<uint32_t>(splines.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
    ASSERT_EQ(system.loadSplines(reader), 0);
    ASSERT_EQ(loadDocument(system, 0, readSource("tools/track/test_track_trackspace.xml")), 0);
    main = space().findVolumeList(TrackSpaceVolumeList::kMain, 0);
    shortcut = space().findVolumeList(TrackSpaceVolumeList::kShortcut, 1);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(shortcut, nullptr);
    ASSERT_NE(main->powerupLine, nullptr);
    ASSERT_NE(shortcut->powerupLine, nullptr);
  }
  void TearDown() override {
    system.unloadTrackSpace(0);
    system.unloadSplines();
    TrackSpaceFixture::TearDown();
  }
  // The middle of a route's volume, on the ground.
  KtVector4 middleOf(const TrackSpaceVolume* v) const {
    KtMatrix4 half;
    // Blends the volume's start and end transforms at 0.5 and keeps the translation column. A
    // volume from z = 10 to z = 20 gives a point at z = 15.
    Utils::interpolateTransform(half, v->getStartTransform(), v->getEndTransform(), 0.5f);
    return {half.col[3].x, half.col[3].y, half.col[3].z, 0.0f};
  }
  TrackSpaceVolumeList* main = nullptr;
  TrackSpaceVolumeList* shortcut = nullptr;
};

TEST_F(TrackCursorTest, StartsOnTheVolumeAndItsSpline) {
  TrackCursor cursor;
  const KtVector4 at = middleOf(main->volumes[10]);
  ASSERT_TRUE(cursor.start(at, false, 0));
  EXPECT_EQ(cursor.volume, main->volumes[10]);
  EXPECT_EQ(cursor.spline, main->powerupLine);
  EXPECT_GT(cursor.distance, 0.0f);
  EXPECT_LT(cursor.distance, main->powerupLine->getLength());
  cursor.clear();
  EXPECT_EQ(cursor.spline, nullptr);
  EXPECT_FALSE(cursor.start({5000, 0, 5000, 0}, false, 1)) << "no volume there";
}

TEST_F(TrackCursorTest, LoopsOnTheMainLine) {
  TrackCursor cursor;
  ASSERT_TRUE(cursor.start(middleOf(main->volumes[50]), false, 0));
  const float length = main->powerupLine->getLength();
  const float before = cursor.distance;
  KtVector4 position, direction;
  ASSERT_TRUE(cursor.advance(length * 0.5f, position, direction));
  // The expected value holds because volume 50 starts the cursor beyond the halfway point. On a
  // line of length 100 with the cursor at 70, a step of 50 reaches 120 and wraps to 20.
  EXPECT_NEAR(cursor.distance, before + length * 0.5f - length, 1e-2f) << "past the end it comes round";
  EXPECT_NEAR(Utils::length(direction), 1.0f, 1e-5f);
  EXPECT_EQ(cursor.volume->list, main);
  // A whole lap lands where it was.
  const KtVector4 was = position;
  ASSERT_TRUE(cursor.advance(length, position, direction));
  EXPECT_NEAR(Utils::length(Utils::sub(position, was)), 0.0f, 0.05f);
}

TEST_F(TrackCursorTest, AShortcutsLineHandsOverToTheMainLineAtItsEnd) {
  TrackCursor cursor;
  ASSERT_TRUE(cursor.start(middleOf(shortcut->volumes[3]), true, 0));
  ASSERT_EQ(cursor.spline, shortcut->powerupLine);
  // The step is what remains of the shortcut plus 5, so it must cross the end. With length 40 and
  // the cursor at 30, left is 10 and the step is 15.
  const float left = shortcut->powerupLine->getLength() - cursor.distance;
  KtVector4 position, direction;
  ASSERT_TRUE(cursor.advance(left + 5.0f, position, direction));
  EXPECT_EQ(cursor.spline, main->powerupLine) << "the volume at the shortcut's end is on the main route";
  EXPECT_EQ(cursor.volume->list, main);
}

// Fixed: a spline without length looped in advance forever.
TEST_F(TrackCursorTest, FailedLookupsAndEmptySplinesAnswerFalse) {
  TrackCursor cursor;
  KtVector4 position, direction;
  EXPECT_FALSE(cursor.advance(1.0f, position, direction)) << "never started";
  ASSERT_TRUE(cursor.start(middleOf(main->volumes[10]), false, 0));
  Spline empty(&pool);
  // Swaps the line under a cursor that started properly, so the false answer comes from the spline
  // and not from a missing start.
  cursor.spline = &empty;
  EXPECT_FALSE(cursor.advance(1.0f, position, direction));
  // A volume whose route has no line.
  Spline* line = main->powerupLine;
  main->powerupLine = nullptr;
  // An EXPECT and not an ASSERT: a failure must still reach the next line, which gives the shared
  // route its spline back before TearDown unloads the track.
  EXPECT_FALSE(cursor.start(middleOf(main->volumes[10]), false, 0));
  main->powerupLine = line;
}

} // namespace
