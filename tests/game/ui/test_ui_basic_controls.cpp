// The basic data-bound controls: the matrix control's override matrix, the segment display, the
// perk slot without its title, the picture's two sources, the node's screen position and the children a trimmed
// package leaves out.
#include "ui/controls/ui_basic_controls.h"
#include "ui_basic_parts.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// Finds a slot by its name, so the tests do not repeat the control's child order. Contents are
// compared, not pointers; an unknown name gives -1.
int32_t segmentSlotOf(const char* name) {
  for (int32_t i = 0; i < UiControlSegments::kChildren; ++i)
    if (std::string(UiControlSegments::kChildNames[i]) == name) return i;
  return -1;
}

// The groups shown (4, 6, 8, r for the ramp) and each segment of the first group shown: W white,
// R red, '.' hidden.
std::string describeSegments(CompositeWithChildren<UiControlSegments>& s, int32_t count) {
  // Four segments with two filled and the last one marked read "4:WR..": group 4 shown, one white,
  // one red, two hidden.
  std::string out;
  const char* groups[] = {"four_segments", "six_segments", "eight_segments", "ramp"};
  const char marks[] = {'4', '6', '8', 'r'};
  for (int i = 0; i < 4; ++i)
    if (s[segmentSlotOf(groups[i])].getShown() == 1) out += marks[i];
  out += ':';
  // Any count other than 4 or 6 lands on eight_01, but the loop below runs for 4, 6 and 8 alone. A
  // count of 5 therefore ends at the colon, as in "r:".
  const int32_t first = count == 4 ? segmentSlotOf("four_01") : count == 6 ? segmentSlotOf("six_01") : segmentSlotOf("eight_01");
  for (int32_t i = 0; i < count && (count == 4 || count == 6 || count == 8); ++i) {
    // Relies on the segments of a group lying in consecutive slots from the first one.
    PackageChild& segment = s[first + i];
    const char* name = segment.getOverrideName();
    // A segment without an override name counts as white; the null test has to come before the
    // string is built.
    out += segment.getShown() != 1 ? '.' : (name != nullptr && std::string(name) == "SessionsBars.Red" ? 'R' : 'W');
  }
  return out;
}
} // namespace

TEST(UiBasicControls, TheMatrixControlKeepsItsMatrixWhileTheOverrideMatrixComesAndGoes) {
  UiControlMatrix control(nullptr);
  EXPECT_EQ(control.getOverrideMatrix(), nullptr);
  ASSERT_NE(control.getMatrix(), nullptr) << "a named override always gets the transform";
  EXPECT_EQ(control.getMatrix()->col[3].x, 0.0f);
  // The two matrices are offset along different axes, so a control that mixed them up would fail
  // one of the checks.
  KtMatrix4 placed, second;
  placed.col[3].x = 5.0f;
  second.col[3].y = 7.0f;
  control.setMatrix(placed);
  control.setOverrideMatrix(second);
  ASSERT_NE(control.getOverrideMatrix(), nullptr);
  EXPECT_EQ(control.getOverrideMatrix()->col[3].y, 7.0f);
  // Drops the override alone; the matrix given through setMatrix must survive it.
  control.clearOverrideMatrix();
  EXPECT_EQ(control.getOverrideMatrix(), nullptr);
  EXPECT_EQ(control.getMatrix()->col[3].x, 5.0f) << "the last matrix set stays";
}

TEST(UiBasicControls, SegmentsShowTheirGroupOrTheRamp) {
  // The ramp covers the counts that have no group. Its frame is the unfilled share: 2 of 5 gives 1
  // - 2/5 = 0.6 and 5 of 5 gives 0. An overfilled 7 of 5 stays at 0 instead of going to -0.4, and
  // a count of 0 gives 0 without a division.
  const struct Case {
    uint32_t count, filled;
    bool background, markLast;
    const char* shown;
    float rampFrame;  // -1: the ramp is not posed
  } cases[] = {
      {4, 2, true, true, "4:WR..", -1.0f},
      {4, 2, true, false, "4:WW..", -1.0f},
      {6, 6, true, true, "6:WWWWWR", -1.0f},
      {8, 0, false, true, "8:........", -1.0f},
      {5, 2, true, false, "r:", 0.6f},
      {5, 5, true, false, "r:", 0.0f},
      {5, 7, true, false, "r:", 0.0f},
      {0, 0, true, false, "r:", 0.0f},
  };
  for (const Case& c : cases) {
    // A new composite for each case, so no segment keeps a look or a flag from the case before.
    CompositeWithChildren<UiControlSegments> s(UiControlSegments::kChildNames, UiControlSegments::kChildren);
    s.control.setSegments(c.count, c.filled, c.background, c.markLast);
    const std::string name = std::to_string(c.count) + "/" + std::to_string(c.filled);
    EXPECT_EQ(describeSegments(s, int32_t(c.count)), c.shown) << name;
    EXPECT_EQ(s[0].getShown(), c.background ? 1 : 0) << name << ": the background";
    // A child that was never posed reports -1, which is how the cases with a group prove that the
    // ramp was left alone.
    EXPECT_FLOAT_EQ(s[segmentSlotOf("ramp_anim")].frame, c.rampFrame) << name;
    EXPECT_EQ(s.control.getSegmentCount(), c.count);
    // The filled count is kept as given: after 5 and 7 it answers 7, although the ramp is limited.
    EXPECT_EQ(s.control.getFilledCount(), c.filled);
    EXPECT_EQ(s.control.getShown(), 1) << name;
  }
}

