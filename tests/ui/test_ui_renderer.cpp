// The UI renderer's frames: mesh and text records within their limits, glyph quads, clip
// regions, shader parameters, font entries taking effect at publication, and the UI camera.
#include "ui/kt_ui_renderer.h"

#include "base/core/memory/kt_memory_system.h"
#include "kt_ui_font_builder.h"  // from tools/
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
using E = KtUIRenderFontEntry;

// Copies the bytes out instead of casting the pointer, so the offset need not be aligned for a
// vector.
KtVector4 vecAt(const uint8_t* block, int32_t offset) {
  KtVector4 v;
  std::memcpy(&v, block + offset, sizeof(v));
  return v;
}

// A renderer with one font, f, and one resolved mesh. The font is announced in SetUp, but its
// entry is made only by publishFrame, so the tests that draw text publish once before they draw.
// Draws go into the frame being recorded; publishFrame turns that into the published frame, which
// the tests then read, and starts an empty one.
class UIRenderer : public ::testing::Test {
protected:
  void SetUp() override {
    KtUIFontBuilder b;
    // Width 10, height 20 and a margin of 1 on each side give A a quad of 12 by 22, the size
    // expected in kQuadOfA.
    b.glyphs = {{'A', 0, 10, 0.1f, 0.2f, 0.3f, 0.4f, 10, 20, 1, 0.5f, 0.75f}, {'?', 0, 8}};
    bytes = b.metadata();
    ASSERT_EQ(font.loadGlyphs(bytes.data(), uint32_t(bytes.size())), 0);
    renderer.fontCreated("f");
    renderer.setGlyphData("f", &font.getTables());
    int32_t offsets[15];
    // Parameter i lies at 64 + 16 * i, so the last of the fifteen starts at 288 and ends at 304,
    // the block size passed below.
    for (int32_t i = 0; i < 15; ++i) offsets[i] = 64 + 16 * i;  // after the model matrix
    // The model matrix is larger than the 16 bytes of a slot, so it goes into the 64 bytes kept
    // free at the front.
    offsets[E::kInstanceModel] = 0;
    // An offset of -1 marks a parameter the material does not have.
    offsets[E::kInstanceModelRotation] = -1;
    renderer.setParameterLayout("f", 64 + 16 * 15, offsets);
    geometry.renderData = &renderData;
    geometry.parameterBlockSize = 160;
    // The matrix fills bytes 0 to 63 and the tint follows at 64. The rest of the 160 bytes leaves
    // room for the colour modifier that one test puts at 80.
    geometry.modelOffset = 0;
    geometry.tintOffset = 64;
  }
  // A batch of n glyphs of 'A' in font "f".
  KtUITextBatch batch(uint32_t n) {
    // The batch points into this member, so the next call to batch overwrites the glyphs of the
    // one before. A test draws a batch before it asks for another.
    slots.assign(n, KtUIGlyphSlot{{1, 2, 0, 1}, 'A'});
    KtUITextBatch t;
    t.font = "f";
    t.slots = slots.data();
    t.slotCount = n;
    return t;
  }
  void drawText(uint32_t n) {
    KtUITextBatch t = batch(n);
    renderer.drawTextBatch(t, 1, 1, 0.0f);
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtUIRenderer renderer{&pool};
  KtUIFont font{&KtMemorySystem::getDefault(), nullptr, "f"};
  std::vector<uint8_t> bytes;
  std::vector<KtUIGlyphSlot> slots;
  // The 5 comes back as sortPosition.w in the test of mesh parameters.
  KtUIGeometryRenderData renderData{{0, 0, 0, 5}};
  KtUIGeometryItem geometry;
};

TEST_F(UIRenderer, MeshDrawsStopAt1024AndNeedRenderData) {
  // Has no render data, so its draw is dropped without taking one of the records.
  KtUIGeometryItem unresolved;
  renderer.drawMesh(unresolved, KtMatrix4{}, {}, 1, 1);
  EXPECT_EQ(renderer.getMeshRecordCount(), 0u);
  // One draw more than the limit; the last is dropped and the earlier ones stay.
  for (int i = 0; i < 1025; ++i) renderer.drawMesh(geometry, KtMatrix4{}, {}, 1, 1);
  EXPECT_EQ(renderer.getMeshRecordCount(), 1024u);  // mesh draws are recorded before any publication
  ASSERT_EQ(renderer.publishFrame(), 0);
  EXPECT_EQ(renderer.getPublishedFrame().meshRecordCount, 1024u);
  // Publishing leaves the recording frame empty, while the records remain readable in the
  // published one.
  EXPECT_EQ(renderer.getMeshRecordCount(), 0u);
}

TEST_F(UIRenderer, TextDrawsNothingBeforeTheFirstPublicationNorWithoutAReadyFont) {
  drawText(3);
  // With nothing published yet the font has no entry, so the draw leaves neither record nor quads.
  EXPECT_EQ(renderer.getTextRecordCount() + renderer.getQuadCount(), 0u);
  EXPECT_EQ(renderer.findFontEntry("f"), nullptr);  // made at the publication
  ASSERT_EQ(renderer.publishFrame(), 0);
  ASSERT_NE(renderer.findFontEntry("f"), nullptr);
  drawText(3);
  EXPECT_EQ(renderer.getTextRecordCount(), 1u);
  EXPECT_EQ(renderer.getQuadCount(), 3u);
  KtUITextBatch other = batch(2);
  other.font = "missing";
  renderer.drawTextBatch(other, 1, 1, 0.0f);
  renderer.fontCreated("unready");  // no parameter layout
  ASSERT_EQ(renderer.publishFrame(), 0);
  other.font = "unready";
  renderer.drawTextBatch(other, 1, 1, 0.0f);
  EXPECT_EQ(renderer.getTextRecordCount() + renderer.getQuadCount(), 0u);
  // The missing font was drawn into the same frame as f. Had its two quads been taken, this would
  // be 5 and not 3.
  EXPECT_EQ(renderer.getPublishedFrame().quadCount, 3u);
}

TEST_F(UIRenderer, GlyphQuadsAndTextRangesStopAtTheirLimits) {
  // Makes the font's entry; without it the draws below would be ignored and no limit reached.
  ASSERT_EQ(renderer.publishFrame(), 0);
  drawText(2000);
  drawText(100);  // 47 fit
  // 2000 and 47 fill the buffer. A batch that fits only in part is cut short and still gets its
  // record.
  EXPECT_EQ(renderer.getQuadCount(), 2047u);
  EXPECT_EQ(renderer.getTextRecordCount(), 2u);
  drawText(5);  // past the limit: no quad, no record
  EXPECT_EQ(renderer.getQuadCount(), 2047u);
  EXPECT_EQ(renderer.getTextRecordCount(), 2u);

  ASSERT_EQ(renderer.publishFrame(), 0);
  // One glyph at a time, so the ranges run out long before the quads do.
  for (int i = 0; i < 96; ++i) drawText(1);
  EXPECT_EQ(renderer.getTextRangeCount(), 96u);
  drawText(1);  // its quad stays in the buffer, undrawn
  // Quads are written before a range is claimed, so the 97th draw adds a quad although it gets no
  // record.
  EXPECT_EQ(renderer.getQuadCount(), 97u);
  EXPECT_EQ(renderer.getTextRecordCount(), 96u);
  // Resets quads, records and ranges together without publishing them.
  renderer.discardFrame();
  EXPECT_EQ(renderer.getQuadCount() + renderer.getTextRecordCount() + renderer.getTextRangeCount(), 0u);
}

// The six vertices of 'A' at the slot origin (1, 2): x, y, then texture u, v, w. Corner 0
// (-P, 0, -(H+P)) stood up: x -1, y -21.
constexpr float kQuadOfA[6][5] = {{0, -19, 0.1f, 0.6f, 0.5f},  {0, 3, 0.1f, 0.8f, 0.75f},  {12, -19, 0.3f, 0.6f, 0.5f},
                                  {12, 3, 0.3f, 0.8f, 0.75f}, {12, -19, 0.3f, 0.6f, 0.5f}, {0, 3, 0.1f, 0.8f, 0.75f}};

TEST_F(UIRenderer, AGlyphQuadStandsInXYWithItsTextureCorners) {
  ASSERT_EQ(renderer.publishFrame(), 0);
  // A named batch, because drawing writes the bounding sphere back into it and the sphere is
  // checked at the end.
  KtUITextBatch t = batch(1);
  renderer.drawTextBatch(t, 1, 1, 0.0f);
  ASSERT_EQ(renderer.publishFrame(), 0);
  const KtUIGlyphVertex* v = renderer.getPublishedFrame().vertices;
  const auto& expected = kQuadOfA;
  for (int k = 0; k < 6; ++k) {
    EXPECT_FLOAT_EQ(v[k].position[0], expected[k][0]) << k;
    EXPECT_FLOAT_EQ(v[k].position[1], expected[k][1]) << k;
    EXPECT_NEAR(v[k].position[2], 0.0f, 1e-6f) << k;
    // The vertical texture coordinate is turned over: the glyph's 0.2 and 0.4 become 1 - 0.2 = 0.8
    // and 1 - 0.4 = 0.6, with 0.8 at y 3 and 0.6 at y -19.
    EXPECT_FLOAT_EQ(v[k].texture[0], expected[k][2]) << k;
    EXPECT_FLOAT_EQ(v[k].texture[1], expected[k][3]) << k;
    EXPECT_FLOAT_EQ(v[k].texture[2], expected[k][4]) << k;
    EXPECT_EQ(v[k].normal[2], -1.0f);
  }
  // The sphere's centre is the middle of the quad: x from 0 to 12 gives 6, y from -19 to 3 gives
  // -8.
  EXPECT_FLOAT_EQ(t.sphere.x, 6.0f);
  EXPECT_FLOAT_EQ(t.sphere.y, -8.0f);
}

// Quads start 16-byte aligned or 8 bytes past it, and a slot may bring its glyph record: every
// quad comes out the same, and a record from outside the font's table is not taken.
TEST_F(UIRenderer, EveryQuadIsWrittenAlikeWhereverItStartsAndWhateverRecordItsSlotBrings) {
  const KtUIGlyphRecord* own = font.getTables().lookup('A');
  ASSERT_NE(own, nullptr);
  // A copy lies outside the font's table. The changed width and u0 would show in the quad if the
  // renderer used it.
  KtUIGlyphRecord foreign = *own;
  foreign.width = 100.0f;
  foreign.u0 = 0.9f;
  // A vertex has 44 bytes and a quad six of them, 264, which is 16 * 16 + 8, so the starting
  // alignment alternates from quad to quad. The foreign record comes third.
  const KtUIGlyphRecord* brought[] = {nullptr, own, &foreign, own, nullptr};
  ASSERT_EQ(renderer.publishFrame(), 0);
  KtUITextBatch t = batch(5);
  // Set after batch(), which fills the slots anew; the batch points at these same slots, so it
  // sees the records.
  for (uint32_t i = 0; i < 5; ++i) slots[i].glyph = brought[i];
  renderer.drawTextBatch(t, 1, 1, 0.0f);
  ASSERT_EQ(renderer.publishFrame(), 0);
  ASSERT_EQ(renderer.getPublishedFrame().quadCount, 5u);
  const KtUIGlyphVertex* v = renderer.getPublishedFrame().vertices;
  for (int q = 0; q < 5; ++q) {
    for (int k = 0; k < 6; ++k) {
      const KtUIGlyphVertex& at = v[q * 6 + k];
      const KtUIGlyphVertex want{{kQuadOfA[k][0], kQuadOfA[k][1], 0}, {0, 0, -1}, 0,
                                 {kQuadOfA[k][2], kQuadOfA[k][3], kQuadOfA[k][4], 0}};
      // Compares bit by bit the normal and the four bytes behind it, so even a -0 in place of 0
      // would fail.
      EXPECT_EQ(std::memcmp(&at.normal, &want.normal, sizeof(want.normal) + 4), 0) << q << " " << k;
      for (int a = 0; a < 2; ++a) EXPECT_FLOAT_EQ(at.position[a], want.position[a]) << q << " " << k;
      for (int a = 0; a < 4; ++a) EXPECT_FLOAT_EQ(at.texture[a], want.texture[a]) << q << " " << k;
    }
  }
}

TEST_F(UIRenderer, ClipRegionsStackSixteenDeepPerDisplay) {
  // A full rectangle clips nothing: it takes a place on the stack but no region.
  renderer.pushClipRegion(0, 0, 1, 0, 1);
  EXPECT_EQ(renderer.getRegionCount(0), 0u);
  renderer.drawMesh(geometry, KtMatrix4{}, {}, 1, 3);
  // Each region has a last value of its own, 0.6, 0.61 and so on, so that the ones kept can be
  // told from the ones dropped.
  for (int i = 0; i < 17; ++i) renderer.pushClipRegion(0, 0.1f, 0.5f, 0.2f, 0.6f + 0.01f * i);
  EXPECT_EQ(renderer.getRegionCount(0), 15u);  // the stack's first entry is the full rectangle
  renderer.drawMesh(geometry, KtMatrix4{}, {}, 1, 3);
  // Each display has a stack and a numbering of its own, so this is region 0 there, whatever
  // display 0 holds.
  renderer.pushClipRegion(1, 0.1f, 0.5f, 0.2f, 0.6f);
  renderer.drawMesh(geometry, KtMatrix4{}, {}, 1, 3);
  // The answer is the position of the entry now on top: sixteen entries less one leave the top at
  // 14. The next draw records region 13 all the same, because the full rectangle at the bottom has
  // a position but no region.
  EXPECT_EQ(renderer.popClipRegion(0), 14);
  renderer.drawMesh(geometry, KtMatrix4{}, {}, 1, 3);
  // Brings the stack down from fifteen entries to the full rectangle alone.
  for (int i = 0; i < 14; ++i) (void)renderer.popClipRegion(0);
  EXPECT_EQ(renderer.popClipRegion(0), 255);  // the last pop empties the stack
  EXPECT_EQ(renderer.popClipRegion(0), 255);  // an empty stack answers 255
  ASSERT_EQ(renderer.publishFrame(), 0);
  const KtUIDrawRecord* r = renderer.getPublishedFrame().meshRecords;
  // One row per draw and one column per display, each value the region in force when the draw was
  // made; 255 stands for none.
  const uint8_t expected[4][2] = {{255, 255}, {14, 255}, {14, 0}, {13, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i].clip[0], expected[i][0]) << i;
    EXPECT_EQ(r[i].clip[1], expected[i][1]) << i;
  }
  // Region 14 is the fifteenth push of the loop, so a full stack ignores new regions and does not
  // overwrite the top one.
  EXPECT_FLOAT_EQ(renderer.getPublishedFrame().clipRegions[0][14][3], 0.6f + 0.01f * 14);

