// The shadow services on the device: named shader resources, samplers, quad passes.
#include "render/shadows/kt_rn_device_shadow_services.h"

#include "base/core/kt_log.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/kt_rn_resource.h"
#include "render/kt_rn_resource_registry.h"

namespace {

// The layout and binding words describe the one quad layout; the real objects live with each
// shader, since a layout is made against its vertex stage. These stand for them.
char g_layoutToken;
// Only the address matters: every request for a binding gets the same one, and destroyObject
// leaves it alone. A separate variable keeps it distinct from the layout's token.
char g_bindingToken;

// A block handle carries no size or stage, so its run-time type decides; whatever is not a vertex
// block is handled as a pixel block.
bool isVertex(const KtGfxConstantBlock* block) {
  return KtObjectTypeInfo::isA(block->getType(), &KtGfxVSConstantBlock::s_typeInfo);
}

} // namespace

// Shaders go first, then the spare blocks, then the states. The quad is not destroyed here:
// whoever created it gives it back through destroyObject, which needs these services alive.
KtRnDeviceShadowServices::~KtRnDeviceShadowServices() {
  for (Shader& shader : m_shaders)
    if (shader.resource != nullptr) {
      KtLog::outputArgs("RENDER", "shadows: shader '%s' still held at tear-down\n", shader.resource->getName());
      // acquireShader adds one user to the resource per call, so as many are taken off as are
      // still counted. This has to precede dropShader, which clears the resource pointer and the
      // count.
      for (; shader.users > 0; --shader.users) shader.resource->removeUser();
      dropShader(shader);
    }
  for (Spare& spare : m_spare)
    while (spare.count > 0) destroyBlock(spare.blocks[--spare.count]);
  if (m_device == nullptr) return;
  // tear-down: a refusal leaves nothing to report to
  if (m_depth != nullptr) (void)m_device->destroyDepthStencilState(m_depth);
  if (m_blend != nullptr) (void)m_device->destroyBlendState(m_blend);
  if (m_rasteriser != nullptr) (void)m_device->destroyRasteriserState(m_rasteriser);
}

// Returns the address of a slot in m_shaders as the handle, or null after logging. Repeated calls
// for one resource share the slot and count up, so every successful call needs its own
// releaseShader.
void* KtRnDeviceShadowServices::acquireShader(const char* name) {
  if (m_registry == nullptr || m_device == nullptr || name == nullptr) return nullptr;
  KtRnResource* found = m_registry->findByName(name);
  if (found == nullptr || !KtObjectTypeInfo::isA(found->getType(), &KtRnShaderResource::s_typeInfo)) {
    KtLog::outputArgs("RENDER", "shadows: no shader resource '%s'\n", name);
    return nullptr;
  }
  auto* resource = static_cast<KtRnShaderResource*>(found);
  Shader* free = nullptr;
  // The whole table is searched before a free slot is used, since the shader may sit behind a
  // hole. With slot 0 empty and the shader in slot 2, stopping at slot 0 would build a second
  // layout for it.
  for (Shader& shader : m_shaders) {
    if (shader.resource == resource) {
      ++shader.users;
      resource->addUser();
      return &shader;
    }
    if (shader.resource == nullptr && free == nullptr) free = &shader;
  }
  if (free == nullptr) {
    KtLog::outputArgs("RENDER", "shadows: no room for shader '%s'\n", name);
    return nullptr;
  }
  if (resource->vertexShader == nullptr || resource->pixelShader == nullptr) {
    KtLog::outputArgs("RENDER", "shadows: shader '%s' has no vertex or pixel stage\n", name);
    return nullptr;
  }
  // One position of two floats makes 8 bytes per vertex, the stride beginQuad passes with the
  // quad. The two must change together.
  const KtGfxVertexElement position{0, kGfxSemanticPosition, 0, kGfxVertexFloat2, 0, 1};
  free->layout = m_device->createVertexLayout(&position, 1, resource->vertexShader);
  free->bound = free->layout != nullptr ? m_device->createBoundVertexShader(resource->vertexShader, free->layout)
                                        : nullptr;
  // The slot is filled before the check so that dropShader can undo a half-made entry. No user has
  // been added yet, so none is removed on that path.
  free->resource = resource;
  if (free->bound == nullptr) {
    KtLog::outputArgs("RENDER", "shadows: shader '%s' cannot take the quad's layout\n", name);
    dropShader(*free);
    return nullptr;
  }
  free->users = 1;
  resource->addUser();
  return free;
}

