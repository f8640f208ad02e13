// The OpenGL ES device's life cycle and its immediate context: shadowed state, binding, drawing,
// render-target selection, back buffers and present.
#include "gfx/ios/kt_gfx_ios.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "platform/ios/vyr_view.h"

#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>

namespace {

// Looked up with topology - 1 in setPrimitiveTopology, so the order must follow the topology
// values from kGfxPointList to kGfxTriangleStrip.
constexpr GLenum kModes[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP};

// Vertices (or indices) that n primitives of a GL mode take.
GLsizei vertexCount(GLenum mode, uint32_t n) {
  // Strips share vertices: 10 triangles take 30 as a list but 12 as a strip, and 10 lines take 20
  // or 11. Points take one each.
  switch (mode) {
    case GL_LINES: return static_cast<GLsizei>(2 * n);
    case GL_LINE_STRIP: return static_cast<GLsizei>(n + 1);
    case GL_TRIANGLES: return static_cast<GLsizei>(3 * n);
    case GL_TRIANGLE_STRIP: return static_cast<GLsizei>(n + 2);
    default: return static_cast<GLsizei>(n);
  }
}

// The indices of the first primitive alone.
GLsizei firstPrimitiveCount(GLenum mode) {
  // Lists and strips need the same number here, because sharing only begins with the second
  // primitive.
  if (mode == GL_POINTS) return 1;
  if (mode == GL_LINES || mode == GL_LINE_STRIP) return 2;
  return 3;
}

// Takes one byte of a packed colour to the range 0 to 1. The callers read red at shift 0 and alpha
// at shift 24, so 0x80000000 gives alpha 128 / 255, about 0.5.
float channel(uint32_t colour, int shift) { return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f; }

} // namespace

// Makes no GL call. The steps that can fail are left to initialise, which create runs next,
// because a constructor has no result to report them with.
KtGfxIOS::KtGfxIOS(KtIAllocPool* allocator, KtGfxShell& shell, const KtGlCalls::Backend& gl)
    : m_allocator(allocator),
      m_shell(shell),
      m_gl(gl),
      m_depthStencilStates(allocator),
      m_blendStates(allocator),
      m_rasteriserStates(allocator),
      m_vertexShaders(allocator),
      m_pixelShaders(allocator) {
  // Capacity 0 allocates nothing and cannot fail; the lists grow without a limit.
  (void)m_depthStencilStates.setCapacity(0, KtVector<KtGfxDepthStencilStateIOS*>::kUnbounded);
  (void)m_blendStates.setCapacity(0, KtVector<KtGfxBlendStateIOS*>::kUnbounded);  // capacity 0: cannot fail
  (void)m_rasteriserStates.setCapacity(0, KtVector<KtGfxRasteriserStateIOS*>::kUnbounded);  // capacity 0: cannot fail
  (void)m_vertexShaders.setCapacity(0, KtVector<KtGfxVertexShaderIOS*>::kUnbounded);  // capacity 0: cannot fail
  (void)m_pixelShaders.setCapacity(0, KtVector<KtGfxPixelShaderIOS*>::kUnbounded);  // capacity 0: cannot fail
}

// Needs the GL context still current, since it deletes the pipeline. The default states sit in the
// state lists like those made for callers, so deleting them through their own pointers as well
// would free them twice.
KtGfxIOS::~KtGfxIOS() {
  for (KtGfxMappedVertexBufferIOS* m : m_vertexMappings) ktPoolDelete(m_allocator, m);
  for (KtGfxMappedIndexBufferIOS* m : m_indexMappings) ktPoolDelete(m_allocator, m);
  // A start that fails before the pipeline is generated has none to delete.
  if (m_pipeline != 0) m_gl.DeleteProgramPipelines(1, &m_pipeline);
  // States the callers still hold go with the device.
  for (KtGfxDepthStencilStateIOS* s : m_depthStencilStates) ktPoolDelete(m_allocator, s);
  for (KtGfxBlendStateIOS* s : m_blendStates) ktPoolDelete(m_allocator, s);
  for (KtGfxRasteriserStateIOS* s : m_rasteriserStates) ktPoolDelete(m_allocator, s);
  // tear-down: the memory goes back and nothing is left to report to
  if (m_readBack != nullptr) (void)m_allocator->deallocate(m_readBack);
}

// Construction and start-up are separate steps, and the caller gets either a fully started device
// or null. A start that fails halfway goes through the normal destructor, so that must cope with a
// partly built device.
KtGfxIOS* KtGfxIOS::create(KtIAllocPool* allocator, KtGfxShell& shell, const KtGlCalls::Backend& gl) {
  KtGfxIOS* device = ktPoolNew<KtGfxIOS>(allocator, allocator, shell, gl);
  if (device == nullptr) return nullptr;
  if (device->initialise() != 0) {
    // undoing a failed start; the null result already says it failed
    (void)destroy(device);
    return nullptr;
  }
  return device;
}