  // The earlier region of display 1 was not popped, yet sixteen fit here, so publishing empties
  // the stacks. With no full rectangle at the bottom, each place holds a region.
  for (int i = 0; i < 17; ++i) renderer.pushClipRegion(1, 0.1f, 0.5f, 0.2f, 0.3f);
  EXPECT_EQ(renderer.getRegionCount(1), 16u);  // the 17th is ignored
  EXPECT_EQ(renderer.popClipRegion(1), 14);
}

TEST_F(UIRenderer, TheCameraIsSetUpOnceAfterEachPublication) {
  KtUIOrthoCamera camera;
  // A setup is waiting from the start, before any publication. Taking it uses it up, so the second
  // call answers false.
  ASSERT_TRUE(renderer.takeCameraSetup(camera));
  EXPECT_FALSE(renderer.takeCameraSetup(camera));
  ASSERT_EQ(renderer.publishFrame(), 0);
  ASSERT_TRUE(renderer.takeCameraSetup(camera));
  const float values[6] = {camera.left, camera.right, camera.top, camera.bottom, camera.nearPlane, camera.farPlane};
  // A view of 1280 by 720 units centred on the origin, y pointing up.
  const float expected[6] = {-640, 640, 360, -360, 0, 1000};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(values[i], expected[i]);
}

