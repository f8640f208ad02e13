// State shadowing of the OpenGL ES device, and the draws and shaders it refuses, counted by its GL call layer and checked against the
// real GL state in both ES modes: what repeats costs nothing, what changes costs exactly its calls.
#include "gfx_fixture.h"
#include "support/kt_capture_log.h"

#include <GLES3/gl3.h>

namespace {

// Counts the GL calls behind each state change and compares the result with what GL itself
// reports. The usual pattern is to set something, reset the counter, set it again or change one
// part, and then expect zero calls or an exact number. Values read back from GL guard against a
// device that saves calls by remembering something GL does not hold. Most tests call resetState
// before their destroys, so that no object is current when it is released. The last two tests
// cover broken shader sources and a draw without a vertex buffer, which must fail without a GL
// error or be skipped.
GLint glInteger(GLenum name) {
  // Room for four values, because GL writes as many as the name has, for example four for a
  // scissor box. The first one is returned.
  GLint value[4] = {};
  glGetIntegerv(name, value);
  return value[0];
}

} // namespace

using GfxShadowing = GfxDevice;

TEST_P(GfxShadowing, SettingAStateTwiceIssuesGlOnce) {
  KtGfxRasteriserDesc rasteriserDesc;
  // The descriptions ask for something other than GL's initial state: culling back faces with the
  // scissor on, blending on, depth writes off. Otherwise the first set could rightly issue nothing
  // and the check for more than zero calls would fail.
  rasteriserDesc.cullMode = kGfxCullBack;
  rasteriserDesc.scissorEnable = 1;
  KtGfxBlendDesc blendDesc;
  blendDesc.blendEnable = 1;
  blendDesc.source = kGfxBlendSrcAlpha;
  blendDesc.destination = kGfxBlendInvSrcAlpha;
  KtGfxDepthStencilDesc depthDesc;
  depthDesc.depthWrite = 0;
  KtGfxRasteriserState* rasteriser = device->createRasteriserState(&rasteriserDesc);
  KtGfxBlendState* blend = device->createBlendState(&blendDesc);
  KtGfxDepthStencilState* depth = device->createDepthStencilState(&depthDesc);
  ASSERT_TRUE(rasteriser && blend && depth);
  const uint32_t colour = 0;
  const struct {
    const char* name;
    std::function<KtErrorCode()> set;
  } cases[] = {
      {"rasteriser", [&] { return device->setRasteriserState(rasteriser); }},
      {"blend", [&] { return device->setBlendState(blend, &colour); }},
      {"depth-stencil", [&] { return device->setDepthStencilState(depth, 0); }},
  };
  for (const auto& c : cases) {
    device->gl().resetCounts();
    ASSERT_EQ(c.set(), 0);
    EXPECT_GT(device->gl().total(), 0u) << c.name;
    // The second set uses the same object and arguments, so its total must be exactly zero.
    device->gl().resetCounts();
    ASSERT_EQ(c.set(), 0);
    EXPECT_EQ(device->gl().total(), 0u) << c.name;
  }
  // Counts alone cannot show that the first set sent the right values, so a sample of each state
  // is read back from GL.
  EXPECT_EQ(glInteger(GL_CULL_FACE_MODE), GL_BACK);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_EQ(glInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
  EXPECT_EQ(glInteger(GL_DEPTH_WRITEMASK), GL_FALSE);
  EXPECT_EQ(device->resetState(), 0);
  EXPECT_EQ(device->destroyRasteriserState(rasteriser), 0);
  EXPECT_EQ(device->destroyBlendState(blend), 0);
  EXPECT_EQ(device->destroyDepthStencilState(depth), 0);
  EXPECT_EQ(device->gl().errors(), 0u);
}

// The state object stays the same and the colour alone changes. Factors, enables and masks must
// therefore not be sent again, which the total of one call proves.
TEST_P(GfxShadowing, ANewBlendColourIssuesOnlyBlendColor) {
  KtGfxBlendDesc desc;
  desc.blendEnable = 1;
  desc.source = kGfxBlendConstant;
  KtGfxBlendState* blend = device->createBlendState(&desc);
  const uint32_t first = ktGfxPackColour(1, 2, 3, 4);
  const uint32_t second = ktGfxPackColour(255, 0, 51, 255);
  ASSERT_EQ(device->setBlendState(blend, &first), 0);
  device->gl().resetCounts();
  ASSERT_EQ(device->setBlendState(blend, &second), 0);
  EXPECT_EQ(device->gl().total(), 1u);
  EXPECT_EQ(device->gl().count(KtGlCalls::kBlendColor), 1u);
  GLfloat value[4] = {};
  glGetFloatv(GL_BLEND_COLOR, value);
  // 255 becomes 1.0 and 51 / 255 becomes 0.2. Red and blue differ on purpose: with the channels
  // swapped, these two values would trade places.
  EXPECT_FLOAT_EQ(value[0], 1.0f);
  EXPECT_FLOAT_EQ(value[2], 0.2f);
  EXPECT_EQ(device->resetState(), 0);
  EXPECT_EQ(device->destroyBlendState(blend), 0);
}

TEST_P(GfxShadowing, TextureBindsOncePerUnitAndActivatesAUnitOnlyWhenItChanges) {
  // Two by two texels of four bytes each.
  const uint8_t bgra[16] = {};
  KtGfxTexture2DDesc desc;
  desc.width = 2;
  desc.height = 2;
  desc.levelCount = 1;
  desc.format = kGfxFormatBGRA8;
  KtGfxInitialData data;
  data.data = bgra;
  KtGfxTexture2D* texture = device->createTexture2D(&desc, &data);
  ASSERT_NE(texture, nullptr);
  // Creating the texture makes GL calls of its own, which must not count for the bind.
  device->gl().resetCounts();
  ASSERT_EQ(device->setPSTexture2D(3, texture), 0);
  EXPECT_EQ(device->gl().count(KtGlCalls::kActiveTexture), 1u);
  EXPECT_EQ(device->gl().count(KtGlCalls::kBindTexture), 1u);
  device->gl().resetCounts();
  ASSERT_EQ(device->setPSTexture2D(3, texture), 0);
  EXPECT_EQ(device->gl().total(), 0u);
  ASSERT_EQ(device->setPSTexture2D(4, texture), 0);
  // The repeat on unit 3 made no calls and the counter was not reset since, so both ones belong to
  // the move to unit 4.
  EXPECT_EQ(device->gl().count(KtGlCalls::kActiveTexture), 1u);
  EXPECT_EQ(device->gl().count(KtGlCalls::kBindTexture), 1u);
  // GL reports a texture binding for the active unit, so the reads of GL_TEXTURE_BINDING_2D below
  // speak of unit 4 as long as it stays active.
  EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE4);
  const GLint name = glInteger(GL_TEXTURE_BINDING_2D);
  EXPECT_NE(name, 0);
  // Creating another texture binds it for its upload and puts unit 4's texture back.
  KtGfxTexture2D* other = device->createTexture2D(&desc, &data);
  ASSERT_NE(other, nullptr);
  // The upload has to bind the new texture somewhere. If the old binding were not put back, the
  // device would believe that unit 4 still held its texture and skip a bind that is needed.
  EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), name);
  // A null texture empties the unit.
  ASSERT_EQ(device->setPSTexture2D(4, nullptr), 0);
  EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0);
  EXPECT_EQ(device->destroyTexture2D(other), 0);
  // The texture is still set on unit 3 at this point, so this also destroys a texture that is in
  // use.
  EXPECT_EQ(device->destroyTexture2D(texture), 0);
  EXPECT_EQ(device->gl().errors(), 0u);
}