// Accepts null. The device returns to the allocator it was created from, so the caller need not
// supply it. The result is 0 in either case.
KtErrorCode KtGfxIOS::destroy(KtGfxIOS* device) {
  if (device != nullptr) ktPoolDelete(device->m_allocator, device);
  return 0;
}

// The order matters: features are read before the pipeline check, and the default states are
// created before resetState, which binds them. Needs a current GL context. After an error the
// device is only fit for destroy, as create does.
KtErrorCode KtGfxIOS::initialise() {
  // These sizes stand until getBackBuffer refreshes the record from a view. Until then
  // targetHeight uses this height to flip scissor rectangles when no render-target setup is
  // chosen.
  m_backBuffers[0].width = 1024;
  m_backBuffers[0].height = 768;
  // The version the shell asked for: Mesa answers an ES 2 request with a 3.2 context.
  m_es3 = m_shell.apiVersion() >= 3;
  readFeatures();
  KT_FAIL_IF(!m_features.pipelines, KtGfxCode::kUnsupported,
             "graphics device: the context has no program pipelines (ES 3.1 or separate shader objects)");
  m_gl.GenProgramPipelines(1, &m_pipeline);
  m_gl.BindProgramPipeline(m_pipeline);
  if (KtErrorCode rc = createMappings(); rc != 0) return rc;
  if (KtErrorCode rc = createDefaultStates(); rc != 0) return rc;
  (void)resetState();  // always 0
  // Winding is set here and not in resetState, so a later setFrontFace outlasts a state reset.
  m_gl.FrontFace(GL_CW);
  m_gl.Disable(GL_DITHER);
  return 0;
}

// Uses m_es3, so initialise must set that first. Missing version or extension strings count as
// version 0.0 and an empty list, which leaves only the features that m_es3 grants by itself.
void KtGfxIOS::readFeatures() {
  const char* version = reinterpret_cast<const char*>(m_gl.GetString(GL_VERSION));
  const char* extensions = reinterpret_cast<const char*>(m_gl.GetString(GL_EXTENSIONS));
  if (extensions == nullptr) extensions = "";
  // Whole names only: one extension's name can begin another's.
  auto has = [extensions](const char* name) {
    const size_t length = std::strlen(name);
    // Goes on after a partial match. Looking for GL_A_b in "GL_A_b_c GL_A_b", the first hit ends
    // at an underscore and is passed over, and the second ends the string and counts.
    for (const char* at = std::strstr(extensions, name); at != nullptr; at = std::strstr(at + 1, name)) {
      if ((at == extensions || at[-1] == ' ') && (at[length] == 0 || at[length] == ' ')) return true;
    }
    return false;
  };
  int major = 0;
  int minor = 0;
  // "OpenGL ES 3.2 ..." gives 3 and 2. Text of another shape leaves both at 0, so that only the
  // extension can then grant pipelines.
  if (version != nullptr) (void)std::sscanf(version, "OpenGL ES %d.%d", &major, &minor);
  m_features.bgra = has("GL_EXT_texture_format_BGRA8888");
  m_features.discard = m_es3 || has("GL_EXT_discard_framebuffer");
  m_features.depthTextures = m_es3 || has("GL_OES_depth_texture");
  // Tests the version the context reports, not the one the shell asked for, so an ES 2 request
  // answered with a 3.2 context still has pipelines.
  m_features.pipelines = has("GL_EXT_separate_shader_objects") || major > 3 || (major == 3 && minor >= 1);
  if (has("GL_EXT_texture_filter_anisotropic")) {
    GLint maxAnisotropy = 0;
    // Without the extension this query is not a valid GL enum, so it is asked only when the
    // extension is listed.
    m_gl.GetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
    m_features.maxAnisotropy = static_cast<float>(maxAnisotropy);
  }
}

// Allocates the whole fixed set up front. If one allocation fails, those already made stay in the
// arrays, where the destructor finds them, and the free counts are not raised.
KtErrorCode KtGfxIOS::createMappings() {
  for (uint32_t i = 0; i < kMappings; ++i) {
    m_vertexMappings[i] = ktPoolNew<KtGfxMappedVertexBufferIOS>(m_allocator);
    m_indexMappings[i] = ktPoolNew<KtGfxMappedIndexBufferIOS>(m_allocator);
    KT_FAIL_IF(m_vertexMappings[i] == nullptr || m_indexMappings[i] == nullptr, KtErr::kNoMemory,
               "graphics device: no memory for its buffer mappings");
  }
  m_freeVertexMappings = kMappings;
  m_freeIndexMappings = kMappings;
  return 0;
}