TEST_F(UIRenderer, MeshParametersFollowTheGeometrysOffsets) {
  // Without a modifier offset the tint holds the whole colour. With one, the modifier is written
  // at its own offset and the tint keeps only its alpha, 0.75, with the rest at 1.
  const struct {
    int16_t modifierOffset;
    KtVector4 tint;
  } cases[] = {{-1, {0.5f, 0.25f, 0.125f, 0.75f}}, {80, {1, 1, 1, 0.75f}}};
  for (const auto& c : cases) {
    geometry.baseColourModifierOffset = c.modifierOffset;
    KtMatrix4 at;
    at.col[3] = {10, 20, 30, 1};
    renderer.drawMesh(geometry, at, KtUIMeshColours{{0.5f, 0.25f, 0.125f, 0.75f}, {2, 3, 4, 5}, 0}, 1, 1);
    ASSERT_EQ(renderer.publishFrame(), 0);
    const KtUIDrawRecord& r = renderer.getPublishedFrame().meshRecords[0];
    ASSERT_NE(r.parameters, nullptr);
    // Column 3 of a matrix of four 16-byte columns starts at byte 48.
    EXPECT_EQ(vecAt(r.parameters, 48).x, 10.0f);  // the model matrix's translation
    const KtVector4 tint = vecAt(r.parameters, 64);
    EXPECT_EQ(std::memcmp(&tint, &c.tint, sizeof(tint)), 0) << c.modifierOffset;
    if (c.modifierOffset >= 0) {
      EXPECT_EQ(vecAt(r.parameters, c.modifierOffset).y, 3.0f);
    }
    // The sort position is that of the placed mesh: the render data's z of 0 is moved by 30, while
    // its fourth value, 5, passes through.
    EXPECT_EQ(r.sortPosition.z, 30.0f);
    EXPECT_EQ(r.sortPosition.w, 5.0f);
  }
}

