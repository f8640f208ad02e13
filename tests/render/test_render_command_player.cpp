// The command-buffer player on the real device, counted by the GL call layer: the cached
// settings, state lists, choices and ends; the faults of untrusted bytes; and a buffer that
// clears and draws a triangle against its small golden image.
#include "render/kt_render_command_player.h"

#include "gfx/gfx_fixture.h"
#include "gfx/ios/kt_gfx_objects_ios.h"
#include "gfx/kt_gfx_types.h"
#include "render/kt_rn_render_target_debug.h"
#include "render/kt_rn_scene_draw_record.h"
#include "render/kt_rn_visibility.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Builds a buffer: each command its opcode word, then its operands; pointers as two words.
struct Commands {
  // Descriptors from buffer() point into this storage, so appending after taking one can leave it
  // dangling. Copying a Commands copies the words to a new address.
  std::vector<uint32_t> words;

  Commands& op(uint16_t opcode, std::initializer_list<uint32_t> operands = {}) {
    words.push_back(opcode);
    words.insert(words.end(), operands);
    return *this;
  }
  // The low half goes first: address 0x112345678 becomes the words 0x12345678 and 0x1.
  Commands& ptr(const void* pointer) {
    const uint64_t address = uint64_t(uintptr_t(pointer));
    words.push_back(uint32_t(address));
    words.push_back(uint32_t(address >> 32));
    return *this;
  }
  Commands& word(uint32_t value) {
    words.push_back(value);
    return *this;
  }
  // Pads to the next 16-byte boundary, then the block.
  Commands& block(std::initializer_list<uint32_t> values) {
    while (words.size() % 4 != 0) words.push_back(0);
    // Alignment is counted from the start of the buffer. After opcode 43 and its two operands
    // three words are used, so one zero is added and the block starts at byte 16.
    words.insert(words.end(), values);
    return *this;
  }
  Commands& end() { return op(39); }
  // The descriptor borrows the words, so this object must stay alive and unchanged while it is
  // played.
  KtRenderCommandBuffer buffer() const {
    KtRenderCommandBuffer b;
    b.data = reinterpret_cast<const uint8_t*>(words.data());
    b.size = uint32_t(words.size() * 4);
    return b;
  }
};

// Copies the bit pattern, because a plain conversion to uint32_t would turn 1.0f into 1 and not
// 0x3f800000.
uint32_t floatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

class CommandPlayer : public GfxDevice {
protected:
  // The state is kept between calls, so a second play sees the settings of the first unless the
  // test assigns a new state.
  KtErrorCode play(const Commands& commands) { return player.run(device, commands.buffer(), state); }
  uint32_t count(KtGlCalls::Call call) const { return device->gl().count(call); }

  KtRenderCommandPlayer player;
  KtRenderCommandState state;
};