KtErrorCode KtGfxIOS::createDefaultStates() {
  // Room for the defaults first, so that they are always listed (and freed with the lists).
  KT_FAIL_IF(m_rasteriserStates.setCapacity(4, KtVector<KtGfxRasteriserStateIOS*>::kUnbounded) != 0 ||
                 m_blendStates.setCapacity(4, KtVector<KtGfxBlendStateIOS*>::kUnbounded) != 0 ||
                 m_depthStencilStates.setCapacity(4, KtVector<KtGfxDepthStencilStateIOS*>::kUnbounded) != 0,
             KtErr::kNoMemory, "graphics device: no memory for its state lists");
  // The setters fall back to the states built from these default descriptions when they are passed
  // null.
  const KtGfxRasteriserDesc rasteriser;
  const KtGfxBlendDesc blend;
  const KtGfxDepthStencilDesc depthStencil;
  m_defaultRasteriser = static_cast<KtGfxRasteriserStateIOS*>(createRasteriserState(&rasteriser));
  m_defaultBlend = static_cast<KtGfxBlendStateIOS*>(createBlendState(&blend));
  m_defaultDepthStencil = static_cast<KtGfxDepthStencilStateIOS*>(createDepthStencilState(&depthStencil));
  // One check covers all three. A default that did get created is already in its list, so the
  // failed start frees it there.
  KT_FAIL_IF(!m_defaultRasteriser || !m_defaultBlend || !m_defaultDepthStencil, KtErr::kNoMemory,
             "graphics device: no memory for its default states");
  return 0;
}

// Brings GL and the shadow copies back to one known state. Code that changes GL without going
// through the setters can call this to make the two agree again. Viewport, scissor rectangle,
// winding and framebuffer are left alone.
KtErrorCode KtGfxIOS::resetState() {
  m_topology = kGfxTriangleList;
  m_drawMode = GL_TRIANGLES;
  // Clearing the shadow pointers makes the three setters below issue their GL calls. Otherwise,
  // with shadowing on, a default state that is already current would be taken as set and skipped.
  m_blendState = nullptr;
  m_rasteriserState = nullptr;
  m_depthStencilState = nullptr;
  const uint32_t black = 0;
  // The setters only fail on a missing state, and the defaults exist by now.
  (void)setBlendState(m_defaultBlend, &black);
  (void)setRasteriserState(m_defaultRasteriser);  // default state: cannot fail
  (void)setDepthStencilState(m_defaultDepthStencil, 0);  // default state: cannot fail
  m_vertexBuffer = nullptr;
  // With neither a set-up shader nor a bound one, the first draw after a shader is bound specifies
  // its attributes afresh.
  m_setUpShader = nullptr;
  m_setUpOffset = 0;
  m_boundVertexShader = nullptr;
  m_pixelShader = nullptr;
  // Each unit is emptied whatever its shadow says, because the shadow may be what is out of step
  // with GL.
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    m_gl.ActiveTexture(GL_TEXTURE0 + unit);
    m_gl.BindTexture(GL_TEXTURE_2D, 0);
    m_units[unit] = TextureUnit{};
  }
  // The loop leaves the last unit active. bindUnit trusts m_activeUnit to match GL, so both go
  // back to 0 together.
  m_activeUnit = 0;
  m_gl.ActiveTexture(GL_TEXTURE0);
  m_gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  // GL no longer has an element buffer: an indexed draw would read client memory at the offset.
  m_indexBuffer = nullptr;
  // The mask must mirror GL exactly: setUpAttributes enables and disables only where this mask and
  // the shader's differ.
  m_enabledAttributes = 0;
  for (GLuint i = 0; i < kAttributes; ++i) m_gl.DisableVertexAttribArray(i);
  return 0;
}