void KtRnDeviceShadowServices::dropShader(Shader& shader) {
  // tear-down: a refusal leaves nothing to report to
  if (shader.bound != nullptr) (void)m_device->destroyBoundVertexShader(shader.bound);
  if (shader.layout != nullptr) (void)m_device->destroyVertexLayout(shader.layout);
  // A null resource is what marks a slot as free. The bound shader goes before the layout it was
  // made from.
  shader = Shader{};
}

void KtRnDeviceShadowServices::releaseShader(void* handle) {
  auto* shader = static_cast<Shader*>(handle);
  // A null handle or an already emptied slot is ignored. A handle must still not be used after its
  // release, because the slot may by then hold another shader.
  if (shader == nullptr || shader->users == 0) return;
  // The user is removed while the slot still names the resource; dropShader would have cleared it.
  shader->resource->removeUser();
  if (--shader->users == 0) dropShader(*shader);
}

uint32_t KtRnDeviceShadowServices::liveShaders() const {
  uint32_t n = 0;
  // Counts occupied slots, not users: a shader acquired three times adds one.
  for (const Shader& shader : m_shaders) n += shader.resource != nullptr ? 1 : 0;
  return n;
}

// Searches the pixel stage's samplers, then its constants, then the vertex stage's constants, and
// the first hit wins. The number does not tell which table it came from: sampler 2 and constant 2
// look alike, so the caller must know what it asked for. A negative result is accepted by the
// passes as absent.
int32_t KtRnDeviceShadowServices::findShaderParameter(void* handle, const char* name) {
  const auto* shader = static_cast<const Shader*>(handle);
  if (shader == nullptr || shader->resource == nullptr || name == nullptr) return -1;
  const KtRnShaderResource& r = *shader->resource;
  const int32_t unit = r.pixelShader->findSampler(name);
  if (unit >= 0) return unit;
  const int32_t pixel = r.pixelShader->findConstant(name);
  return pixel >= 0 ? pixel : r.vertexShader->findConstant(name);
}

void* KtRnDeviceShadowServices::createObject(ObjectKind kind, const uint32_t* words, uint32_t count) {
  if (m_device == nullptr) return nullptr;
  switch (kind) {
  case kInputLayout: return &g_layoutToken;
  case kVertexBinding: return &g_bindingToken;
  case kRenderState: return nullptr;  // the maps' scenes draw with the casters' own states
  default: break;
  }
  // This check follows the tokens because a layout or binding may be asked for without words; the
  // kinds below read at least the first one.
  if (words == nullptr || count < 1) return nullptr;
  if (kind == kSampler) {
    // {filter, address u, v, w, then four device words}, as the device's description lays them out
    if (count != 8) return nullptr;
    KtGfxSamplerDesc desc;
    desc.filter = words[0];
    desc.addressU = words[1];
    desc.addressV = words[2];
    desc.addressW = words[3];
    for (uint32_t i = 0; i < 4; ++i) desc.words[i] = words[4 + i];
    return m_device->createSamplerState(&desc);
  }
  if (kind == kQuad) {
    // the full-screen quad: its corners as the words give them
    KtGfxVertexBufferDesc desc;
    // The words are four bytes each: 12 words give 48 bytes, which at 8 bytes per vertex is six
    // vertices.
    desc.byteSize = count * 4;
    KtGfxInitialData data;
    data.data = words;
    KtGfxVertexBuffer* quad = m_device->createVertexBuffer(&desc, &data);
    // Only the first quad is remembered, and all passes draw with it. The pointer is borrowed; the
    // caller owns the buffer.
    if (m_quad == nullptr) m_quad = quad;
    return quad;
  }
  // The first word is the block's size in bytes, which alone selects the vertex or the pixel
  // layout.
  if (kind == kConstantBlock) return createConstantBlock(words[0]);
  return nullptr;
}

