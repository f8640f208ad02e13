// Shader sharing, reflection, constant blocks and their pushes; layouts, shared states and buffer
// mappings of the OpenGL ES device, on Mesa in both ES modes.
#include "gfx_fixture.h"
#include "support/kt_capture_log.h"

#include <cstring>

namespace {

// Checks how the device shares and releases shaders and state objects, how it matches shader
// inputs to texture units, constant blocks and vertex layouts, and how it hands out buffer
// mappings. The tests create objects, cast them to the device's IOS types to read the reflected
// data, and then count GL calls or read pixels back after a draw and present. The device counts
// references and remembers its bindings, so creates are paired with destroys even where two
// creates gave one pointer. The call counter is reset just before a step that is measured. The
// helper len gives a source's length without its terminator.
uint32_t len(const char* s) { return static_cast<uint32_t>(std::strlen(s)); }

// Using u_array[2] keeps the array active in the linked program, so reflection still sees it. The
// output is the plain sum of three inputs, which lets a test work out the pixel from the constants
// and the vertex colour.
constexpr const char* kColourPixel =
    "precision mediump float;\nuniform vec4 u_colour;\nuniform vec4 u_array[3];\nvarying vec4 v_colour;\n"
    "void main() { gl_FragColor = u_colour + u_array[2] + v_colour; }\n";

} // namespace

using GfxShaderObjects = GfxDevice;

// The second create passes one byte more than the first and must still find the same shader, so
// the terminator takes no part in the comparison. Two creates then need two destroys, and GL's
// program has to outlive the first of them.
TEST_P(GfxShaderObjects, OneSourceIsOneObjectUntilTheLastDestroy) {
  const char* source = KtGfxTestDrawing::kVertex;
  KtGfxVertexShader* a = device->createVertexShader(source, len(source));
  KtGfxVertexShader* b = device->createVertexShader(source, len(source) + 1);  // a counted terminator
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // The program's name is copied before the first destroy, because the shader object may not be
  // read once the last reference is gone.
  const GLuint program = static_cast<KtGfxVertexShaderIOS*>(a)->shader.program;
  EXPECT_EQ(device->destroyVertexShader(a), 0);
  EXPECT_TRUE(glIsProgram(program));
  EXPECT_EQ(device->destroyVertexShader(b), 0);
  EXPECT_FALSE(glIsProgram(program));
}

TEST_P(GfxShaderObjects, AnEmptySourceGivesTheSharedDefaultShader) {
  KtGfxVertexShader* vs = device->createVertexShader("", 0);
  KtGfxVertexShader* again = device->createVertexShader("", 0);
  KtGfxPixelShader* ps = device->createPixelShader("", 0);
  ASSERT_TRUE(vs && ps);
  EXPECT_EQ(vs, again);
  // findConstant gives an index, or -1 for a name that is not there. The test asks for presence
  // only, not for a particular index.
  EXPECT_GE(vs->findConstant("g_instanceModel"), 0);
  EXPECT_GE(vs->findConstant("g_sceneViewProjection"), 0);
  EXPECT_EQ(ps->findSampler("s_diffuse"), 0);
  EXPECT_EQ(ps->findConstant("s_diffuse"), -1);  // a sampler is no constant of a pixel shader
  EXPECT_EQ(device->destroyVertexShader(vs), 0);
  EXPECT_EQ(device->destroyVertexShader(again), 0);
  EXPECT_EQ(device->destroyPixelShader(ps), 0);
  EXPECT_EQ(device->gl().errors(), 0u);
}