// Attribute arrays stay enabled in GL until they are disabled. If the narrow shader left those of
// the wide one on, the next draw would still have them enabled with pointers into whatever buffer
// they were last given.
TEST_P(GfxShadowing, AShaderWithFewerAttributesDisablesExactlyTheRest) {
  const char* wide =
      "attribute vec2 a_position;\nattribute vec4 a_colour;\nattribute vec2 a_texCoord0;\nvarying vec4 v_c;\n"
      "void main() { v_c = a_colour + vec4(a_texCoord0, 0.0, 0.0); gl_Position = vec4(a_position, 0.0, 1.0); }\n";
  const char* narrow = "attribute vec2 a_position;\nvarying vec4 v_c;\n"
                       "void main() { v_c = vec4(1.0); gl_Position = vec4(a_position, 0.0, 1.0); }\n";
  const char* pixel = "precision mediump float;\nvarying vec4 v_c;\nvoid main() { gl_FragColor = v_c; }\n";
  KtGfxVertexShader* wideVs = device->createVertexShader(wide, static_cast<uint32_t>(strlen(wide)));
  KtGfxVertexShader* narrowVs = device->createVertexShader(narrow, static_cast<uint32_t>(strlen(narrow)));
  KtGfxPixelShader* ps = device->createPixelShader(pixel, static_cast<uint32_t>(strlen(pixel)));
  ASSERT_TRUE(wideVs && narrowVs && ps);
  // Position, colour and texture coordinates take 8, 4 and 8 bytes, so a vertex is 20 bytes long,
  // the stride passed to setVertexBuffer below.
  const KtGfxVertexElement elements[] = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat2, 0, 1},
                                         {0, kGfxSemanticColour, 0, kGfxVertexUByte4N, 8, 1},
                                         {0, kGfxSemanticTexCoord, 0, kGfxVertexFloat2, 12, 1}};
  KtGfxVertexLayout* layout = device->createVertexLayout(elements, 3, wideVs);
  KtGfxBoundVertexShader* wideBound = device->createBoundVertexShader(wideVs, layout);
  // The layout was created with the wide shader and serves the narrow one as well: binding picks
  // out the elements that the given shader reads.
  KtGfxBoundVertexShader* narrowBound = device->createBoundVertexShader(narrowVs, layout);
  ASSERT_TRUE(layout && wideBound && narrowBound);
  KtGfxVertexBufferDesc desc;
  desc.byteSize = 3 * 20;
  // Filled with no data, since this test looks at attribute state and not at pixels.
  KtGfxVertexBuffer* vb = device->createVertexBuffer(&desc, nullptr);
  useScreen();
  ASSERT_EQ(device->setVertexBuffer(0, vb, 20, 0), 0);
  ASSERT_EQ(device->setPixelShader(ps), 0);
  ASSERT_EQ(device->setBoundVertexShader(wideBound), 0);
  ASSERT_EQ(device->draw(0, 1), 0);
  // Locations are the linker's: read them from the bound shaders.
  const auto& wideAttributes = static_cast<KtGfxBoundVertexShaderIOS*>(wideBound)->attributes;
  ASSERT_EQ(static_cast<KtGfxBoundVertexShaderIOS*>(wideBound)->attributeCount, 3u);
  ASSERT_EQ(static_cast<KtGfxBoundVertexShaderIOS*>(narrowBound)->attributeCount, 1u);
  const GLuint position = static_cast<KtGfxBoundVertexShaderIOS*>(narrowBound)->attributes[0].location;
  // The bound attributes follow the order of the layout, so entries 1 and 2 are the colour and the
  // texture coordinates.
  const GLuint others[] = {wideAttributes[1].location, wideAttributes[2].location};
  GLint enabled = 0;
  for (const KtGfxBoundAttribute& a : wideAttributes) {
    // The array is longer than attributeCount, and entries with no components are unused ones
    // whose location means nothing.
    if (a.components == 0) continue;
    glGetVertexAttribiv(a.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_TRUE) << a.location;
  }
  device->gl().resetCounts();
  ASSERT_EQ(device->setBoundVertexShader(narrowBound), 0);
  ASSERT_EQ(device->draw(0, 1), 0);
  // Three arrays were on and one is still read, so two are switched off. No enable is needed
  // because a_position keeps its location in both programs.
  EXPECT_EQ(device->gl().count(KtGlCalls::kDisableVertexAttribArray), 2u);
  EXPECT_EQ(device->gl().count(KtGlCalls::kEnableVertexAttribArray), 0u);
  for (GLuint location : others) {
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_FALSE) << location;
  }
  glGetVertexAttribiv(position, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, GL_TRUE);
  // The same shader and offset again: no attribute call at all.
  device->gl().resetCounts();
  ASSERT_EQ(device->draw(0, 1), 0);
  EXPECT_EQ(device->gl().count(KtGlCalls::kVertexAttribPointer), 0u);
  // The single call left is the draw itself.
  EXPECT_EQ(device->gl().total(), 1u);
  EXPECT_EQ(device->resetState(), 0);
  EXPECT_EQ(device->destroyVertexBuffer(vb), 0);
  EXPECT_EQ(device->destroyBoundVertexShader(narrowBound), 0);
  EXPECT_EQ(device->destroyBoundVertexShader(wideBound), 0);
  EXPECT_EQ(device->destroyVertexLayout(layout), 0);
  EXPECT_EQ(device->destroyPixelShader(ps), 0);
  EXPECT_EQ(device->destroyVertexShader(narrowVs), 0);
  EXPECT_EQ(device->destroyVertexShader(wideVs), 0);
  EXPECT_EQ(device->gl().errors(), 0u);
}