void* KtRnDeviceShadowServices::createConstantBlock(uint32_t size) {
  // 320 bytes: four view-projections and four points of interest; 128: dimensions and depths
  static const KtGfxConstantEntry kVertex[] = {
      {"g_shadowViewProjection0", 4}, {"g_shadowViewProjection1", 4}, {"g_shadowViewProjection2", 4},
      {"g_shadowViewProjection3", 4}, {"g_shadowPOI0", 1},            {"g_shadowPOI1", 1},
      {"g_shadowPOI2", 1},            {"g_shadowPOI3", 1}};
  static const KtGfxConstantEntry kPixel[] = {{"g_shadowMapDim0", 1}, {"g_shadowMapDim1", 1}, {"g_shadowMapDim2", 1},
                                              {"g_shadowMapDim3", 1}, {"g_shadowDepth0", 1},  {"g_shadowDepth1", 1},
                                              {"g_shadowDepth2", 1},  {"g_shadowDepth3", 1}};
  // The entries count registers of 16 bytes. The vertex block has 4 x 4 + 4 x 1 = 20 of them, so
  // 320 bytes; the pixel block has 8, so 128. A changed table needs its size changed here too, as
  // other sizes give null.
  const bool vertex = size == 320;
  if (!vertex && size != 128) return nullptr;
  // Slot 0 holds vertex blocks and slot 1 pixel blocks, the same choice destroyConstantBlock
  // makes. Mixing them would hand out a block of the wrong stage.
  Spare& spare = m_spare[vertex ? 0 : 1];
  // The block last returned is handed out first and is not cleared here, so its new user has to
  // write its constants.
  if (spare.count > 0) return spare.blocks[--spare.count];
  // The cast to the base matters because the result travels as void*: destroyObject casts it back
  // to KtGfxConstantBlock*, so that exact type must go in.
  if (vertex) return static_cast<KtGfxConstantBlock*>(m_device->createVSConstantBlock(kVertex, 8));
  return static_cast<KtGfxConstantBlock*>(m_device->createPSConstantBlock(kPixel, 8));
}

// Programs linked against a block keep pointing at it: released blocks wait for the next binding
// and go back to the device only with the services.
void KtRnDeviceShadowServices::destroyConstantBlock(KtGfxConstantBlock* block) {
  Spare& spare = m_spare[isVertex(block) ? 0 : 1];
  if (spare.count < kSpare) spare.blocks[spare.count++] = block;
  else destroyBlock(block);
}

void KtRnDeviceShadowServices::destroyBlock(KtGfxConstantBlock* block) {
  // tear-down: a refusal leaves nothing to report to
  if (isVertex(block)) (void)m_device->destroyVSConstantBlock(static_cast<KtGfxVSConstantBlock*>(block));
  else (void)m_device->destroyPSConstantBlock(static_cast<KtGfxPSConstantBlock*>(block));
}

void KtRnDeviceShadowServices::destroyObject(ObjectKind kind, void* object) {
  if (object == nullptr || m_device == nullptr) return;
  // tear-down: a refusal leaves nothing to report to
  switch (kind) {
  case kSampler: (void)m_device->destroySamplerState(static_cast<KtGfxSamplerState*>(object)); break;
  case kQuad:
    // Forgetting the quad makes later passes stop in beginQuad instead of drawing from a destroyed
    // buffer.
    if (object == m_quad) m_quad = nullptr;
    (void)m_device->destroyVertexBuffer(static_cast<KtGfxVertexBuffer*>(object));
    break;
  case kConstantBlock: destroyConstantBlock(static_cast<KtGfxConstantBlock*>(object)); break;
  default: break;  // the tokens
  }
}

bool KtRnDeviceShadowServices::hasParameter(const char* name) {
  // Without a scope manager the answer is no for every name.
  return m_scopes != nullptr && m_scopes->hasShaderSymbol(name);
}

// Creates the states on first use and keeps them. If one is refused, the next pass tries only the
// missing ones. The caller must have checked m_device.
bool KtRnDeviceShadowServices::makeStates() {
  if (m_depth == nullptr) {
    KtGfxDepthStencilDesc none;
    // Test and write are both off, so a quad is neither rejected by depth nor leaves any behind.
    none.depthTest = 0;
    none.depthWrite = 0;
    m_depth = m_device->createDepthStencilState(&none);
  }
  if (m_blend == nullptr) {
    const KtGfxBlendDesc opaque;
    m_blend = m_device->createBlendState(&opaque);
  }
  if (m_rasteriser == nullptr) {
    const KtGfxRasteriserDesc solid;  // solid, cull none: the quad's winding does not matter
    m_rasteriser = m_device->createRasteriserState(&solid);
  }
  return m_depth != nullptr && m_blend != nullptr && m_rasteriser != nullptr;
}

// Every frame would say the same: the first failure is logged, the others only skip their pass.
void KtRnDeviceShadowServices::reportOnce(const char* what) {
  // One flag serves all messages, so after the first report a failure of a different cause is
  // silent too.
  if (!m_reported) KtLog::outputArgs("RENDER", "shadows: %s\n", what);
  m_reported = true;
}