// Clears the bound framebuffer. GL applies the current scissor and write masks to a clear, so a
// depth-stencil state with depth writes off also stops the depth clear. Flags of 0 make no GL
// call.
KtErrorCode KtGfxIOS::clear(uint32_t flags, const uint32_t* colour, float depth, int32_t stencil) {
  if (flags == 0) return 0;
  GLbitfield mask = 0;
  if (flags & kGfxClearColour) {
    // A null colour clears to transparent black. With red in the low byte, 0xFF0000FF is opaque
    // red.
    const uint32_t c = colour != nullptr ? *colour : 0;
    m_gl.ClearColor(channel(c, 0), channel(c, 8), channel(c, 16), channel(c, 24));
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & kGfxClearDepth) {
    m_gl.ClearDepthf(depth);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & kGfxClearStencil) {
    m_gl.ClearStencil(stencil);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  m_gl.Clear(mask);
  return 0;
}

// Runs at draw time, so that shader, buffer and offset can be set in any order beforehand. It
// describes the vertex layout to GL and enables just the attributes in the shader's mask.
void KtGfxIOS::setUpAttributes() {
  KtGfxBoundVertexShaderIOS* shader = m_boundVertexShader;
  // A new offset is caught by the comparison here. A new buffer is not, so setVertexBuffer clears
  // m_setUpShader: GL ties each attribute pointer to the buffer bound when the pointer is
  // specified.
  if (m_shadowing && shader == m_setUpShader && m_vertexOffset == m_setUpOffset) return;
  m_setUpShader = shader;
  m_setUpOffset = m_vertexOffset;
  const uint32_t mask = shader != nullptr ? shader->mask : 0;
  if (shader != nullptr) {
    m_stride = shader->stride;
    for (uint32_t i = 0; i < shader->attributeCount; ++i) {
      const KtGfxBoundAttribute& a = shader->attributes[i];
      const uint32_t bit = 1u << a.location;
      if ((mask & bit) != 0 && (m_enabledAttributes & bit) == 0) m_gl.EnableVertexAttribArray(a.location);
      // With a buffer bound, GL reads the pointer argument as a byte offset into it. A vertex
      // offset of 256 and an attribute at 12 give 268.
      const uintptr_t offset = m_vertexOffset + a.offset;
      m_gl.VertexAttribPointer(a.location, a.components, a.type, a.normalised, static_cast<GLsizei>(m_stride),
                               reinterpret_cast<const void*>(offset));
    }
  }
  // Turns off what an earlier shader enabled and this one lacks, or GL would go on fetching
  // through old pointers. With 0b111 enabled and a mask of 0b011, location 2 is disabled. No
  // shader means a mask of 0, so everything goes off.
  for (GLuint location = 0; location < kAttributes; ++location) {
    const uint32_t bit = 1u << location;
    if ((m_enabledAttributes & bit) != 0 && (mask & bit) == 0) m_gl.DisableVertexAttribArray(location);
  }
  m_enabledAttributes = mask;
}

bool KtGfxIOS::readyToDraw() {
  // Must come before the test, since it decides which attributes are enabled. A shader without
  // attributes can draw with no vertex buffer.
  setUpAttributes();
  // Enabled attributes without a buffer would make GL read client memory at the offsets.
  if (m_enabledAttributes != 0 && m_vertexBuffer == nullptr) {
    KtLog::outputArgs("GFX", "draw without a vertex buffer skipped\n");
    return false;
  }
  return true;
}

// The device keeps the pointer and never deletes the sink, so the sink must stay alive until it is
// replaced or the device goes.
void KtGfxIOS::setFrameSink(KtGfxFrameSink* sink, bool drawWantedOnly) {
  m_frameSink = sink;
  // Tied to a non-null sink, because updateSkipDraws calls the sink without a test of its own once
  // this is true.
  m_drawWantedOnly = sink != nullptr && drawWantedOnly;
  updateSkipDraws();
}

void KtGfxIOS::updateSkipDraws() {
  // Drawing stops only when neither the current frame nor the next two are wanted. If the sink
  // wants frame 12, frames 10 and 11 are drawn as well.
  m_skipDraws = m_drawWantedOnly && !m_frameSink->wantsFrame(m_framesPresented) &&
                !m_frameSink->wantsFrame(m_framesPresented + 1) && !m_frameSink->wantsFrame(m_framesPresented + 2);
}

// A skipped draw is still counted, so the statistics read the same as if it had been issued.
bool KtGfxIOS::skipDraw(uint32_t primitiveCount) {
  if (!m_skipDraws) return false;
  ++m_statistics.drawCalls;
  m_statistics.primitives += primitiveCount;
  return true;
}

// The skip test comes first, so a skipped draw touches no GL state; the attributes are set up by
// the next real one. A draw dropped for want of a vertex buffer still returns 0 but is not
// counted.
KtErrorCode KtGfxIOS::draw(uint32_t firstVertex, uint32_t primitiveCount) {
  if (skipDraw(primitiveCount)) return 0;
  if (!readyToDraw()) return 0;
  m_gl.DrawArrays(m_drawMode, static_cast<GLint>(firstVertex), vertexCount(m_drawMode, primitiveCount));
  ++m_statistics.drawCalls;
  m_statistics.primitives += primitiveCount;
  return 0;
}

// Without an index buffer nothing is drawn or counted, and the result is still 0.
KtErrorCode KtGfxIOS::drawIndexed(uint32_t firstIndex, uint32_t primitiveCount, int32_t baseVertex) {
  if (m_indexBuffer == nullptr) return 0;
  GLenum type = GL_UNSIGNED_BYTE;
  // Becomes a byte offset into the bound index buffer: a firstIndex of 6 is 12 with 16-bit indices
  // and 24 with 32-bit ones. Any other format is treated as one byte per index.
  uintptr_t offset = firstIndex;
  if (m_indexBuffer->desc.indexFormat == kGfxIndex32) {
    type = GL_UNSIGNED_INT;
    offset *= 4;
  } else if (m_indexBuffer->desc.indexFormat == kGfxIndex16) {
    type = GL_UNSIGNED_SHORT;
    offset *= 2;
  }
  // DrawElements has no base vertex to pass on, so a non-zero one is refused. The test sits before
  // skipDraw, so the error shows in skipped frames too.
  if (baseVertex != 0) return KtError::setLast(KtErr::kInvalid);
  if (skipDraw(primitiveCount)) return 0;
  if (!readyToDraw()) return 0;
  const void* indices = reinterpret_cast<const void*>(offset);
  // Keeps the state set-up and the call itself but draws a single primitive, and leaves the
  // statistics untouched.
  if (m_drawFirstPrimitiveOnly) {
    m_gl.DrawElements(m_drawMode, firstPrimitiveCount(m_drawMode), type, indices);
    return 0;
  }
  m_gl.DrawElements(m_drawMode, vertexCount(m_drawMode, primitiveCount), type, indices);
  ++m_statistics.drawCalls;
  m_statistics.primitives += primitiveCount;
  return 0;
}

// Instancing is done by repetition: 3 instances are 3 GL draws and count as 3 draw calls. Nothing
// tells the shader which instance it is drawing.
KtErrorCode KtGfxIOS::drawInstanced(uint32_t firstVertex, uint32_t primitiveCount, uint32_t instanceCount) {
  for (uint32_t i = 0; i < instanceCount; ++i) (void)draw(firstVertex, primitiveCount);  // always 0
  return 0;
}

KtErrorCode KtGfxIOS::drawIndexedInstanced(uint32_t firstIndex, uint32_t primitiveCount, int32_t baseVertex,
                                           uint32_t instanceCount) {
  for (uint32_t i = 0; i < instanceCount; ++i) {
    // Stops at the first error. The arguments are the same each time, so a refused base vertex
    // already fails on the first pass.
    if (KtErrorCode rc = drawIndexed(firstIndex, primitiveCount, baseVertex); rc != 0) return rc;
  }
  return 0;
}

// The unnamed arguments are ignored: one vertex buffer is tracked, and setUpAttributes takes the
// stride from the bound shader. The offset is only stored here and reaches GL at the next draw.
KtErrorCode KtGfxIOS::setVertexBuffer(uint32_t, KtGfxVertexBuffer* buffer, uint32_t, uint32_t offset) {
  auto* ios = static_cast<KtGfxVertexBufferIOS*>(buffer);
  if (!m_shadowing || ios != m_vertexBuffer) {
    m_vertexBuffer = ios;
    m_gl.BindBuffer(GL_ARRAY_BUFFER, ios != nullptr ? ios->buffer : 0);
    m_setUpShader = nullptr;
  }
  m_vertexOffset = offset;
  return 0;
}

// Binds without a shadow test, so it issues the call even for the buffer already set. Null binds 0
// and makes drawIndexed do nothing.
KtErrorCode KtGfxIOS::setIndexBuffer(KtGfxIndexBuffer* buffer) {
  m_indexBuffer = static_cast<KtGfxIndexBufferIOS*>(buffer);
  m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer != nullptr ? m_indexBuffer->buffer : 0);
  return 0;
}