// The rectangle is given as left, top, right, bottom from the top of the target, while GL wants
// the lower left corner and a size. For 10, 20, 110, 70 on a target 480 high, y is 480 - 70 = 410,
// the width 110 - 10 = 100 and the height 70 - 20 = 50.
TEST_P(GfxShadowing, ScissorRectangleIsTurnedToTheTargetsBottomLeftOrigin) {
  KtGfxRenderTarget2DDesc desc;
  desc.width = 128;
  desc.height = 480;
  KtGfxRenderTarget2D* target = device->createRenderTarget2D(&desc);
  ASSERT_NE(target, nullptr);
  KtGfxRenderTargetSetupDesc setupDesc;
  setupDesc.colour[0] = target;
  KtGfxRenderTargetSetup* setup = device->createRenderTargetSetup(&setupDesc);
  ASSERT_NE(setup, nullptr);
  // The target has to be current before the rectangle is set, because the turn uses its height.
  ASSERT_EQ(device->setRenderTargetSetup(setup, 0), 0);
  ASSERT_EQ(device->setScissorRect(10, 20, 110, 70), 0);
  GLint box[4] = {};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(box[0], 10);
  EXPECT_EQ(box[1], 410);
  EXPECT_EQ(box[2], 100);
  EXPECT_EQ(box[3], 50);
  // Already current: the framebuffer is not bound again, viewport and scissor are.
  device->gl().resetCounts();
  ASSERT_EQ(device->setRenderTargetSetup(setup, 0), 0);
  EXPECT_EQ(device->gl().count(KtGlCalls::kBindFramebuffer), 0u);
  // Viewport and scissor are sent again even for the same setup, so a caller must expect
  // setRenderTargetSetup to overwrite its own.
  EXPECT_EQ(device->gl().count(KtGlCalls::kViewport), 1u);
  EXPECT_EQ(device->destroyRenderTargetSetup(setup), 0);
  EXPECT_EQ(device->destroyRenderTarget2D(target), 0);
  EXPECT_EQ(device->gl().errors(), 0u);
}