TEST_F(UIRenderer, TextParametersAndTheEdgeFade) {
  ASSERT_EQ(renderer.publishFrame(), 0);
  // The fade ends at 4 + 6 = 10. A range of 0.5 starts it at 4 + 6 * 0.5 = 7 with a slope of 1 /
  // (10 - 7). A range of 255 acts like 1: start and end are both 10, so the slope is infinite.
  const struct {
    float range;
    KtVector4 fade;
  } cases[] = {{255.0f, {4, 10, INFINITY, 1}}, {0.5f, {4, 7, 1.0f / 3.0f, 0}}};
  for (const auto& c : cases) {
    KtUITextBatch t = batch(1);
    t.colours[KtUITextBatch::kOuter] = {0, 1, 0, 1};
    t.boldness = 0.25f;
    t.fadeX = 4;
    t.fadeWidth = 6;
    t.fadeRange = c.range;
    renderer.drawTextBatch(t, 1, 1, 2.0f);
    ASSERT_EQ(renderer.publishFrame(), 0);
    const KtUIDrawRecord& r = renderer.getPublishedFrame().textRecords[0];
    ASSERT_NE(r.parameters, nullptr);
    EXPECT_EQ(r.sortBias, 2.0f);
    const KtVector4 fade = vecAt(r.parameters, 64 + 16 * E::kStringFadeInfoX);
    EXPECT_EQ(fade.x, c.fade.x);
    EXPECT_EQ(fade.y, c.fade.y);
    EXPECT_FLOAT_EQ(fade.z, c.fade.z);
    EXPECT_EQ(fade.w, c.fade.w);
    // The batch's outer colour arrives as the font's outline colour; green was chosen so that y
    // alone tells.
    EXPECT_EQ(vecAt(r.parameters, 64 + 16 * E::kFontOutlineColour).y, 1.0f);
    EXPECT_EQ(vecAt(r.parameters, 64 + 16 * E::kBoldness).x, 0.25f);
    EXPECT_EQ(vecAt(r.parameters, 0).x, 1.0f);  // the identity model
  }
}