// The clash can be worked out by hand. djb2 multiplies by 33 and adds the next character, so "az"
// adds 97 * 33 + 122 = 3323 and "bY" adds 98 * 33 + 89 = 3323. The rest of the two sources is
// identical, so the whole sources hash alike. A lookup that compared keys alone would hand out the
// first shader for the second source.
TEST_P(GfxShaderObjects, SourcesWithOneHashAreStillTwoShaders) {
  // "az" and "bY" give one djb2 value, and so do the sources that differ only there.
  const char* a = "precision mediump float;\nuniform vec4 u_az;\nvoid main() { gl_FragColor = u_az; }\n";
  const char* b = "precision mediump float;\nuniform vec4 u_bY;\nvoid main() { gl_FragColor = u_bY; }\n";
  KtGfxPixelShader* first = device->createPixelShader(a, len(a));
  KtGfxPixelShader* second = device->createPixelShader(b, len(b));
  ASSERT_TRUE(first && second);
  // Proves that the clash is real. With different keys, the checks after this one would pass
  // without testing the comparison of the sources.
  EXPECT_EQ(static_cast<KtGfxPixelShaderIOS*>(first)->shader.key, static_cast<KtGfxPixelShaderIOS*>(second)->shader.key);
  EXPECT_NE(first, second);
  EXPECT_GE(second->findConstant("u_bY"), 0);
  EXPECT_EQ(device->destroyPixelShader(first), 0);
  EXPECT_EQ(device->destroyPixelShader(second), 0);
}