TEST(UiBasicControls, ATrimmedPackageLeavesTheSegmentsHiddenAndSaysSoOnce) {
  KtCaptureLog log;
  // The last argument names the child that the package lacks.
  CompositeWithChildren<UiControlSegments> s(UiControlSegments::kChildNames, UiControlSegments::kChildren, "eight_05");
  s.control.setSegments(8, 8, true, false);
  s.control.setSegments(8, 3, true, false);
  EXPECT_EQ(s.control.getShown(), 0);
  // eight_01 comes before the gap, so its staying hidden shows that the children are checked
  // before the first one is touched.
  EXPECT_EQ(s[segmentSlotOf("eight_01")].getShown(), 0) << "nothing half drawn";
  size_t lines = 0;
  // Counts lines that name the class, so two calls with the same gap must yield one line between
  // them.
  for (const KtLogLine& line : log.lines()) lines += line.text.find("UiControlSegments") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 1u);
  EXPECT_TRUE(log.contains("eight_05"));
}

TEST(UiBasicControls, APerkSlotWithoutItsTitleStaysHidden) {
  static const char* const kNames[] = {"background", "icon", "lock", "title"};
  KtCaptureLog log;
  CompositeWithChildren<UiControlPerk> p(kNames, 4, "title");
  p.control.setPerk(nullptr, true);
  // The second call passes the other flag value, and neither may show the slot or log again.
  p.control.setPerk(nullptr, false);
  EXPECT_EQ(p.control.getShown(), 0);
  EXPECT_EQ(p[0].getShown(), 0) << "the background is left alone";
  size_t lines = 0;
  for (const KtLogLine& line : log.lines()) lines += line.text.find("UiControlPerk") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 1u);
}

TEST(UiBasicControls, APictureComesFromTheLastSourceGiven) {
  UiControlTexture control(nullptr);
  EXPECT_FALSE(control.hasTexture());
  control.setTextureParams("Silhouette.Track", "ui//track//", "track_default.tga");
  // An address replaces the folder and file given just before, and the placeholder name goes with
  // it.
  control.setTexture("Silhouette.Player", "http://example.invalid/p.png", 64, 64);
  EXPECT_TRUE(control.hasTexture());
  EXPECT_STREQ(control.getPlaceholderName(), "Silhouette.Player");
  // With the address gone there is no falling back to the earlier folder and file, so the control
  // has no picture at all.
  control.setTexture("Silhouette.Player", nullptr, 0, 0);
  EXPECT_FALSE(control.hasTexture()) << "the folder and file went with the address";
  control.setTextureParams("Silhouette.Track", "ui//track//", "track_default.tga");
  EXPECT_TRUE(control.hasTexture());
  // hasTexture() says that a source is set, not that a picture can be had; with no loader the
  // request answers null.
  EXPECT_EQ(control.requestTexture(), nullptr) << "no loader, no picture";
}

TEST(UiBasicControls, ValueControlsAnswerWhatTheyWereGiven) {
  UiControlAnimPointer pointer(nullptr);
  EXPECT_EQ(pointer.getAnimationFrame(), -1.0f) << "no source: no pose";
  float frame = 0.25f;
  // The control keeps the address, not the value, so the variable has to outlive it and the 0.5
  // written next is seen without another call.
  pointer.setAnimationFrameSource(&frame);
  frame = 0.5f;
  EXPECT_EQ(pointer.getAnimationFrame(), 0.5f) << "read at each update";
  UiControlTextureAnim tinted(nullptr);
  EXPECT_EQ(tinted.getColour()->a, 255) << "opaque white at first";
  UiControlMatrixPointer follower(nullptr);
  KtMatrix4 second;
  follower.setOverrideMatrixSource(&second);
  // Unlike UiControlMatrix, this control ignores the clear, because its matrix belongs to whoever
  // set the source.
  follower.clearOverrideMatrix();
  EXPECT_EQ(follower.getOverrideMatrix(), &second) << "only a null source drops it";
  UiControlString text(nullptr);
  EXPECT_TRUE(text.isTextLocalised());
}

TEST(UiBasicControls, ANodeWithoutAnElementKeepsItsPositionAndAnIdentityMatrix) {
  UiControlNode node(nullptr);
  // Without an element there is nothing to compute a position from, yet the call returns a usable
  // pointer.
  EXPECT_EQ(node.getNodeScreenPosition(0, true)->x, 0.0f) << "no element: the stored position stays";
  EXPECT_EQ(node.getNodeWorldMatrix(1)->col[0].x, 1.0f) << "no element: identity";
}