TEST_F(UIRenderer, TierZeroDrawsTextReducedAndMeshesOnlyWithAReducedPass) {
  // On tier 0 text is drawn reduced whether or not there is a reduced pass, while a mesh needs
  // one. From tier 1 on, neither flag changes the answer.
  const struct {
    uint32_t tier;
    bool text, reducedPass;
    KtUIRenderer::Technique technique;
  } cases[] = {{0, true, false, KtUIRenderer::kReduced},  {0, false, true, KtUIRenderer::kReduced},
               {0, false, false, KtUIRenderer::kDefault}, {1, true, true, KtUIRenderer::kDefault},
               {2, false, true, KtUIRenderer::kDefault}};
  for (const auto& c : cases)
    EXPECT_EQ(KtUIRenderer::chooseTechnique(c.tier, c.text, c.reducedPass), c.technique)
        << c.tier << c.text << c.reducedPass;
}

// A material without "g_instanceModel" gets no model matrix at all: in particular not at
// byte -1 of the block.
TEST_F(UIRenderer, ABlockWithoutTheModelParameterIsLeftWithoutIt) {
  geometry.modelOffset = -1;
  geometry.tintOffset = -1;
  // Too small for a matrix, so the block can only be right if the missing offsets are respected.
  geometry.parameterBlockSize = 16;
  KtMatrix4 at;
  // Not zero, so a matrix written by mistake would leave traces.
  at.col[3] = {10, 20, 30, 1};
  renderer.drawMesh(geometry, at, {}, 1, 1);
  ASSERT_EQ(renderer.publishFrame(), 0);
  const KtUIDrawRecord& r = renderer.getPublishedFrame().meshRecords[0];
  ASSERT_NE(r.parameters, nullptr);
  // A matrix written from byte -1 would reach across these 16 bytes. Zeros throughout also show
  // that a block is cleared before use.
  EXPECT_EQ(std::vector<uint8_t>(r.parameters, r.parameters + 16), std::vector<uint8_t>(16, 0));
}