KtErrorCode KtGfxIOS::setPrimitiveTopology(uint32_t topology) {
  // The range test also keeps the table lookup below in bounds. A refused value leaves the
  // previous topology in force.
  if (topology < kGfxPointList || topology > kGfxTriangleStrip) return KtError::setLast(KtErr::kInvalid);
  m_topology = topology;
  m_drawMode = kModes[topology - 1];
  return 0;
}

// Null selects the default state. States are compared by pointer, so two objects with equal
// contents still count as a change.
KtErrorCode KtGfxIOS::setRasteriserState(KtGfxRasteriserState* state) {
  auto* s = state != nullptr ? static_cast<KtGfxRasteriserStateIOS*>(state) : m_defaultRasteriser;
  if (m_shadowing && s == m_rasteriserState) return 0;
  m_rasteriserState = s;
  if (s->desc.cullMode == kGfxCullNone) {
    m_gl.Disable(GL_CULL_FACE);
  } else {
    m_gl.Enable(GL_CULL_FACE);
    // The culled face is sent only when culling is on. GL keeps the old one while it is off, and
    // this line sets it again on the way back.
    m_gl.CullFace(s->desc.cullMode == kGfxCullFront ? GL_FRONT : GL_BACK);
  }
  if (s->desc.scissorEnable) {
    m_gl.Enable(GL_SCISSOR_TEST);
  } else {
    m_gl.Disable(GL_SCISSOR_TEST);
  }
  return 0;
}

KtErrorCode KtGfxIOS::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  m_gl.Viewport(x, y, width, height);
  return 0;
}