TEST_P(GfxShadowing, StencilReferenceReachesGlAndANewOneReissuesOnlyTheFunctions) {
  // GL reports the reference clamped to the stencil bits of the bound target: give it eight.
  KtGfxRenderTarget2DDesc colourDesc;
  colourDesc.width = colourDesc.height = 16;
  KtGfxDepthStencilTargetDesc depthDesc;
  depthDesc.width = depthDesc.height = 16;
  depthDesc.format = kGfxFormatDepth24Stencil8;
  KtGfxRenderTarget2D* colour = device->createRenderTarget2D(&colourDesc);
  KtGfxDepthStencilTarget* depth = device->createDepthStencilTarget(&depthDesc);
  KtGfxRenderTargetSetupDesc setupDesc;
  setupDesc.colour[0] = colour;
  setupDesc.depth = depth;
  KtGfxRenderTargetSetup* setup = device->createRenderTargetSetup(&setupDesc);
  ASSERT_NE(setup, nullptr);
  ASSERT_EQ(device->setRenderTargetSetup(setup, 0), 0);
  // Checks what the test rests on: with fewer stencil bits GL would report a clamped reference,
  // and the comparisons with 7 and 9 would mean nothing.
  EXPECT_EQ(glInteger(GL_STENCIL_BITS), 8);
  KtGfxDepthStencilDesc desc;
  desc.stencilTest = 1;
  desc.stencilWriteMask = 0xFF;
  // Front and back are described separately, and both are set so that the reference can be read
  // back for either face.
  desc.frontCompare = kGfxCompareEqual;
  desc.backCompare = kGfxCompareEqual;
  KtGfxDepthStencilState* state = device->createDepthStencilState(&desc);
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(device->setDepthStencilState(state, 7), 0);
  EXPECT_EQ(glInteger(GL_STENCIL_REF), 7);
  EXPECT_EQ(glInteger(GL_STENCIL_BACK_REF), 7);
  EXPECT_EQ(glInteger(GL_STENCIL_FUNC), GL_EQUAL);
  device->gl().resetCounts();
  ASSERT_EQ(device->setDepthStencilState(state, 9), 0);
  // One call for the front and one for the back. The total of two shows that masks, operations and
  // enables are left alone when the reference alone changes.
  EXPECT_EQ(device->gl().count(KtGlCalls::kStencilFuncSeparate), 2u);
  EXPECT_EQ(device->gl().total(), 2u);
  EXPECT_EQ(glInteger(GL_STENCIL_REF), 9);
  EXPECT_EQ(device->resetState(), 0);
  EXPECT_EQ(device->destroyDepthStencilState(state), 0);
  EXPECT_EQ(device->destroyRenderTargetSetup(setup), 0);
  EXPECT_EQ(device->destroyDepthStencilTarget(depth), 0);
  EXPECT_EQ(device->destroyRenderTarget2D(colour), 0);
  EXPECT_EQ(device->gl().errors(), 0u);
}