TEST_F(UIRenderer, AFullArenaKeepsTheRecordWithoutABlock) {
  // Sixteen blocks of 65520 bytes take 1048320 bytes together, and the seventeenth finds no room.
  geometry.parameterBlockSize = 0xFFF0;
  for (int i = 0; i < 17; ++i) renderer.drawMesh(geometry, KtMatrix4{}, {}, 1, 1);
  ASSERT_EQ(renderer.publishFrame(), 0);
  const KtUIDrawRecord* r = renderer.getPublishedFrame().meshRecords;
  EXPECT_NE(r[15].parameters, nullptr);
  // The record is kept and the draw still counted, so whoever reads the frame has to expect a null
  // block, even though parameterSize gives the size asked for.
  EXPECT_EQ(r[16].parameters, nullptr);
  EXPECT_EQ(r[16].parameterSize, 0xFFF0u);
}

TEST_F(UIRenderer, FontEntriesFollowTheirFontsAtPublicationAndLoseGlyphsAtOnce) {
  ASSERT_EQ(renderer.publishFrame(), 0);
  renderer.fontCreated("f");  // a second entry of a name is not made
  renderer.setGlyphData("f", nullptr);  // at once: the font frees its tables next
  // No publication lies between, unlike the making and removing of entries, which wait for one.
  EXPECT_EQ(renderer.findFontEntry("f")->glyphs, nullptr);
  drawText(1);
  // The entry still exists, but without glyph tables it draws nothing.
  EXPECT_EQ(renderer.getQuadCount(), 0u);
  renderer.fontDestroyed("f");
  // A destroyed font keeps its entry until the next publication.
  EXPECT_NE(renderer.findFontEntry("f"), nullptr);
  ASSERT_EQ(renderer.publishFrame(), 0);
  EXPECT_EQ(renderer.findFontEntry("f"), nullptr);
}

// A material source whose mesh groups are made one by one, as the renderer makes them after
// the font's blocks have loaded.
struct LateGroups final : KtIUIFontMaterialSource {
  bool layoutOf(uint64_t resourceId, uint32_t& blockSize, int32_t (&offsets)[15]) override {
    // Counts refused questions as well, since the test is about how often the renderer asks.
    ++asked;
    if (std::find(made.begin(), made.end(), resourceId) == made.end()) return false;
    // The size depends on the id, so a font entry's block size tells which material gave the
    // layout: 32 for id 2, 48 for id 3.
    blockSize = 16u * uint32_t(resourceId);
    // All parameters are absent but the tint, which is enough to make the entry ready.
    for (int32_t& o : offsets) o = -1;
    offsets[E::kFontTintColor] = 0;
    return true;
  }
  std::vector<uint64_t> made;
  uint32_t asked = 0;
};