int32_t KtGfxIOS::targetHeight() const {
  // Before any setup is chosen, the screen the frame goes to.
  return m_renderTargetSetup != nullptr ? m_renderTargetSetup->height : m_backBuffers[0].height;
}

// Turns a rectangle measured from the top into GL's, measured from the bottom. For a target 768
// high, left 10, top 20, right 110, bottom 70 becomes x 10, y 698, width 100, height 50. The flip
// uses the current target's height, so choose the render target first.
KtErrorCode KtGfxIOS::setScissorRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // edges from recorded command buffers: the differences are taken wide and held to GL's range
  const auto narrow = [](int64_t value) {
    // A right edge of INT32_MAX with a left edge of -1 differs by 2^31, one more than an int32_t
    // holds, and is held to INT32_MAX.
    return int32_t(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
  };
  m_gl.Scissor(left, narrow(int64_t(targetHeight()) - bottom), narrow(int64_t(right) - left),
               narrow(int64_t(bottom) - top));
  return 0;
}

// The state and the blend colour are shadowed separately, so a new colour with an unchanged state
// sends just the colour.
KtErrorCode KtGfxIOS::setBlendState(KtGfxBlendState* state, const uint32_t* blendColour) {
  auto* s = state != nullptr ? static_cast<KtGfxBlendStateIOS*>(state) : m_defaultBlend;
  if (!m_shadowing || s != m_blendState) {
    m_blendState = s;
    if (s->blendEnable) {
      m_gl.Enable(GL_BLEND);
      if (s->separateAlpha) {
        m_gl.BlendFuncSeparate(s->source, s->destination, s->alphaSource, s->alphaDestination);
        m_gl.BlendEquationSeparate(s->operation, s->alphaOperation);
      } else {
        m_gl.BlendFunc(s->source, s->destination);
        m_gl.BlendEquation(s->operation);
      }
    } else {
      m_gl.Disable(GL_BLEND);
    }
    // The write mask belongs to the blend state and applies with blending off too, so it stays
    // outside the branch above.
    m_gl.ColorMask(s->writes[0], s->writes[1], s->writes[2], s->writes[3]);
  }
  // Null means 0, not "keep the last colour".
  const uint32_t colour = blendColour != nullptr ? *blendColour : 0;
  if (!m_shadowing || colour != m_blendColour) {
    m_blendColour = colour;
    m_gl.BlendColor(channel(colour, 0), channel(colour, 8), channel(colour, 16), channel(colour, 24));
  }
  return 0;
}

// GL takes the reference together with the compare function, so both faces are sent again even
// when only the reference is new. Storing it here keeps the shadow right for both paths through
// setDepthStencilState.
void KtGfxIOS::applyStencilFunctions(const KtGfxDepthStencilStateIOS& s, uint32_t reference) {
  m_stencilReference = reference;
  m_gl.StencilFuncSeparate(GL_FRONT, s.front.function, static_cast<GLint>(reference), 0xFFFFFFFFu);
  m_gl.StencilFuncSeparate(GL_BACK, s.back.function, static_cast<GLint>(reference), 0xFFFFFFFFu);
}

KtErrorCode KtGfxIOS::setDepthStencilState(KtGfxDepthStencilState* state, uint32_t stencilReference) {
  auto* s = state != nullptr ? static_cast<KtGfxDepthStencilStateIOS*>(state) : m_defaultDepthStencil;
  // A matching pointer is not enough to return at once, because the reference arrives separately
  // from the state object.
  if (m_shadowing && s == m_depthStencilState) {
    // The reference is part of the stencil functions: a new one re-issues only those.
    if (stencilReference != m_stencilReference) applyStencilFunctions(*s, stencilReference);
    return 0;
  }
  m_depthStencilState = s;
  if (s->depthTest) {
    m_gl.Enable(GL_DEPTH_TEST);
  } else {
    m_gl.Disable(GL_DEPTH_TEST);
  }
  // Sent even with the depth test off, because the mask also governs clears.
  m_gl.DepthMask(s->depthWrite ? GL_TRUE : GL_FALSE);
  m_gl.DepthFunc(s->depthFunction);
  if (s->stencilTest) {
    m_gl.Enable(GL_STENCIL_TEST);
  } else {
    m_gl.Disable(GL_STENCIL_TEST);
  }
  m_gl.StencilMask(s->stencilWrite);
  m_gl.StencilOpSeparate(GL_FRONT, s->front.fail, s->front.depthFail, s->front.pass);
  m_gl.StencilOpSeparate(GL_BACK, s->back.fail, s->back.depthFail, s->back.pass);
  applyStencilFunctions(*s, stencilReference);
  return 0;
}