TEST_P(CommandPlayer, KeptSettingsListsAndChoicesReachTheDeviceOnce) {
  useScreen();
  const uint16_t indices[3] = {0, 1, 2};
  KtGfxIndexBufferDesc desc;
  desc.byteSize = sizeof(indices);
  desc.indexFormat = 1;
  KtGfxInitialData data;
  data.data = indices;
  KtGfxIndexBuffer* indexBuffer = device->createIndexBuffer(&desc, &data);
  ASSERT_NE(indexBuffer, nullptr);
  const KtGfxTestVertex vertices[3] = {{-1, -1, {255, 0, 0, 255}}, {1, -1, {255, 0, 0, 255}}, {0, 1, {255, 0, 0, 255}}};
  KtGfxTestDrawing drawing(*device, vertices, 3);
  ASSERT_TRUE(drawing.ready());
  const uint32_t clearAll = kGfxClearColour | kGfxClearDepth;
  Commands clearList;
  clearList.op(4, {clearAll, 0xff000000u, floatBits(1.0f), 0}).end();
  Commands scissorList;
  scissorList.op(14, {0, 0, 8, 8}).end();
  // Opcode 49 is given the addresses of these descriptors, not of the words, so both they and the
  // two lists must live until the cases have been played.
  const KtRenderCommandBuffer l1 = scissorList.buffer(), l2 = clearList.buffer();

  struct Case {
    const char* what;
    Commands commands;
    KtGlCalls::Call call;
    uint32_t expected;
  };
  std::vector<Case> cases;
  {
    Commands c;
    // The word after the end is not a usable opcode, so a player that read on would fail instead
    // of returning 0.
    c.op(39).op(0xFFFF);
    cases.push_back({"39 first returns at once", c, KtGlCalls::kClear, 0});
  }
  {
    Commands c;
    c.op(10).ptr(indexBuffer).op(10).ptr(indexBuffer).end();
    cases.push_back({"10 twice with one buffer binds once", c, KtGlCalls::kBindBuffer, 1});
  }
  {
    Commands c;
    // The operands are the list's address and its size. The list holds one clear, so a count of 2
    // would mean that the repeated choice was played again.
    c.op(41).ptr(l2.data).word(l2.size).op(41).ptr(l2.data).word(l2.size).end();
    cases.push_back({"41 twice plays its list once", c, KtGlCalls::kClear, 1});
  }
  {
    Commands c;
    // The pairs are read up to the one whose word is 0. That one plays the clear list, and the
    // clear after the pairs makes the expected count 2.
    c.op(49).ptr(&l1).word(1).ptr(&l2).word(0).op(4, {clearAll, 0, floatBits(1.0f), 0}).end();
    cases.push_back({"49 plays the pair whose word is 0, then goes on after it", c, KtGlCalls::kClear, 2});
  }
  {
    Commands c;
    // The first pair names the scissor list, so a single scissor call would show that a pair with
    // a non-zero word had been played.
    c.op(49).ptr(&l1).word(1).ptr(&l2).word(0).end();
    cases.push_back({"49 leaves the pairs before it unplayed", c, KtGlCalls::kScissor, 0});
  }
  {
    Commands c;
    c.op(9, {0u | sizeof(KtGfxTestVertex) << 8, 0, 0}).ptr(drawing.buffer);
    // The third operand differs, 7 against 0, and still no second bind is expected: it is not
    // among the words compared. The shift binds tighter than the OR, so the vertex size sits above
    // the low byte.
    c.op(9, {0u | sizeof(KtGfxTestVertex) << 8, 0, 7}).ptr(drawing.buffer).end();
    cases.push_back({"9 twice with the same three kept words", c, KtGlCalls::kBindBuffer, 1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both the player's state and the device's are cleared, or a setting left by the previous case
    // could hide a call. The counts are reset last so that calls made by the reset itself are left
    // out.
    state = KtRenderCommandState();
    (void)device->resetState();
    device->gl().resetCounts();
    EXPECT_EQ(play(c.commands), 0);
    EXPECT_EQ(count(c.call), c.expected);
  }

  // 17 with a new program, then 43 naming slot 0x8005 without 67: no table, nothing sent.
  state = KtRenderCommandState();
  // Played with its own buffer so that its calls can be dropped from the count, while the state
  // carries the bound program over to the constants.
  Commands program;
  program.op(17).ptr(drawing.bound).end();
  ASSERT_EQ(play(program), 0);
  device->gl().resetCounts();
  Commands constants;
  // The high bit of 0x8005 sends index 5 through the remap table. Without a table the block is
  // skipped, and the run still has to reach its end and return 0.
  constants.op(43, {0x8005, 1}).block({0, 0, 0, 0}).end();
  EXPECT_EQ(play(constants), 0);
  EXPECT_EQ(device->gl().total(), 0u);
  EXPECT_EQ(device->destroyIndexBuffer(indexBuffer), 0);
}

TEST_P(CommandPlayer, UntrustedBytesEndWithACodeAndALogLine) {
  // Index 0 maps to slot 3 and index 1 to -1, which stands for no slot.
  const int32_t slots[2] = {3, -1};
  const KtRenderRemapTable table{2, slots};
  Commands self;
  self.op(37, {0, 0, 0}).end();  // patched below to name itself
  const KtRenderCommandBuffer selfBuffer = self.buffer();
  const uint64_t address = uint64_t(uintptr_t(selfBuffer.data));
  // Word 0 is the opcode, words 1 and 2 the address and word 3 the size. Overwriting elements does
  // not move the storage, so the address taken above stays valid.
  self.words[1] = uint32_t(address);
  self.words[2] = uint32_t(address >> 32);
  self.words[3] = selfBuffer.size;
  struct Case {
    const char* what;
    Commands commands;
    KtErrorCode code;
    // Text the log must contain, or null where the bytes are accepted and the log is not checked.
    const char* log;
  };
  std::vector<Case> cases;
  {
    Commands c;
    // The command itself is complete; the run fails because the words are used up before an end is
    // met.
    c.op(11, {4});
    cases.push_back({"no end within the size", c, KtErr::kMalformed, "no end command"});
  }
  {
    Commands c;
    c.op(60).end();
    cases.push_back({"an opcode without a handler", c, KtErr::kMalformed, "opcode 60 at 0 has no handler"});
  }
  {
    Commands c;
    c.op(34, {0, 0, 0}).end();
    cases.push_back({"34 has no handler", c, KtErr::kMalformed, "opcode 34"});
  }
  {
    Commands c;
    c.op(4000).end();
    cases.push_back({"beyond the table", c, KtErr::kMalformed, "opcode 4000"});
  }
  {
    Commands c;
    // Opcode 13 takes six operands, as the drawing tests below pass it, and just three are
    // present.
    c.op(13, {0, 0, 8});
    cases.push_back({"operands cut short", c, KtErr::kMalformed, "runs past"});
  }
  {
    Commands c;
    // The count is checked against the buffer's size: a million registers are claimed where three
    // words exist.
    c.op(43, {3, 1000000});
    cases.push_back({"an inline block longer than the buffer", c, KtErr::kMalformed, "runs past"});
  }
  {
    Commands c;
    // Index 9 is past the two entries and index 1 gives -1, so both uploads are skipped. The
    // blocks must still be stepped over: they start at words 8 and 16, after two and one words of
    // padding, and the end is word 20.
    c.op(67).ptr(&table).op(43, {0x8009, 1}).block({0, 0, 0, 0}).op(43, {0x8001, 1}).block({0, 0, 0, 0}).end();
    cases.push_back({"a remap index beyond its table or naming -1 does nothing", c, 0, nullptr});
  }
  {
    Commands c;
    // Read as signed, the edges are the lowest and highest 32-bit values. Their distance,
    // 4294967295, does not fit a signed 32-bit integer, yet the command must be accepted.
    c.op(14, {0x80000000u, 0x80000000u, 0x7FFFFFFFu, 0x7FFFFFFFu}).end();
    cases.push_back({"scissor edges at the ends of the range", c, 0, nullptr});
  }
  // The case holds a copy of the words, but the address inside it names the original. The copy
  // enters the original, which then enters itself until the depth limit stops it.
  cases.push_back({"a buffer nesting itself", self, KtErr::kMalformed, "nested deeper than"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state = KtRenderCommandState();
    // A new capture for each case keeps a line logged by an earlier one from satisfying this
    // check.
    KtCaptureLog log;
    device->gl().resetCounts();
    EXPECT_EQ(play(c.commands), c.code);
    if (c.log != nullptr) {
      EXPECT_TRUE(log.contains(c.log)) << log.text();
    }
    // Failing inside nested buffers must unwind the depth too, or a later run with the same state
    // would start part of the way to the limit.
    EXPECT_EQ(state.depth, 0u);
  }
  EXPECT_EQ(player.run(device, KtRenderCommandBuffer{}, state), 0) << "an empty descriptor is not played";
}

// The triangle (apex up) on a blue clear as the read-back rows come, sampled at the centre of
// every 8 x 8 cell: '#' red, '.' blue.
const char* const kGoldenTriangle[] = {
    "........", ".#####..", "..####..", "...##...", "...#....", "........",
};

TEST_P(CommandPlayer, ABufferThatClearsAndDrawsReadsBackAsItsGoldenImage) {
  useScreen();
  const KtGfxTestVertex vertices[3] = {
      {-0.75f, -0.75f, {255, 0, 0, 255}}, {0.75f, -0.75f, {255, 0, 0, 255}}, {0, 0.75f, {255, 0, 0, 255}}};
  KtGfxTestDrawing drawing(*device, vertices, 3);
  ASSERT_TRUE(drawing.ready());
  Commands c;
  c.op(13, {0, 0, uint32_t(kWidth), uint32_t(kHeight), 0, floatBits(1.0f)});
  // The lowest byte of the packed colour is red, so 0xffff0000 is opaque blue.
  c.op(4, {kGfxClearColour | kGfxClearDepth, 0xffff0000u, floatBits(1.0f), 0});
  c.op(17).ptr(drawing.bound).op(25).ptr(drawing.ps);
  c.op(9, {0u | sizeof(KtGfxTestVertex) << 8, 0, 0}).ptr(drawing.buffer);
  c.op(5, {0, 1}).end();
  ASSERT_EQ(play(c), 0);
  std::string image, golden;
  for (int32_t row = 0; row < 6; ++row) {
    for (int32_t column = 0; column < 8; ++column) {
      // Samples cell centres, bottom row first. In row 1, y is 12 and the triangle spans about x =
      // 12.3 to 51.7 on the 64 x 48 target. The centres at 12 to 44 are red and the one at 52 is
      // blue, which gives ".#####..". A colour that is neither becomes '?', which the golden image
      // does not contain.
      const KtGfxTestColour colour = pixel(column * 8 + 4, row * 8 + 4);
      image += colour.r > 200 && colour.b < 50 ? '#' : colour.b > 200 && colour.r < 50 ? '.' : '?';
    }
    image += '\n';
    golden += std::string(kGoldenTriangle[row]) + '\n';
  }
  EXPECT_EQ(image, golden);
}

// Scene execution: each list as one draw item of the record.
KtRnDrawItem itemOf(const Commands& commands) {
  const KtRenderCommandBuffer b = commands.buffer();
  // The item borrows the list's words, so the Commands passed in must outlive the execute() that
  // plays it.
  return KtRnDrawItem{0, 0, b.data, b.size};
}

TEST_P(CommandPlayer, AFlippedSceneDrawsItsListsCounterClockwiseAndLeavesTheDeviceClockwise) {
  useScreen();
  // clockwise on the screen: apex, bottom right, bottom left
  const KtGfxTestVertex vertices[3] = {
      {0, 0.75f, {255, 0, 0, 255}}, {0.75f, -0.75f, {255, 0, 0, 255}}, {-0.75f, -0.75f, {255, 0, 0, 255}}};
  KtGfxTestDrawing drawing(*device, vertices, 3);
  ASSERT_TRUE(drawing.ready());
  KtGfxRasteriserDesc cullBack;
  // With back faces culled, the winding decides whether the triangle shows at all, so one pixel is
  // enough to tell the two cases apart.
  cullBack.cullMode = kGfxCullBack;
  KtGfxRasteriserState* culling = device->createRasteriserState(&cullBack);
  ASSERT_NE(culling, nullptr);
  Commands setup;
  setup.op(13, {0, 0, uint32_t(kWidth), uint32_t(kHeight), 0, floatBits(1.0f)});
  // The blue clear is in the set-up, so it wipes the triangle of the previous case. If the list's
  // triangle is culled, the centre stays blue.
  setup.op(4, {kGfxClearColour, 0xffff0000u, floatBits(1.0f), 0}).end();
  Commands list;
  list.op(12).ptr(culling).op(17).ptr(drawing.bound).op(25).ptr(drawing.ps);
  list.op(9, {0u | sizeof(KtGfxTestVertex) << 8, 0, 0}).ptr(drawing.buffer);
  list.op(5, {0, 1}).end();
  const KtRnDrawItem items[1] = {itemOf(list)};
  struct Case {
    uint8_t flipped;
    bool drawn;  // a clockwise triangle is a front face only while the winding is clockwise
  };
  for (const Case& c : {Case{0, true}, Case{1, false}}) {
    KtRnSceneDrawRecord record;
    record.device = device;
    record.setup = setup.buffer().data;
    record.setupSize = setup.buffer().size;
    record.lists = items;
    record.listCount = 1;
    record.counterClockwise = c.flipped;
    record.execute();
    const KtGfxTestColour centre = pixel(kWidth / 2, kHeight / 2);
    EXPECT_EQ(centre.r > 200 && centre.b < 50, c.drawn) << int(c.flipped) << " " << centre;
    GLint winding = 0;
    // Asks GL itself and not the device's record. After the flipped case this shows that the
    // winding was put back once the lists were done.
    device->gl().GetIntegerv(GL_FRONT_FACE, &winding);
    EXPECT_EQ(winding, GL_CW) << int(c.flipped);
  }
  (void)device->destroyRasteriserState(culling);
}

TEST_P(CommandPlayer, SceneConstantsUploadOnlyWithBothSetsAndListsStartWithNothingBound) {
  KtGfxConstantEntry entry;
  entry.name = "g_sceneDebug";
  entry.registerCount = 1;
  KtGfxVSConstantBlock* vertexSet = device->createVSConstantBlock(&entry, 1);
  KtGfxPSConstantBlock* pixelSet = device->createPSConstantBlock(&entry, 1);
  ASSERT_NE(vertexSet, nullptr);
  ASSERT_NE(pixelSet, nullptr);
  const float values[4] = {1, 2, 3, 4};
  // Returns the fourth float of a set's CPU copy: 4 once the values were uploaded, 0 while they
  // were not. The flag must match the set's real type, since the cast is not checked.
  const auto shadow = [](KtGfxObject* set, bool vertex) {
    const uint8_t* bytes = vertex ? static_cast<KtGfxVSConstantBlockIOS*>(set)->block.shadow
                                  : static_cast<KtGfxPSConstantBlockIOS*>(set)->block.shadow;
    float out[4];
    std::memcpy(out, bytes, sizeof(out));
    return out[3];
  };
  KtRnDebugConstants constants;
  constants.data = values;
  constants.registerCount = 1;
  constants.vertexBlock = vertexSet;
  KtRnSceneDrawRecord record;
  record.device = device;
  record.constants = &constants;
  // The pixel set has not been assigned yet, so the record has one set of the two and must leave
  // the vertex set alone as well.
  record.execute();
  EXPECT_EQ(shadow(vertexSet, true), 0.0f) << "a null second set uploads nothing";
  constants.pixelBlock = pixelSet;
  record.execute();
  EXPECT_EQ(shadow(vertexSet, true), 4.0f);
  EXPECT_EQ(shadow(pixelSet, false), 4.0f);
  // the set-up binds the pixel program and so does each list: a fresh state sends it each time
  KtGfxTestDrawing drawing(*device, nullptr, 0);
  ASSERT_NE(drawing.ps, nullptr);
  // With shadowing on, the device could drop a repeated bind and hide what the player sends. With
  // it off, the count shows which repeats the player's own state removes.
  device->setStateShadowing(false);
  Commands bind;
  bind.op(25).ptr(drawing.ps).end();
  const KtRnDrawItem items[2] = {itemOf(bind), itemOf(bind)};
  record.constants = nullptr;
  record.setup = bind.buffer().data;
  record.setupSize = bind.buffer().size;
  record.lists = items;
  record.listCount = 2;
  device->gl().resetCounts();
  record.execute();
  // Three binds are played, one in the set-up and one in each of two lists. The lists share a
  // state, so the second list's bind is dropped; the set-up's state is not passed on, so the first
  // list's bind is sent.
  EXPECT_EQ(device->gl().count(KtGlCalls::kUseProgramStages), 2u) << "once for the set-up, once for the lists";
  device->setStateShadowing(true);
  (void)device->destroyVSConstantBlock(vertexSet);
  (void)device->destroyPSConstantBlock(pixelSet);
}

// A material's table entry names a shader symbol (a pipeline target such as a shadow map): the
// scene's lists bind the texture the record's table gives under that index; an index past the
// table or a symbol nothing was bound to binds nothing.
TEST_P(CommandPlayer, AScenesListsBindItsSymbolTexturesByIndex) {
  KtGfxRenderTarget2DDesc desc;
  desc.width = 16;
  desc.height = 16;
  auto* target = static_cast<KtGfxRenderTarget2DIOS*>(device->createRenderTarget2D(&desc));
  ASSERT_NE(target, nullptr);
  KtRenderTextureEntry entry{5, target, nullptr};
  // Entry 0 is a symbol with nothing bound and entry 1 the render target. With two entries, index
  // 2 is the first one past the end.
  KtRenderTextureEntry* table[2] = {nullptr, &entry};
  Commands list;
  // The first operand is the texture unit and the last the symbol index, so symbols 1, 0 and 2 go
  // to units 3, 4 and 5 and can be checked separately.
  list.op(52, {3, 0xFFFFFFFFu, 1}).op(52, {4, 0xFFFFFFFFu, 0}).op(52, {5, 0xFFFFFFFFu, 2}).end();
  const KtRnDrawItem items[1] = {itemOf(list)};
  KtRnSceneDrawRecord record;
  record.device = device;
  record.lists = items;
  record.listCount = 1;
  const auto boundOn = [&](GLenum unit) {
    GLint name = 0;
    // GL reports the binding of the active unit, so the unit has to be selected before the query.
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return GLuint(name);
  };
  // Run first without a table, so that a texture found on unit 3 later can only have come from the
  // table.
  record.execute();
  EXPECT_EQ(boundOn(3), 0u) << "without the scene's table nothing is bound";
  record.textures = table;
  record.textureCount = 2;
  record.execute();
  EXPECT_EQ(boundOn(3), target->texture) << "symbol 1 on unit 3";
  EXPECT_EQ(boundOn(4), 0u) << "symbol 0 has nothing bound";
  EXPECT_EQ(boundOn(5), 0u) << "symbol 2 is past the table";
  (void)device->destroyRenderTarget2D(target);
}

INSTANTIATE_TEST_SUITE_P(Es, CommandPlayer, ::testing::Values(3, 2), ktGfxEsName);

} // namespace