// Checks everything the pass needs before touching the device, then sets target, states, shaders
// and quad. Callers bind their inputs and draw only after true; on false no device state has been
// set by the pass.
bool KtRnDeviceShadowServices::beginQuad(const Shader* shader, KtRenderTargetSet* destination) {
  // The viewport takes its size from the first colour target, so a destination without one is
  // refused even if it has a setup.
  const KtRenderTarget* into = destination != nullptr ? destination->colour[0] : nullptr;
  if (m_device == nullptr || shader == nullptr || shader->bound == nullptr || m_quad == nullptr || into == nullptr ||
      destination->setup == nullptr) {
    reportOnce("a quad pass lacks its shader, quad or destination");
    return false;
  }
  if (!makeStates()) {
    reportOnce("the device refused the quad passes' states");
    return false;
  }
  KtGfx& d = *m_device;
  const uint32_t black = 0;
  // each call is checked by the device's own error count; a refused step draws nothing worse
  (void)d.setRenderTargetSetup(destination->setup, 1);
  (void)d.setViewport(0, 0, int32_t(into->width), int32_t(into->height));
  (void)d.setDepthStencilState(m_depth, 0);
  (void)d.setBlendState(m_blend, &black);
  (void)d.setRasteriserState(m_rasteriser);
  (void)d.setBoundVertexShader(shader->bound);
  (void)d.setPixelShader(shader->resource->pixelShader);
  (void)d.setVertexBuffer(0, m_quad, 8, 0);
  (void)d.setPrimitiveTopology(kGfxTriangleList);
  return true;
}

void KtRnDeviceShadowServices::drawQuad(const QuadPass& pass) {
  // A parameter that findShaderParameter did not find arrives as -1 and ends the pass here, before
  // any state is set. The source must be a 2D colour target, since it is bound as one; only
  // drawFullScreen tells depth textures apart.
  if (pass.source == nullptr || pass.source->object == nullptr || pass.inputParameter < 0) {
    reportOnce("a quad pass lacks its source");
    return;
  }
  if (!beginQuad(static_cast<const Shader*>(pass.shader), pass.destination)) return;
  KtGfx& d = *m_device;
  (void)d.setPSSampler(pass.inputParameter, static_cast<KtGfxSamplerState*>(pass.sampler));
  (void)d.setPSRenderTarget2D(pass.inputParameter, static_cast<KtGfxRenderTarget2D*>(pass.source->object));
  // The dimensions are optional: a shader without that constant gives a negative index and is
  // drawn all the same.
  if (pass.inputDimParameter >= 0) (void)d.setPSConstant(pass.inputDimParameter, pass.inputDim, 1);
  if (d.draw(0, 2) != 0) reportOnce("the device refused a quad pass");
}

void KtRnDeviceShadowServices::drawFullScreen(const FullScreenPass& pass) {
  if (!beginQuad(static_cast<const Shader*>(pass.shader), pass.destination)) return;
  KtGfx& d = *m_device;
  // Entries beyond kMaxTextures are ignored. Unlike drawQuad, a missing texture only skips its own
  // unit and the pass still draws. No samplers are set here.
  for (uint32_t i = 0; i < pass.textureCount && i < FullScreenPass::kMaxTextures; ++i) {
    const FullScreenPass::Texture& t = pass.textures[i];
    if (t.unit < 0 || t.target == nullptr || t.target->object == nullptr) continue;  // the shader reads zero
    // The target's object is untyped, so its kind decides both the cast and the device call.
    if (t.target->kind == KtRenderTarget::kDepthTexture)
      (void)d.setPSRenderTargetDepth(t.unit, static_cast<KtGfxRenderTargetDepth*>(t.target->object));
    else (void)d.setPSRenderTarget2D(t.unit, static_cast<KtGfxRenderTarget2D*>(t.target->object));
  }
  for (uint32_t i = 0; i < pass.constantCount && i < FullScreenPass::kMaxConstants; ++i) {
    const FullScreenPass::Constant& c = pass.constants[i];
    if (c.index < 0) continue;  // the compiler dropped what the shader never reads
    // The same index can exist in both stages, so the entry itself says which one it belongs to.
    if (c.vertex) (void)d.setVSConstant(c.index, c.values, c.registers);
    else (void)d.setPSConstant(c.index, c.values, c.registers);
  }
  if (d.draw(0, 2) != 0) reportOnce("the device refused a full-screen pass");
}