// The setters for textures and render targets all end here. Slots are shadowed by name and kind;
// an index outside the units is refused before it can reach the array.
KtErrorCode KtGfxIOS::bindUnit(int32_t unit, GLuint name, bool cube) {
  if (unit < 0 || unit >= static_cast<int32_t>(kTextureUnits)) return KtError::setLast(KtErr::kInvalid);
  TextureUnit& slot = m_units[unit];
  // The kind is compared as well as the name, because 2D and cube are separate binding points:
  // name 0 as a cube is not the same binding as name 0 in 2D. Returning here leaves the active
  // unit as it was, so callers cannot count on this unit being active afterwards.
  if (m_shadowing && slot.name == name && slot.cube == cube) return 0;
  slot.name = name;
  slot.cube = cube;
  // Consecutive bindings to one unit need a single ActiveTexture call.
  if (!m_shadowing || m_activeUnit != static_cast<uint32_t>(unit)) {
    m_activeUnit = static_cast<uint32_t>(unit);
    m_gl.ActiveTexture(GL_TEXTURE0 + m_activeUnit);
  }
  m_gl.BindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, name);
  return 0;
}

// A null texture or target binds name 0: the unit is left empty.
KtErrorCode KtGfxIOS::setVSTexture2D(int32_t unit, KtGfxTexture2D* texture) {
  return bindUnit(unit, texture != nullptr ? static_cast<KtGfxTexture2DIOS*>(texture)->texture : 0, false);
}

KtErrorCode KtGfxIOS::setVSRenderTarget2D(int32_t unit, KtGfxRenderTarget2D* target) {
  return bindUnit(unit, target != nullptr ? static_cast<KtGfxRenderTarget2DIOS*>(target)->texture : 0, false);
}

// Vertex and pixel shaders share one set of units, so setting unit 2 here replaces what
// setVSTexture2D put there.
KtErrorCode KtGfxIOS::setPSTexture2D(int32_t unit, KtGfxTexture2D* texture) { return setVSTexture2D(unit, texture); }

KtErrorCode KtGfxIOS::setPSTextureCube(int32_t unit, KtGfxTextureCube* texture) {
  return bindUnit(unit, texture != nullptr ? static_cast<KtGfxTextureCubeIOS*>(texture)->texture : 0, true);
}

KtErrorCode KtGfxIOS::setPSRenderTarget2D(int32_t unit, KtGfxRenderTarget2D* target) {
  return setVSRenderTarget2D(unit, target);
}

KtErrorCode KtGfxIOS::setPSRenderTargetDepth(int32_t unit, KtGfxRenderTargetDepth* target) {
  return bindUnit(unit, target != nullptr ? static_cast<KtGfxRenderTargetDepthIOS*>(target)->texture : 0, false);
}

KtErrorCode KtGfxIOS::setPSRenderTargetCube(int32_t unit, KtGfxRenderTargetCube* target) {
  return bindUnit(unit, target != nullptr ? static_cast<KtGfxRenderTargetCubeIOS*>(target)->texture : 0, true);
}

// Not shadowed, so each valid call reaches GL. An unknown winding leaves the current one in place.
KtErrorCode KtGfxIOS::setFrontFace(uint32_t winding) {
  if (winding == kGfxFrontClockwise) {
    m_gl.FrontFace(GL_CW);
  } else if (winding == kGfxFrontCounterClockwise) {
    m_gl.FrontFace(GL_CCW);
  } else {
    return KtError::setLast(KtErr::kInvalid);
  }
  return 0;
}