// A font's material whose group is not made yet is asked again at each publication until it is,
// then no more; one still waiting gives way to a later material with a layout; a font gone drops
// its wait.
TEST_F(UIRenderer, AMaterialLayoutIsAskedAgainUntilItsMeshGroupExists) {
  LateGroups groups;
  renderer.setFontMaterialSource(&groups);
  renderer.fontCreated("late");
  renderer.addMaterial("late", KtUIFontBatch{{}, 2});
  ASSERT_EQ(renderer.publishFrame(), 0);
  ASSERT_NE(renderer.findFontEntry("late"), nullptr);
  EXPECT_FALSE(renderer.findFontEntry("late")->isReady());
  ASSERT_EQ(renderer.publishFrame(), 0);
  // One question for each of the two publications, both answered with false.
  EXPECT_EQ(groups.asked, 2u);
  groups.made = {2};
  ASSERT_EQ(renderer.publishFrame(), 0);
  EXPECT_TRUE(renderer.findFontEntry("late")->isReady());
  EXPECT_EQ(renderer.findFontEntry("late")->parameterBlockSize, 32u);
  ASSERT_EQ(renderer.publishFrame(), 0);
  EXPECT_EQ(groups.asked, 3u) << "not asked once it has its layout";

  renderer.fontCreated("two");
  renderer.addMaterial("two", KtUIFontBatch{{}, 4});
  renderer.addMaterial("two", KtUIFontBatch{{}, 3});
  // Only the material added second has its group, so both are asked in this publication, which
  // brings the count from 3 to 5.
  groups.made = {3};
  ASSERT_EQ(renderer.publishFrame(), 0);
  EXPECT_EQ(renderer.findFontEntry("two")->parameterBlockSize, 48u);
  groups.made = {3, 4};
  ASSERT_EQ(renderer.publishFrame(), 0);
  EXPECT_EQ(groups.asked, 5u) << "the earlier material waits no more once a later one has its layout";
  // Still 16 * 3: making the group of material 4 afterwards does not replace the layout with one
  // of 64 bytes.
  EXPECT_EQ(renderer.findFontEntry("two")->parameterBlockSize, 48u);

  groups.made.clear();
  renderer.fontCreated("gone");
  renderer.addMaterial("gone", KtUIFontBatch{{}, 5});
  // Destroyed before the first publication, which still asks once for its material; the second
  // asks no more.
  renderer.fontDestroyed("gone");
  ASSERT_EQ(renderer.publishFrame(), 0);
  ASSERT_EQ(renderer.publishFrame(), 0);
  EXPECT_EQ(groups.asked, 6u) << "asked once, then dropped with its font";
  EXPECT_EQ(renderer.findFontEntry("gone"), nullptr);
}
} // namespace

namespace {
// Each of the fifteen per-frame blocks refused in turn: the renderer answers 12, draws nothing
// and gives back what it took.
TEST(UIRendererStorage, AFrameBlockRefusedLeavesARendererThatDrawsNothing) {
  KtUIGeometryRenderData renderData{{0, 0, 0, 1}};
  KtUIGeometryItem geometry;
  geometry.renderData = &renderData;
  // Refuses nothing and only counts, to find out how many allocations a construction makes.
  KtFailingPool counting(KtMemorySystem::getDefault());
  int64_t total = 0;
  {
    KtUIRenderer healthy(&counting);
    total = counting.allocationsSeen();  // the font map's table first, then the frames' blocks
  }
  ASSERT_GE(total, 15);
  // Allocations are numbered from zero, so these are the last fifteen. The range holds only as
  // long as the frames' blocks are the last thing the constructor allocates.
  for (int64_t n = total - 15; n < total; ++n) {
    KtFailingPool pool(KtMemorySystem::getDefault(), n);
    {
      // Lives in a scope of its own, so that it has been destroyed when the live blocks are
      // counted.
      KtUIRenderer renderer(&pool);
      EXPECT_EQ(renderer.getStatus(), KtErr::kNoMemory) << n;
      // The mesh is resolved and would be recorded by a healthy renderer, so the count of 0 below
      // comes from the missing block alone.
      renderer.drawMesh(geometry, KtMatrix4{}, {}, 1, 1);
      // Publishing answers 0 all the same; the shortage shows only in getStatus.
      EXPECT_EQ(renderer.publishFrame(), 0);
      EXPECT_EQ(renderer.getPublishedFrame().meshRecordCount, 0u) << n;
    }
    EXPECT_EQ(pool.liveBlocks(), 0u) << n;
  }
}
} // namespace