// Four vertices as a strip make two triangles. The plain draw counts one call and two primitives,
// and the draw with three instances counts three calls and six primitives. That gives 4 and 8.
TEST_P(GfxShadowing, StatisticsCountDrawsAndPrimitivesUntilReset) {
  const KtGfxTestVertex vertices[] = {
      {-1.0f, -1.0f, {255, 0, 0, 255}}, {1.0f, -1.0f, {255, 0, 0, 255}}, {-1.0f, 1.0f, {255, 0, 0, 255}},
      {1.0f, 1.0f, {255, 0, 0, 255}}};
  KtGfxTestDrawing drawing(*device, vertices, 4);
  ASSERT_TRUE(drawing.ready());
  useScreen();
  drawing.bind();
  ASSERT_EQ(device->setPrimitiveTopology(kGfxTriangleStrip), 0);
  ASSERT_EQ(device->draw(0, 2), 0);
  ASSERT_EQ(device->drawInstanced(0, 2, 3), 0);
  // The pointer leads to the live counters, so the same one shows the zeros after the reset
  // without being fetched again.
  const KtGfxFrameStatistics* stats = device->getFrameStatistics();
  EXPECT_EQ(stats->drawCalls, 4u);
  EXPECT_EQ(stats->primitives, 8u);
  ASSERT_EQ(device->resetFrameStatistics(), 0);
  EXPECT_EQ(stats->drawCalls, 0u);
  EXPECT_EQ(stats->primitives, 0u);
  EXPECT_EQ(device->gl().errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, GfxShadowing, ::testing::Values(3, 2), ktGfxEsName);

using GfxShaders = GfxDevice;

// One source serves both stages: the undeclared name breaks it for each of them. A failed compile
// is not a GL error, so the caller learns of it from the null and the log, and the error count
// stays at zero.
TEST_P(GfxShaders, ASourceThatDoesNotCompileMakesNoShaderAndSaysWhy) {
  KtCaptureLog log;
  const char* broken = "void main() { gl_Position = undefined_thing; }\n";
  EXPECT_EQ(device->createVertexShader(broken, static_cast<uint32_t>(strlen(broken))), nullptr);
  EXPECT_TRUE(log.contains("Vertex shader compile error")) << log.text();
  EXPECT_EQ(device->createPixelShader(broken, static_cast<uint32_t>(strlen(broken))), nullptr);
  EXPECT_TRUE(log.contains("Pixel shader compile error")) << log.text();
  EXPECT_EQ(device->gl().errors(), 0u);
}

TEST_P(GfxShaders, ADrawWithoutAVertexBufferIsSkippedInsteadOfReadingClientMemory) {
  const KtGfxTestVertex vertices[] = {
      {-1.0f, -1.0f, {255, 0, 0, 255}}, {1.0f, -1.0f, {255, 0, 0, 255}}, {-1.0f, 1.0f, {255, 0, 0, 255}}};
  KtGfxTestDrawing drawing(*device, vertices, 3);
  ASSERT_TRUE(drawing.ready());
  useScreen();
  drawing.bind();
  // Taken away after everything else has been bound, so the missing buffer is the one reason for
  // skipping the draw. With no array buffer bound, ES takes an attribute's offset as an address in
  // the program's own memory.
  ASSERT_EQ(device->setVertexBuffer(0, nullptr, 0, 0), 0);
  KtCaptureLog log;
  device->gl().resetCounts();
  // Answers 0 although nothing was drawn. The log line and the unchanged statistics are the signs
  // of the skip.
  EXPECT_EQ(device->draw(0, 1), 0);
  EXPECT_EQ(device->gl().count(KtGlCalls::kDrawArrays), 0u);
  EXPECT_EQ(device->getFrameStatistics()->drawCalls, 0u);
  EXPECT_TRUE(log.contains("draw without a vertex buffer skipped")) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Modes, GfxShaders, ::testing::Values(3, 2), ktGfxEsName);