void KtGfxIOS::bindFramebuffer(GLuint framebuffer) {
  // Relies on the shadow matching GL, which is why present records the framebuffer that a view has
  // bound.
  if (m_shadowing && framebuffer == m_boundFramebuffer) return;
  m_boundFramebuffer = framebuffer;
  m_gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

KtErrorCode KtGfxIOS::setRenderTargetSetup(KtGfxRenderTargetSetup* setup, uint32_t resetState) {
  auto* s = static_cast<KtGfxRenderTargetSetupIOS*>(setup);
  // A null setup, or one whose framebuffer is 0, leaves the previous framebuffer bound.
  if (s != nullptr && s->framebuffer != 0) bindFramebuffer(s->framebuffer);
  // Only the value 1 asks for a reset. The parameter hides the method of the same name, hence the
  // explicit this.
  if (resetState == 1) (void)this->resetState();  // always 0
  const int32_t width = s != nullptr ? s->width : 0;
  const int32_t height = s != nullptr ? s->height : 0;
  // The full target becomes both viewport and scissor, replacing earlier ones. A null setup gives
  // an empty 0x0 area, so nothing can be drawn until a setup or viewport follows.
  m_gl.Viewport(0, 0, width, height);
  m_gl.Scissor(0, 0, width, height);
  // From here on targetHeight answers with this setup's height, or the first back buffer's when it
  // is null.
  m_renderTargetSetup = s;
  return 0;
}

KtErrorCode KtGfxIOS::discardRenderTarget() {
  if (m_renderTargetSetup == nullptr || m_renderTargetSetup->framebuffer == 0) return 0;
  // ES 3's invalidate, or the discard extension on ES 2 (the same entry point on this host, whose
  // ES 2 requests get a 3.2 context); without either the contents are simply kept.
  if (!m_features.discard) return 0;
  // After this the three attachments hold undefined contents, so call it only once nothing needs
  // them. It acts on the framebuffer bound at the moment.
  const GLenum attachments[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT, GL_COLOR_ATTACHMENT0};
  m_gl.InvalidateFramebuffer(GL_FRAMEBUFFER, 3, attachments);
  return 0;
}

// Copies the view's present values, so the record goes stale if the view changes size. A null view
// gives an empty record with all sizes 0.
void KtGfxIOS::refreshBackBuffer(KtGfxBackBufferIOS& record, VyrView* view) {
  record.view = view;
  record.renderbuffer = view != nullptr ? view->m_backBuffer : 0;
  record.width = view != nullptr ? view->m_framebufferWidth : 0;
  record.height = view != nullptr ? view->m_framebufferHeight : 0;
}

// The result points into the device, which keeps ownership, and the next call with the same index
// overwrites it. With a device screen only, index 1 still returns a record, but an empty one; null
// comes back only for an index out of range.
KtGfxBackBuffer* KtGfxIOS::getBackBuffer(uint32_t index) {
  if (index >= kBackBuffers) return nullptr;
  VyrView* external = m_shell.externalView();
  VyrView* device = m_shell.deviceView();
  // With an external display, it is the main target and the device's screen comes second.
  VyrView* view = index == 0 ? (external != nullptr ? external : device) : (external != nullptr ? device : nullptr);
  refreshBackBuffer(m_backBuffers[index], view);
  return &m_backBuffers[index];
}

// Ends the frame: shows it on each view, hands it to the sink if wanted, then moves the frame
// count on. Both views are presented even if the first fails, and the first error is the one
// returned.
KtErrorCode KtGfxIOS::present() {
  VyrView* external = m_shell.externalView();
  VyrView* device = m_shell.deviceView();
  KtErrorCode code = 0;
  if (external != nullptr) code = external->presentFramebuffer();
  if (device != nullptr) {
    const KtErrorCode rc = device->presentFramebuffer();
    if (code == 0) code = rc;
  }
  // Presenting binds the view's framebuffer behind the device's back.
  VyrView* last = device != nullptr ? device : external;
  if (last != nullptr) m_boundFramebuffer = last->framebuffer().framebuffer;
  // Done before the count goes up, so the sink sees the number of the frame just shown. Only the
  // device's own screen is read, never an external display alone.
  if (device != nullptr && m_frameSink != nullptr && !m_gl.isNull() && m_frameSink->wantsFrame(m_framesPresented)) {
    readBackFrame(*device);
  }
  ++m_framesPresented;
  // Must follow the increment, as it decides whether the frame now starting is drawn.
  updateSkipDraws();
  return code;
}

// The read-back buffer is kept between frames and only grows. A failure here is logged and the
// frame is dropped, but present's result does not change.
void KtGfxIOS::readBackFrame(VyrView& view) {
  const int32_t width = view.m_framebufferWidth;
  const int32_t height = view.m_framebufferHeight;
  if (width <= 0 || height <= 0) return;
  // Four bytes per pixel: a 1024x768 frame takes 3145728.
  const uint32_t size = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
  if (size > m_readBackSize) {
    // the old read-back buffer is replaced; a failed free leaves nothing to undo
    if (m_readBack != nullptr) (void)m_allocator->deallocate(m_readBack);
    m_readBack = static_cast<uint8_t*>(m_allocator->allocateAligned(size, 16));
    // Recording 0 after a failed allocation makes the next wanted frame try again instead of
    // writing through null.
    m_readBackSize = m_readBack != nullptr ? size : 0;
    if (m_readBack == nullptr) {
      KtLog::outputArgs("GFX", "no memory to read back a %dx%d frame\n", width, height);
      return;
    }
  }
  if (KtErrorCode rc = view.host().readPixels(0, 0, width, height, m_readBack); rc != 0) {
    KtLog::outputArgs("GFX", "frame %llu could not be read back (code %d)\n",
                      static_cast<unsigned long long>(m_framesPresented), rc);
    return;
  }
  // The pixels stay the device's and are overwritten by the next read-back, so a sink that needs
  // them longer must copy them before returning.
  m_frameSink->takeFrame(m_framesPresented, m_readBack, width, height);
}

void KtGfxIOS::setBrightness(float brightness) { m_shell.setBrightness(brightness); }