// Each shader declares one sampler more than its stage has units for: three against units 6 and 7
// in the vertex shader, nine against units 0 to 7 in the pixel shader. The extra one must be
// reported as -1 and logged, while the shader itself is still created.
TEST_P(GfxShaderObjects, SamplersTakeUnitsFromSixForVertexAndFromZeroForPixelShaders) {
  KtCaptureLog log;
  const char* vertex =
      "attribute vec2 a_position;\nuniform sampler2D s_a;\nuniform sampler2D s_b;\nuniform sampler2D s_c;\n"
      "varying vec4 v_c;\nvoid main() { v_c = texture2D(s_a, a_position) + texture2D(s_b, a_position) + "
      "texture2D(s_c, a_position); gl_Position = vec4(a_position, 0.0, 1.0); }\n";
  KtGfxVertexShader* vs = device->createVertexShader(vertex, len(vertex));
  ASSERT_NE(vs, nullptr);
  int32_t units[3] = {vs->findSampler("s_a"), vs->findSampler("s_b"), vs->findSampler("s_c")};
  // Which sampler is left without a unit depends on the order in which the linker lists the
  // uniforms. Sorting removes that order and puts the -1 first.
  std::sort(units, units + 3);
  // The third has no unit left: it stays unbound rather than share unit 0.
  EXPECT_EQ(units[0], -1);
  EXPECT_EQ(units[1], 6);
  EXPECT_EQ(units[2], 7);
  EXPECT_TRUE(log.contains("past the last texture unit")) << log.text();
  // A name the shader does not declare also answers -1, so the number alone does not tell a
  // missing sampler from one left without a unit.
  EXPECT_EQ(vs->findSampler("s_skinPalette"), -1);
  std::string pixel = "precision mediump float;\n";
  std::string sum = "vec4(0.0)";
  // Every sampler is added to the sum as well as declared, because the linker may drop a uniform
  // that does not affect the output, and then fewer than nine would ask for a unit.
  for (int i = 0; i < 9; ++i) {
    pixel += "uniform sampler2D s_" + std::to_string(i) + ";\n";
    sum += " + texture2D(s_" + std::to_string(i) + ", vec2(0.5))";
  }
  pixel += "void main() { gl_FragColor = " + sum + "; }\n";
  KtGfxPixelShader* ps = device->createPixelShader(pixel.c_str(), len(pixel.c_str()));
  ASSERT_NE(ps, nullptr);
  std::vector<int32_t> pixelUnits;
  for (int i = 0; i < 9; ++i) pixelUnits.push_back(ps->findSampler(("s_" + std::to_string(i)).c_str()));
  std::sort(pixelUnits.begin(), pixelUnits.end());
  EXPECT_EQ(pixelUnits, (std::vector<int32_t>{-1, 0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(device->destroyVertexShader(vs), 0);
  EXPECT_EQ(device->destroyPixelShader(ps), 0);
}

// GL lists an array uniform as "u_array[0]", while blocks and callers use "u_array", so the suffix
// must be gone before names are matched. u_colour stands in both blocks, which shows that the
// block in the lower slot wins.
TEST_P(GfxShaderObjects, ArraysAreReflectedUnderTheirBareNameAndBindTheLowerSlotsBlock) {
  const KtGfxConstantEntry lower[] = {{"u_other", 1}, {"u_colour", 1}, {"u_array", 3}};
  const KtGfxConstantEntry upper[] = {{"u_colour", 1}};
  // Entries take registers one after another: u_other has register 0, u_colour register 1 and
  // u_array registers 2 to 4. That gives the count of 5 and the offsets 1 and 2 checked below.
  KtGfxPSConstantBlock* low = device->createPSConstantBlock(lower, 3);
  KtGfxPSConstantBlock* high = device->createPSConstantBlock(upper, 1);
  ASSERT_TRUE(low && high);
  EXPECT_EQ(low->getSlot(), 0);
  EXPECT_EQ(high->getSlot(), 1);
  EXPECT_EQ(low->getRegisterCount(), 5u);
  // Both blocks exist before the shader is created, since the uniforms' block pointers are read
  // straight after creation.
  KtGfxPixelShader* ps = device->createPixelShader(kColourPixel, len(kColourPixel));
  ASSERT_NE(ps, nullptr);
  const KtGfxShaderProgramIOS& s = static_cast<KtGfxPixelShaderIOS*>(ps)->shader;
  const int32_t colour = ps->findConstant("u_colour");
  const int32_t array = ps->findConstant("u_array");
  ASSERT_GE(colour, 0);
  ASSERT_GE(array, 0);
  EXPECT_EQ(s.uniforms[colour].block, &static_cast<KtGfxPSConstantBlockIOS*>(low)->block);
  EXPECT_EQ(s.uniforms[colour].offset, 1u);
  EXPECT_EQ(s.uniforms[array].offset, 2u);
  EXPECT_EQ(s.uniforms[array].arraySize, 3);
  // The shader goes first because its uniforms point into the blocks.
  EXPECT_EQ(device->destroyPixelShader(ps), 0);
  EXPECT_EQ(device->destroyPSConstantBlock(high), 0);
  EXPECT_EQ(device->destroyPSConstantBlock(low), 0);
}

// The constants travel in two steps. setPSConstantBlock stores the values in the block, and
// setPixelShader pushes them to the program if the block changed since that program last received
// them. The counts show when a push happens, and the pixels show that the right registers arrived.
TEST_P(GfxShaderObjects, ConstantsArePushedOnlyAfterABlockChangedAndReachThePixels) {
  KtCaptureLog glLog;
  const KtGfxConstantEntry entries[] = {{"u_colour", 1}, {"u_array", 3}};
  KtGfxPSConstantBlock* block = device->createPSConstantBlock(entries, 2);
  // One triangle that reaches past the screen, to 3 on both axes, so it covers every pixel and the
  // place that is read does not matter.
  const KtGfxTestVertex vertices[] = {{-1, -1, {0, 0, 0, 255}}, {3, -1, {0, 0, 0, 255}}, {-1, 3, {0, 0, 0, 255}}};
  KtGfxTestDrawing drawing(*device, vertices, 3);
  KtGfxPixelShader* ps = device->createPixelShader(kColourPixel, len(kColourPixel));
  ASSERT_TRUE(block && drawing.ready() && ps);
  // u_colour red, u_array[2] blue and opaque.
  float values[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
  ASSERT_EQ(device->setPSConstantBlock(block, values), 0);
  useScreen();
  drawing.bind();
  device->gl().resetCounts();
  ASSERT_EQ(device->setPixelShader(ps), 0);
  // One call for each uniform: the three elements of u_array go in a single call. Both are issued
  // by setPixelShader, before any draw.
  EXPECT_EQ(device->gl().count(KtGlCalls::kProgramUniform4fv), 2u);
  // The second argument counts primitives, not vertices, so this is one triangle starting at
  // vertex 0.
  ASSERT_EQ(device->draw(0, 1), 0);
  ASSERT_EQ(device->present(), 0);
  EXPECT_EQ(pixel(10, 10), (KtGfxTestColour{255, 0, 255, 255}));
  // Away and back with nothing changed: no push.
  ASSERT_EQ(device->setPixelShader(drawing.ps), 0);
  // Reset after the switch to the other shader, so that only the way back is counted.
  device->gl().resetCounts();
  ASSERT_EQ(device->setPixelShader(ps), 0);
  EXPECT_EQ(device->gl().count(KtGlCalls::kProgramUniform4fv), 0u);
  // A changed block reaches the program at its next bind.
  values[0] = 0;
  // u_colour turns from red to green while u_array[2] stays blue and opaque, so the pixel becomes
  // 0, 255, 255, 255. The other shader is bound in between so that ps is bound anew after the
  // change.
  values[1] = 1;
  ASSERT_EQ(device->setPSConstantBlock(block, values), 0);
  ASSERT_EQ(device->setPixelShader(drawing.ps), 0);
  ASSERT_EQ(device->setPixelShader(ps), 0);
  ASSERT_EQ(device->draw(0, 1), 0);
  ASSERT_EQ(device->present(), 0);
  EXPECT_EQ(pixel(10, 10), (KtGfxTestColour{0, 255, 255, 255}));
  // A new capture begins here, so that messages from the drawing above cannot upset the check for
  // an empty log.
  KtCaptureLog log;
  // Register -1 is what findConstant answers for a missing name, and it is ignored without a
  // message. Register 99 also answers 0 but is logged, so a caller cannot tell either case from
  // success by the return value.
  EXPECT_EQ(device->setPSConstant(-1, values, 1), 0);
  EXPECT_TRUE(log.text().empty()) << log.text();
  EXPECT_EQ(device->setPSConstant(99, values, 1), 0);
  EXPECT_TRUE(log.contains("uniform register out of range!"));
  EXPECT_EQ(device->destroyPixelShader(ps), 0);
  EXPECT_EQ(device->destroyPSConstantBlock(block), 0);
  EXPECT_EQ(device->gl().errors(), 0u) << glLog.text();
}

TEST_P(GfxShaderObjects, EveryBlockSlotUsedAnswersNull) {
  const KtGfxConstantEntry entry[] = {{"u", 1}};
  std::vector<KtGfxVSConstantBlock*> blocks;
  for (uint32_t i = 0; i < KtGfxIOS::kConstantSlots; ++i) blocks.push_back(device->createVSConstantBlock(entry, 1));
  // Opened after the slots are filled, so the code it holds comes from the refused create.
  KtErrorScope scope;
  EXPECT_EQ(device->createVSConstantBlock(entry, 1), nullptr);
  EXPECT_EQ(scope.code, KtErr::kMissingObject);
  for (KtGfxVSConstantBlock* b : blocks) EXPECT_EQ(device->destroyVSConstantBlock(b), 0);
}

// The parameter is the ES version of the context. Every test of the suite runs once with 3 and
// once with 2, so an expectation has to hold in both modes.
INSTANTIATE_TEST_SUITE_P(Modes, GfxShaderObjects, ::testing::Values(3, 2), ktGfxEsName);

using GfxBuffersAndStates = GfxDevice;

TEST_P(GfxBuffersAndStates, EqualDescriptionsShareOneState) {
  KtGfxBlendDesc a;
  a.blendEnable = 0;
  a.source = kGfxBlendSrcAlpha;
  KtGfxBlendDesc b = a;
  b.source = kGfxBlendDstColour;  // factors mean nothing with blending off
  KtGfxBlendState* first = device->createBlendState(&a);
  EXPECT_EQ(device->createBlendState(&b), first);
  // The write mask applies even with blending off, so it has to be part of the comparison. b
  // already differed from a in its source factor, which did not matter; the mask alone makes this
  // a new state.
  b.writeMask = 7;
  KtGfxBlendState* other = device->createBlendState(&b);
  EXPECT_NE(other, first);
  KtGfxDepthStencilDesc d;
  d.depthTest = 0;
  KtGfxDepthStencilState* ds = device->createDepthStencilState(&d);
  EXPECT_EQ(device->createDepthStencilState(&d), ds);
  // Destroyed twice because two creates returned this pointer. The same holds for ds below.
  EXPECT_EQ(device->destroyBlendState(first), 0);
  EXPECT_EQ(device->destroyBlendState(first), 0);
  EXPECT_EQ(device->destroyBlendState(other), 0);
  EXPECT_EQ(device->destroyDepthStencilState(ds), 0);
  EXPECT_EQ(device->destroyDepthStencilState(ds), 0);
}

TEST_P(GfxBuffersAndStates, LayoutElementsTakeRoomWhetherOrNotTheShaderReadsThem) {
  const char* vertex = "attribute vec2 a_position;\nattribute vec2 a_texCoord0;\nattribute vec4 a_tangent;\n"
                       "varying vec4 v;\nvoid main() { v = a_tangent + vec4(a_texCoord0, 0.0, 0.0); "
                       "gl_Position = vec4(a_position, 0.0, 1.0); }\n";
  KtGfxVertexShader* vs = device->createVertexShader(vertex, len(vertex));
  ASSERT_NE(vs, nullptr);
  // The elements take 4, 4 and 8 bytes, so the stride is 16. The shader has no colour attribute:
  // that element gets no entry in attributes, but its four bytes still push the texture
  // coordinates to offset 8. Leaving it out of the sums would shift every vertex after the first.
  const KtGfxVertexElement elements[] = {{0, kGfxSemanticPosition, 0, kGfxVertexShort2N, 0, 1},
                                         {0, kGfxSemanticColour, 0, kGfxVertexUByte4N, 4, 1},
                                         {0, kGfxSemanticTexCoord, 0, kGfxVertexFloat2, 8, 1}};
  KtGfxVertexLayout* layout = device->createVertexLayout(elements, 3, vs);
  auto* bound = static_cast<KtGfxBoundVertexShaderIOS*>(device->createBoundVertexShader(vs, layout));
  ASSERT_NE(bound, nullptr);
  ASSERT_EQ(bound->attributeCount, 2u);
  EXPECT_EQ(bound->attributes[0].offset, 0u);
  EXPECT_EQ(bound->attributes[1].offset, 8u);
  EXPECT_EQ(bound->stride, 16u);
  // A second normal is the tangent.
  const KtGfxVertexElement normal1[] = {{0, kGfxSemanticNormal, 1, kGfxVertexFloat4, 0, 1}};
  KtGfxVertexLayout* tangentLayout = device->createVertexLayout(normal1, 1, vs);
  auto* tangent = static_cast<KtGfxBoundVertexShaderIOS*>(device->createBoundVertexShader(vs, tangentLayout));
  ASSERT_NE(tangent, nullptr);
  ASSERT_EQ(tangent->attributeCount, 1u);
  // The linker picks attribute locations, so the expected one is asked of GL instead of being
  // written as a number.
  EXPECT_EQ(static_cast<GLint>(tangent->attributes[0].location),
            glGetAttribLocation(static_cast<KtGfxVertexShaderIOS*>(vs)->shader.program, "a_tangent"));
  EXPECT_EQ(device->destroyBoundVertexShader(tangent), 0);
  EXPECT_EQ(device->destroyVertexLayout(tangentLayout), 0);
  EXPECT_EQ(device->destroyBoundVertexShader(bound), 0);
  EXPECT_EQ(device->destroyVertexLayout(layout), 0);
  EXPECT_EQ(device->destroyVertexShader(vs), 0);
}

// A particle's vertex: position, texture coordinates, two floats no attribute reads, its colour.
struct GappedVertex {
  float position[4];
  float uv[2];
  // Bytes 24 to 31. The colour therefore starts at 32 and a vertex takes 48 bytes, where packed
  // elements would give 24 and 40.
  float unread[2];
  float colour[4];
};

TEST_P(GfxBuffersAndStates, ElementsSitWhereTheLayoutPutsThemGapsIncluded) {
  // The texture coordinates are scaled by 1e-4 so that they stay an active attribute without
  // visibly moving the triangle.
  const char* vertex = "attribute vec4 a_position;\nattribute vec2 a_texCoord0;\nattribute vec4 a_colour;\n"
                       "varying vec4 v_colour;\nvoid main() { v_colour = a_colour; "
                       "gl_Position = a_position + vec4(a_texCoord0 * 1e-4, 0.0, 0.0); }\n";
  KtGfxVertexShader* vs = device->createVertexShader(vertex, len(vertex));
  ASSERT_NE(vs, nullptr);
  struct Case {
    const char* what;
    KtGfxVertexElement elements[3];
    uint32_t count;
    uint32_t offsets[3];  // of the attributes, in the layout's order
    // The end of the element that reaches furthest, not of the last one listed. In the
    // out-of-order case the position is listed last and ends at 16, yet the stride is 32 + 16 =
    // 48.
    uint32_t stride;
  };
  const Case cases[] = {
      {"packed", {{0, kGfxSemanticPosition, 0, kGfxVertexFloat4, 0, 1}, {0, kGfxSemanticTexCoord, 0, kGfxVertexFloat2, 16, 1},
                  {0, kGfxSemanticColour, 0, kGfxVertexFloat4, 24, 1}}, 3, {0, 16, 24}, 40},
      {"a gap before the colour", {{0, kGfxSemanticPosition, 0, kGfxVertexFloat4, 0, 1},
                                   {0, kGfxSemanticTexCoord, 0, kGfxVertexFloat2, 16, 1},
                                   {0, kGfxSemanticColour, 0, kGfxVertexFloat4, 32, 1}}, 3, {0, 16, 32}, 48},
      {"listed out of order", {{0, kGfxSemanticColour, 0, kGfxVertexFloat4, 32, 1},
                               {0, kGfxSemanticPosition, 0, kGfxVertexFloat4, 0, 1}}, 2, {32, 0}, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KtGfxVertexLayout* layout = device->createVertexLayout(c.elements, c.count, vs);
    auto* bound = static_cast<KtGfxBoundVertexShaderIOS*>(device->createBoundVertexShader(vs, layout));
    ASSERT_NE(bound, nullptr);
    ASSERT_EQ(bound->attributeCount, c.count);
    for (uint32_t i = 0; i < c.count; ++i) EXPECT_EQ(bound->attributes[i].offset, c.offsets[i]);
    EXPECT_EQ(bound->stride, c.stride);
    EXPECT_EQ(device->destroyBoundVertexShader(bound), 0);
    EXPECT_EQ(device->destroyVertexLayout(layout), 0);
  }
  // An element past any vertex a device reads is refused, not handed to GL.
  KtCaptureLog log;
  // The second element's offset plus its 16 bytes wraps to 8 in 32 bits, which looks like a tiny
  // vertex. A check on the wrapped sum would let it through.
  const KtGfxVertexElement far[] = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat4, 0, 1},
                                    {0, kGfxSemanticColour, 0, kGfxVertexFloat4, 0xFFFFFFF8u, 1}};
  EXPECT_EQ(device->createVertexLayout(far, 2, vs), nullptr);
  EXPECT_TRUE(log.contains("vertex layout refused: element 1"));

  // Drawn: the lower-left half in the colour, nothing read from the gap or past a vertex.
  const KtGfxVertexElement gapped[] = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat4, 0, 1},
                                       {0, kGfxSemanticTexCoord, 0, kGfxVertexFloat2, 16, 1},
                                       {0, kGfxSemanticColour, 0, kGfxVertexFloat4, 32, 1}};
  // The gap holds -7. Colours fetched from offset 24 would start with -7, -7 and could not come
  // out orange, so a wrong offset shows in the pixels.
  const GappedVertex vertices[] = {{{-1, -1, 0, 1}, {0, 0}, {-7, -7}, {1, 0.5f, 0, 1}},
                                   {{1, -1, 0, 1}, {1, 0}, {-7, -7}, {1, 0.5f, 0, 1}},
                                   {{-1, 1, 0, 1}, {0, 1}, {-7, -7}, {1, 0.5f, 0, 1}}};
  KtGfxVertexLayout* layout = device->createVertexLayout(gapped, 3, vs);
  KtGfxBoundVertexShader* bound = device->createBoundVertexShader(vs, layout);
  KtGfxPixelShader* ps = device->createPixelShader(KtGfxTestDrawing::kPixel, len(KtGfxTestDrawing::kPixel));
  KtGfxVertexBufferDesc desc;
  desc.byteSize = sizeof(vertices);
  KtGfxInitialData data;
  data.data = vertices;
  KtGfxVertexBuffer* buffer = device->createVertexBuffer(&desc, &data);
  ASSERT_TRUE(layout && bound && ps && buffer);
  useScreen();
  const uint32_t black = ktGfxPackColour(0, 0, 0, 255);
  // The half of the screen outside the triangle is checked too, so it needs a known colour first.
  ASSERT_EQ(device->clear(kGfxClearColour, &black, 1.0f, 0), 0);
  (void)device->setBoundVertexShader(bound);
  (void)device->setPixelShader(ps);
  (void)device->setVertexBuffer(0, buffer, sizeof(GappedVertex), 0);
  ASSERT_EQ(device->draw(0, 1), 0);
  ASSERT_EQ(device->present(), 0);
  const KtGfxTestColour orange{255, 128, 0, 255}, none{0, 0, 0, 255};
  EXPECT_EQ(pixel(4, 4), orange);
  // Just short of the centre, where the long edge of the triangle passes. A vertex fetched from a
  // wrong place would move that edge.
  EXPECT_EQ(pixel(kWidth / 2 - 4, kHeight / 2 - 4), orange);
  EXPECT_EQ(pixel(kWidth - 4, kHeight - 4), none);
  EXPECT_EQ(device->gl().errors(), 0u);
  // Released in the reverse order of creation, so the bound shader goes before the layout and
  // vertex shader it was made from.
  EXPECT_EQ(device->destroyVertexBuffer(buffer), 0);
  EXPECT_EQ(device->destroyPixelShader(ps), 0);
  EXPECT_EQ(device->destroyBoundVertexShader(bound), 0);
  EXPECT_EQ(device->destroyVertexLayout(layout), 0);
  EXPECT_EQ(device->destroyVertexShader(vs), 0);
}

TEST_P(GfxBuffersAndStates, MappingForcesARebindAndHandsOutEightAtMost) {
  KtCaptureLog glLog;
  const KtGfxTestVertex vertices[] = {{-1, -1, {255, 0, 0, 255}}, {1, -1, {255, 0, 0, 255}}, {-1, 1, {255, 0, 0, 255}}};
  KtGfxTestDrawing drawing(*device, vertices, 3);
  ASSERT_TRUE(drawing.ready());
  drawing.bind();
  KtGfxMapRequest request;
  request.buffer = drawing.buffer;
  KtGfxMappedVertexBuffer* mapping = device->mapVertexBuffer(&request);
  ASSERT_NE(mapping, nullptr);
  // The pointer from getData is good until the unmap, so the copy has to come before it.
  std::memcpy(mapping->getData(), vertices, sizeof(vertices));
  ASSERT_EQ(device->unmapVertexBuffer(mapping), 0);
  device->gl().resetCounts();
  drawing.bind();
  // The objects are the same as before the mapping, yet they are bound again: mapping makes the
  // device drop what it remembered about the vertex shader and the vertex buffer.
  EXPECT_EQ(device->gl().count(KtGlCalls::kUseProgramStages), 1u);
  EXPECT_EQ(device->gl().count(KtGlCalls::kBindBuffer), 1u);
  // A second unmap, or an object never handed out, changes nothing.
  EXPECT_EQ(device->unmapVertexBuffer(mapping), KtErr::kInvalid);
  KtGfxMappedVertexBufferIOS foreign;
  EXPECT_EQ(device->unmapVertexBuffer(&foreign), KtErr::kInvalid);
  // Eight buffers mapped at once (GL maps a buffer only once).
  KtGfxVertexBufferDesc desc;
  desc.byteSize = 64;
  desc.flags = 1;
  std::vector<KtGfxVertexBuffer*> buffers;
  std::vector<KtGfxMappedVertexBuffer*> mappings;
  // Creates one buffer more than there are mappings. The refused map below then fails because no
  // mapping is left, not because its buffer is mapped already.
  for (uint32_t i = 0; i <= KtGfxIOS::kMappings; ++i) buffers.push_back(device->createVertexBuffer(&desc, nullptr));
  for (uint32_t i = 0; i < KtGfxIOS::kMappings; ++i) {
    request.buffer = buffers[i];
    mappings.push_back(device->mapVertexBuffer(&request));
    EXPECT_NE(mappings.back(), nullptr);
  }
  request.buffer = buffers.back();
  EXPECT_EQ(device->mapVertexBuffer(&request), nullptr);
  // Returned out of order, each comes back once.
  for (size_t i = 0; i < mappings.size(); i += 2) EXPECT_EQ(device->unmapVertexBuffer(mappings[i]), 0);
  // The even ones went back first, then the odd ones: 0, 2, 4, 6 and 1, 3, 5, 7. Returning them
  // therefore must not depend on the order of mapping.
  for (size_t i = 1; i < mappings.size(); i += 2) EXPECT_EQ(device->unmapVertexBuffer(mappings[i]), 0);
  EXPECT_EQ(device->unmapVertexBuffer(mappings[0]), KtErr::kInvalid);
  for (KtGfxVertexBuffer* b : buffers) EXPECT_EQ(device->destroyVertexBuffer(b), 0);
  // Index mappings leave no element buffer behind.
  KtGfxIndexBufferDesc indexDesc;
  indexDesc.byteSize = 12;
  indexDesc.indexFormat = kGfxIndex16;
  KtGfxIndexBuffer* indices = device->createIndexBuffer(&indexDesc, nullptr);
  ASSERT_EQ(device->setIndexBuffer(indices), 0);
  KtGfxMapRequest indexRequest;
  indexRequest.buffer = indices;
  KtGfxMappedIndexBuffer* indexMapping = device->mapIndexBuffer(&indexRequest);
  ASSERT_NE(indexMapping, nullptr);
  ASSERT_EQ(device->unmapIndexBuffer(indexMapping), 0);
  // Starts at -1 so that the 0 expected below can only have been written by GL.
  GLint element = -1;
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
  EXPECT_EQ(element, 0) << static_cast<KtGfxIndexBufferIOS*>(indices)->buffer;
  // With no element buffer bound, GL takes the index offset as an address in client memory. The
  // device must therefore forget its index buffer together with GL's binding and skip the draw.
  device->gl().resetCounts();
  EXPECT_EQ(device->drawIndexed(0, 1, 0), 0);  // nothing bound: no draw
  EXPECT_EQ(device->gl().count(KtGlCalls::kDrawElements), 0u);
  EXPECT_EQ(device->destroyIndexBuffer(indices), 0);
  EXPECT_EQ(device->gl().errors(), 0u) << glLog.text();
}

INSTANTIATE_TEST_SUITE_P(Modes, GfxBuffersAndStates, ::testing::Values(3, 2), ktGfxEsName);
