// Render-target usage debug: the frame tables, the console listing and the screen copy.
#include "render/kt_rn_render_target_debug.h"

#include "base/core/kt_log.h"
#include "base/debug/kt_debug_console.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_debug_options.h"
#include "render/kt_rn_post_process_manager.h"

#include <cstring>

namespace {

constexpr char kCopyVertex[] =
    "attribute vec2 a_position;\n"
    "varying mediump vec2 interpUV;\n"
    "void main() {\n"
    "  interpUV = a_position * 0.5 + 0.5;\n"
    "  gl_Position = vec4(a_position, 0.0, 1.0);\n"
    "}\n";
constexpr char kCopyPixel[] =
    "varying mediump vec2 interpUV;\n"
    "uniform sampler2D texture0;\n"
    "void main() { gl_FragColor = texture2D(texture0, interpUV); }\n";

// Two triangles covering the screen.
constexpr float kQuad[12] = {-1, 1, 1, 1, -1, -1, 1, 1, 1, -1, -1, -1};

// The output area of each view mode; beginFrame restores the full screen.
constexpr float kOutputAreas[3][4] = {{0.5f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
constexpr float kFullOutput[4] = {0.0f, 0.0f, 1.0f, 1.0f};

constexpr const char* kOptionName = "g_debugOption0";
const KtGfxConstantEntry kOptionBlock[] = {
    {"g_debugOption0", 1}, {"g_debugOption1", 1}, {"g_debugOption2", 1}, {"g_debugOption3", 1}};

uint8_t targetFlags(const KtRenderTargetSet& set) {
  uint8_t flags = 0;
  for (uint32_t i = 0; i < 4; ++i)
    if (set.colour[i] != nullptr) flags |= uint8_t(1u << i);
  if (set.depth != nullptr) flags |= KtRnRenderTargetDebug::kDepth;
  return flags;
}

} // namespace

KtRnRenderTargetDebug::KtRnRenderTargetDebug(KtGfx* device, KtRnPostProcessManager* postProcess)
    : m_device(device), m_postProcess(postProcess) {
  if (device == nullptr) return;
  KtGfxBackBufferSetupDesc back;
  back.backBuffer = device->getBackBuffer(0);
  // without the back buffer's set-up, views are refused when they are drawn
  m_backBuffer = back.backBuffer != nullptr ? device->createBackBufferSetup(&back) : nullptr;
  // without the blocks the options stay off the shaders; the batches then carry none
  m_constants.vertexBlock = device->createVSConstantBlock(kOptionBlock, 4);
  m_constants.pixelBlock = device->createPSConstantBlock(kOptionBlock, 4);
}

KtRnRenderTargetDebug::~KtRnRenderTargetDebug() {
  release();
  if (m_device == nullptr) return;
  // tear-down: every destroy accepts null and nothing is left to report to
  (void)m_device->destroyRenderTargetSetup(m_backBuffer);
  (void)m_device->destroyVSConstantBlock(m_constants.vertexBlock);
  (void)m_device->destroyPSConstantBlock(m_constants.pixelBlock);
}

void KtRnRenderTargetDebug::checkShader(const char* const* vertexConstants, uint32_t vertexCount,
                                        const char* const* pixelConstants, uint32_t pixelCount) {
  if (m_usesOptions) return;
  for (uint32_t i = 0; i < vertexCount && !m_usesOptions; ++i)
    m_usesOptions = vertexConstants[i] != nullptr && strcmp(vertexConstants[i], kOptionName) == 0;
  for (uint32_t i = 0; i < pixelCount && !m_usesOptions; ++i)
    m_usesOptions = pixelConstants[i] != nullptr && strcmp(pixelConstants[i], kOptionName) == 0;
}

const KtRnDebugConstants* KtRnRenderTargetDebug::getDebugConstants(KtRnDebugOptions* options) {
  if (options == nullptr || !m_usesOptions) return nullptr;
  options->packShaderParameters(m_constantData);
  m_constants.data = m_constantData;
  return &m_constants;
}

KtErrorCode KtRnRenderTargetDebug::start() {
  if (m_device == nullptr) return 0;
  m_vertexShader = m_device->createVertexShader(kCopyVertex, sizeof(kCopyVertex));
  m_pixelShader = m_device->createPixelShader(kCopyPixel, sizeof(kCopyPixel));
  if (m_vertexShader != nullptr && m_pixelShader != nullptr) {
    const KtGfxVertexElement element{0, kGfxSemanticPosition, 0, kGfxVertexFloat2, 0, 1};
    m_layout = m_device->createVertexLayout(&element, 1, m_vertexShader);
    m_bound = m_layout != nullptr ? m_device->createBoundVertexShader(m_vertexShader, m_layout) : nullptr;
    m_textureUnit = m_pixelShader->findTexture("texture0");
  }
  KtGfxVertexBufferDesc desc;
  desc.byteSize = sizeof(kQuad);
  KtGfxInitialData data;
  data.data = kQuad;
  m_quad = m_device->createVertexBuffer(&desc, &data);
  KtGfxSamplerDesc sampler;
  sampler.filter = 7;
  sampler.addressU = sampler.addressV = sampler.addressW = kGfxAddressClamp;
  m_sampler = m_device->createSamplerState(&sampler);
  if (m_bound != nullptr && m_quad != nullptr && m_sampler != nullptr) return 0;
  release();
  return KT_FAIL(KtErr::kNoMemory, "RT debug: the copy shader and its quad could not be made");
}

void KtRnRenderTargetDebug::release() {
  if (m_device != nullptr) {
    // tear-down: every destroy accepts null and nothing is left to report to
    (void)m_device->destroySamplerState(m_sampler);
    (void)m_device->destroyVertexBuffer(m_quad);
    (void)m_device->destroyBoundVertexShader(m_bound);
    (void)m_device->destroyVertexLayout(m_layout);
    (void)m_device->destroyPixelShader(m_pixelShader);
    (void)m_device->destroyVertexShader(m_vertexShader);
  }
  m_sampler = nullptr;
  m_quad = nullptr;
  m_bound = nullptr;
  m_layout = nullptr;
  m_pixelShader = nullptr;
  m_vertexShader = nullptr;
}

void KtRnRenderTargetDebug::stop() {
  release();
  m_hasView = false;
  for (Frame& frame : m_frames) frame.count = frame.textUsed = 0;
}

void KtRnRenderTargetDebug::beginFrame() {
  Frame& previous = m_frames[1 - m_current];
  previous.count = previous.textUsed = 0;
  m_current = 1 - m_current;
  if (m_postProcess != nullptr) m_postProcess->setScissorRect(kFullOutput[0], kFullOutput[1], kFullOutput[2], kFullOutput[3]);
}

void KtRnRenderTargetDebug::onRenderTargetBind(const KtRenderTargetSet* set, const char* sceneName) {
  if (set == nullptr) return;
  Frame& frame = m_frames[m_current];
  const uint32_t index = frame.count;
  if (frame.count < kMaxEvents && kTextBytes - frame.textUsed >= kMinFreeText) {
    char* name = frame.text + frame.textUsed;
    const size_t length = sceneName != nullptr ? strnlen(sceneName, kMinFreeText - 1) : 0;
    memcpy(name, sceneName != nullptr ? sceneName : "", length);
    name[length] = 0;
    frame.textUsed += uint32_t(length) + 1;
    frame.events[frame.count++] = {targetFlags(*set), set, name};
  }
  if (!m_hasView || m_viewEvent != int32_t(index)) return;
  const KtRenderTarget* target = m_viewSet == kDepthSet ? set->depth : set->colour[m_viewSet];
  if (target != nullptr) showTarget(set, target);
}

void KtRnRenderTargetDebug::showTarget(const KtRenderTargetSet* set, const KtRenderTarget* target) {
  m_lastShown = target;
  if (m_postProcess != nullptr) {
    const float* area = kOutputAreas[m_viewMode];
    m_postProcess->setScissorRect(area[0], area[1], area[2], area[3]);
  }
  if (m_device == nullptr || m_bound == nullptr || m_backBuffer == nullptr || target->object == nullptr) return;
  // only textures can be sampled: display, MSAA and depth-stencil buffers are listed, not shown
  if (target->kind != KtRenderTarget::k2D && target->kind != KtRenderTarget::kDepthTexture) return;
  // a failed state change leaves a wrong picture on a debug view, nothing worse
  (void)m_device->setRenderTargetSetup(m_backBuffer, 1);
  (void)m_device->setBoundVertexShader(m_bound);
  (void)m_device->setPixelShader(m_pixelShader);
  (void)m_device->setVertexBuffer(0, m_quad, 8, 0);
  (void)m_device->setPSSampler(m_textureUnit, m_sampler);
  (void)m_device->setPrimitiveTopology(kGfxTriangleList);
  KtErrorCode code = target->kind == KtRenderTarget::k2D
                         ? m_device->setPSRenderTarget2D(m_textureUnit, static_cast<KtGfxRenderTarget2D*>(target->object))
                         : m_device->setPSRenderTargetDepth(m_textureUnit, static_cast<KtGfxRenderTargetDepth*>(target->object));
  if (code == 0) code = m_device->draw(0, 2);
  if (code != 0) KtLog::outputArgs("RENDER", "RT debug: the view of \"%s\" was not drawn (code %d)\n", target->name.c_str(), code);
  // the scene goes on drawing into its own targets
  (void)m_device->setRenderTargetSetup(set->setup, 0);
}

KtErrorCode KtRnRenderTargetDebug::listRenderTargets(int32_t from, int32_t to) {
  KtDebugConsole& console = KtDebugConsole::instance();
  const Frame& frame = m_frames[1 - m_current];
  const int32_t last = int32_t(frame.count) - 1;
  if (from < 0 || to < 0) {
    from = 0;
    to = last;
  } else if (from > to) {
    console.print("Invalid range. Lower limit is bigger than upper limit\n");
    return KtError::setLast(KtErr::kInvalid);
  } else if (to > last) {
    to = last;
  }
  console.print("*** Render target usage [%i,%i] ***\n", from, to);
  static const char* const kColours[4] = {"c0", "c1", "c2", "c3"};
  for (int32_t i = from; i <= to; ++i) {
    const Event& event = frame.events[i];
    const char* c[4];
    for (int32_t k = 0; k < 4; ++k) c[k] = (event.flags & (1u << k)) ? kColours[k] : "- ";
    console.print("    [%s%i] %s %s %s %s %s ; Scene:\"%s\"\n", i < 10 ? "0" : "", i, c[0], c[1], c[2], c[3],
                  (event.flags & kDepth) ? "d" : "-", event.scene);
  }
  return 0;
}

KtErrorCode KtRnRenderTargetDebug::viewRenderTarget(int32_t eventId, int32_t setId) {
  if (setId < 0 || setId > kDepthSet || eventId < 0 || eventId > int32_t(m_frames[1 - m_current].count)) {
    KtDebugConsole::instance().print("Please input valid parameter range\n");
    return KtError::setLast(KtErr::kInvalid);
  }
  m_hasView = true;
  m_viewEvent = eventId;
  m_viewSet = setId;
  return 0;
}

KtErrorCode KtRnRenderTargetDebug::setViewMode(int32_t mode) {
  if (mode < 0 || mode > 2) {
    KtDebugConsole::instance().print("Invalid mode id\n");
    return KtError::setLast(KtErr::kInvalid);
  }
  m_viewMode = mode;
  return 0;
}
