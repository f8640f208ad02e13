// Post-process instances: made from descriptions over pooled intermediate targets, destroyed,
// and run pass by pass as full-screen draws.
#include "render/kt_rn_post_process_manager.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "render/kt_render_command_player.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/kt_rn_resource_registry.h"

#include <cstring>

namespace {

// Limits for sizes computed from description data. They are compared as floats before the
// conversion to integers, because converting a float that does not fit is undefined.
constexpr float kMaxTargetSize = 8192.0f;
constexpr float kMaxTargetDepth = 256.0f;

// The result indexes kRegions in createTargetObjects, so it has to stay within 0 to 2.
uint32_t groupOf(uint32_t format) { return format == kRnPostFormatRgba16F ? 1u : format == kRnPostFormatRgba32F ? 2u : 0u; }

// The width and height of a texture the passes sample, from the device's copy of its description.
bool sizeOf(uint32_t kind, const KtGfxObject* object, uint32_t* width, uint32_t* height) {
  // The descriptor comes back untyped and the kind alone selects the cast, so the kind must match
  // the object. For other kinds, or without a descriptor, the function returns false and leaves
  // width and height untouched.
  const void* desc = object != nullptr ? object->getDesc() : nullptr;
  if (desc == nullptr) return false;
  switch (kind) {
    case 2: *width = static_cast<const KtGfxTexture2DDesc*>(desc)->width, *height = static_cast<const KtGfxTexture2DDesc*>(desc)->height; return true;
    case 5: *width = static_cast<const KtGfxRenderTarget2DDesc*>(desc)->width, *height = static_cast<const KtGfxRenderTarget2DDesc*>(desc)->height; return true;
    case 6: *width = static_cast<const KtGfxRenderTarget3DDesc*>(desc)->width, *height = static_cast<const KtGfxRenderTarget3DDesc*>(desc)->height; return true;
    default: return false;
  }
}

// A negative slot means that the shader stage does not use the value, and nothing is set for it.
// The value must point to four floats, one constant register.
void setBoth(KtGfx* device, int32_t vertexSlot, int32_t pixelSlot, const float* value) {
  if (vertexSlot >= 0) (void)device->setVSConstant(vertexSlot, value, 1);
  if (pixelSlot >= 0) (void)device->setPSConstant(pixelSlot, value, 1);
}

void setSampler(KtGfx* device, const KtRnPostProcessSampler* sampler, int32_t pixelUnit, int32_t vertexUnit) {
  if (sampler == nullptr) return;
  if (pixelUnit >= 0) (void)device->setPSSampler(pixelUnit, sampler->state);
  if (vertexUnit >= 0) (void)device->setVSSampler(vertexUnit, sampler->state);
}

void bindTexture(KtGfx* device, uint32_t kind, KtGfxObject* texture, int32_t pixelUnit, int32_t vertexUnit) {
  if (pixelUnit >= 0) KtRenderCommandPlayer::setPixelTexture(device, kind, pixelUnit, texture);
  if (vertexUnit >= 0) KtRenderCommandPlayer::setVertexTexture(device, kind, vertexUnit, texture);
}

} // namespace

// The mapping is set only while createInstance runs; outside that a name maps to itself. The first
// matching key wins, and an unmapped name comes back as the same pointer.
const char* KtRnPostProcessManager::mapName(const char* name) const {
  for (uint32_t i = 0; i < m_mappingCount; ++i)
    if (std::strcmp(m_mapping[i].key, name) == 0) return m_mapping[i].value;
  return name;
}

// The second allocator argument goes to the instance's constructor. Since a constructor runs here,
// the instance must be freed with ktPoolDelete, as freeInstance does, and not with ktPoolFree.
KtRnPostProcessInstance* KtRnPostProcessManager::makeInstance(const char* name, const char* description) {
  auto* instance = ktPoolNew<KtRnPostProcessInstance>(m_allocator, m_allocator);
  if (instance == nullptr) return nullptr;
  (void)KtString::copyBounded(instance->name, name, sizeof(instance->name));
  (void)KtString::copyBounded(instance->description, description, sizeof(instance->description));
  return instance;
}

// A loaded description resource takes precedence over passes declared through addDescriptionPass
// under the same name. If neither exists, the instance is still made, with no passes. An instance
// name already in use reports an error but returns the existing instance, whatever its
// description.
KtRnPostProcessInstance* KtRnPostProcessManager::createInstance(const char* name, const char* description,
                                                                const KtRenderPostProcessMapping* mapping,
                                                                uint32_t count) {
  if (KtRnPostProcessInstance* known = findInstance(name)) {
    (void)KT_FAIL(KtErr::kInvalid, "post-process: instance '%s' exists already", name);
    return known;
  }
  KtRnResource* found = m_resources != nullptr && description != nullptr ? m_resources->findByName(description) : nullptr;
  // The registry finds resources of different kinds by name, so the type is checked before the
  // cast below.
  const bool loaded = found != nullptr && KtObjectTypeInfo::isA(found->getType(), &KtRnPostProcessDescriptionResource::s_typeInfo);
  KtRnPostProcessInstance* instance = name != nullptr ? makeInstance(name, description != nullptr ? description : "") : nullptr;
  KtErrorCode code = instance == nullptr ? KtErr::kNoMemory : 0;
  if (instance != nullptr) instance->mappingCount = count;
  // Kept in members so that mapName can reach it during fillFromDescription. It is the caller's
  // array, so it is cleared again below and has to live only for this call.
  m_mapping = mapping;
  m_mappingCount = mapping != nullptr ? count : 0;
  if (code == 0 && loaded) code = fillFromDescription(instance, static_cast<KtRnPostProcessDescriptionResource*>(found));
  if (code == 0 && !loaded) {
    // the script's declared passes, or none: an instance that draws nothing
    for (uint32_t i = 0; i < m_declaredCount && code == 0; ++i) {
      const Declared& d = m_declared[i];
      if (std::strcmp(d.name, instance->description) != 0) continue;
      instance->passes = ktRnPostProcessZeroedArray<KtRnPostProcessPass>(m_allocator, d.passCount);
      if (d.passCount != 0 && instance->passes == nullptr) code = KtErr::kNoMemory;
      for (uint32_t p = 0; code == 0 && p < d.passCount; ++p) {
        KtRnPostProcessPass& pass = instance->passes[p];
        std::memcpy(pass.name, d.passes[p], sizeof(pass.name));
        // A declared pass has a name and this flag but no description, so findPass finds it while
        // run passes over it.
        pass.enabled = 1;
        code = instance->passNames.insert(pass.name, uint16_t(p));
        instance->passCount = p + 1;
      }
    }
  }
  m_mapping = nullptr;
  m_mappingCount = 0;
  // Entered in the map only once it is completely filled, so findInstance cannot return a
  // half-made instance.
  if (code == 0) code = m_instances.insert(instance->name, instance);
  if (code != 0) {
    // freeInstance copes with a partly filled instance, so failures at different stages share this
    // path.
    if (instance != nullptr) freeInstance(instance);
    (void)KT_FAIL(code, "post-process: instance '%s' of '%s' not made", name ? name : "", description ? description : "");
    return nullptr;
  }
  record(kCreate, instance->name);
  return instance;
}

// Works in three stages: build the passes, claim a pooled target for each target slot, then
// connect inputs and outputs to those targets. On an error it returns at once or falls through to
// the end, and createInstance frees what was made so far. Passes point into the description's
// data, so the description must outlive the instance.
KtErrorCode KtRnPostProcessManager::fillFromDescription(KtRnPostProcessInstance* instance,
                                                        const KtRnPostProcessDescriptionResource* description) {
  const uint32_t targets = description->targetCount(), passes = description->passCount();
  instance->targets = ktRnPostProcessZeroedArray<KtRnPostProcessTarget*>(m_allocator, targets);
  instance->passes = ktRnPostProcessZeroedArray<KtRnPostProcessPass>(m_allocator, passes);
  KT_FAIL_IF((targets != 0 && instance->targets == nullptr) || (passes != 0 && instance->passes == nullptr),
             KtErr::kNoMemory, "post-process: no memory for instance '%s'", instance->name);
  // The counts are set only after both arrays are known to exist. The arrays start zeroed, so
  // freeInstance can walk their full length even if a later step fails.
  instance->targetCount = targets;
  instance->passCount = passes;
  for (uint32_t p = 0; p < passes; ++p) {
    KtRnPostProcessPass& pass = instance->passes[p];
    const KtRnPostProcessPassDesc& desc = description->passes()[p];
    pass.description = &desc;
    std::memcpy(pass.name, desc.name, sizeof(desc.name));
    pass.enabled = (desc.flags & kRnPostPassEnabled) != 0 ? 1 : 0;
    pass.inputs = ktRnPostProcessZeroedArray<KtRnPostProcessInputSource>(m_allocator, desc.inputCount);
    KT_FAIL_IF(desc.inputCount != 0 && pass.inputs == nullptr, KtErr::kNoMemory, "post-process: no memory for pass '%s'",
               desc.name);
    const KtErrorCode code = instance->passNames.insert(pass.name, uint16_t(p));
    // A repeated pass name is accepted: both passes stay in the array and run, although a name can
    // lead to only one of them.
    KT_FAIL_IF(code != 0 && code != KtErr::kAlreadyExists, code, "post-process: no memory for pass '%s'", desc.name);
  }
  // kHeld marks targets claimed by the instance now being filled, so marks left by the previous
  // one are cleared first. Two slots of one instance then never share a target, while different
  // instances do: if A and B each need two equal 640x360 targets, the pool holds two, each used
  // twice.
  for (KtRnPostProcessTarget* target : m_targets) target->uses &= ~KtRnPostProcessTarget::kHeld;
  KtErrorCode code = 0;
  for (uint32_t i = 0; i < targets && code == 0; ++i) {
    const KtRnPostProcessTargetDesc& t = description->targets()[i];
    const KtRnPostProcessTargetInfo* ref = findTargetInfo(mapName(t.reference));
    // The reference must be registered even for a target of fixed size, since this test comes
    // before the target's flags are looked at.
    if (ref == nullptr) {
      code = KT_FAIL(KtErr::kInvalid, "post-process: instance '%s' target %u scales from unknown '%s'", instance->name, i,
                     mapName(t.reference));
      break;
    }
    instance->targets[i] = acquireTarget(t, groupOf(t.format), ref);
    if (instance->targets[i] == nullptr) code = KtErr::kInvalid;  // reported by acquireTarget
  }
  // Inputs and outputs refer to targets by index, so they can be connected only after the slots
  // are filled; a pass may also read a target that a later pass writes.
  if (code == 0) {
    for (uint32_t p = 0; p < passes; ++p) {
      KtRnPostProcessPass& pass = instance->passes[p];
      const KtRnPostProcessPassDesc& desc = *pass.description;
      for (uint32_t i = 0; i < desc.inputCount; ++i) {
        const KtRnPostProcessInputBinding& in = desc.inputs[i];
        pass.inputs[i].binding = &in;
        // A name that is not registered leaves null here without an error. Such an input binds no
        // texture, and a pass whose named output is missing is skipped by run.
        if (in.sourceNamed != 0) pass.inputs[i].named = findNamedTarget(mapName(in.sourceName));
        else pass.inputs[i].target = instance->targets[in.source->index];
      }
      if (desc.outputNamed != 0) pass.namedOutput = findNamedTarget(mapName(desc.outputName));
      else if (desc.output != nullptr) pass.output = instance->targets[desc.output->index];
    }
  }
  // Device objects are made only for targets this instance claimed and that are new to the pool. A
  // failure here does not fail the instance: the target is left without set-ups and run skips the
  // passes that write to it.
  for (KtRnPostProcessTarget* target : m_targets)
    if ((target->uses & KtRnPostProcessTarget::kHeld) != 0 && target->pending != 0) createTargetObjects(target);
  return code;
}

// Returns a pooled target of exactly the wanted size, depth and format that this instance has not
// claimed yet, or adds a new one. The device objects are not made here; a new entry is only marked
// as pending. Each result needs one releaseTarget.
KtRnPostProcessTarget* KtRnPostProcessManager::acquireTarget(const KtRnPostProcessTargetDesc& t, uint32_t group,
                                                             const KtRnPostProcessTargetInfo* ref) {
  if (((t.flags & 3u) != 0 || t.format == 0 || (t.flags & 4u) != 0) && ref == nullptr) return nullptr;
  // With its flag set, a size is a factor on the reference, otherwise an absolute value: a width
  // of 0.5 against a 1280 wide reference gives 640.
  const float w = (t.flags & 1u) != 0 ? t.width * float(ref->width) : t.width;
  const float h = (t.flags & 2u) != 0 ? t.height * float(ref->height) : t.height;
  const float d = (t.flags & 4u) != 0 ? t.depth * float(ref->depth) : t.depth;
  // sizes come from the blob: one no device could hold (or not a number) makes no target
  if (!(w >= 0.0f && w <= kMaxTargetSize && h >= 0.0f && h <= kMaxTargetSize && d >= 0.0f && d <= kMaxTargetDepth)) {
    (void)KT_FAIL(KtErr::kInvalid, "post-process: a %g x %g x %g target is out of range", double(w), double(h), double(d));
    return nullptr;
  }
  // Fractions are cut off, so half of 1365 becomes 682. The pool compares these whole numbers, and
  // slightly different factors can therefore end in the same target.
  const uint32_t width = uint32_t(w), height = uint32_t(h), depth = uint32_t(d);
  const uint32_t format = t.format != 0 ? t.format : ref->format;
  for (KtRnPostProcessTarget* target : m_targets)
    if ((target->uses & KtRnPostProcessTarget::kHeld) == 0 && target->width == width && target->height == height &&
        target->depth == depth && target->format == format) {
      // The count and the kHeld bit share one word. useCount leaves the bit out, so adding 1 works
      // on the count alone and the mark is put back afterwards.
      target->uses = (target->useCount() + 1) | KtRnPostProcessTarget::kHeld;
      return target;
    }
  auto* target = ktRnPostProcessZeroedArray<KtRnPostProcessTarget>(m_allocator, 1);
  if (target == nullptr || m_targets.append(target) != 0) {
    if (target != nullptr) ktPoolFree(m_allocator, target);
    (void)KT_FAIL(KtErr::kNoMemory, "post-process: no room for another intermediate target");
    return nullptr;
  }
  *target = {&t, width, height, depth, format, 0, nullptr, 1u | KtRnPostProcessTarget::kHeld, nullptr, group, 1};
  // The new entry starts with one use and already held, so the instance's next slot of the same
  // size cannot match it.
  return target;
}

void KtRnPostProcessManager::createTargetObjects(KtRnPostProcessTarget* target) {
  // Cleared before anything can fail, so creation is tried once and not repeated by later
  // instances that share the target.
  target->pending = 0;
  if (m_device == nullptr) return;
  // Used only when there is no pipeline or it has no adapter. It lives on the stack and is not
  // kept beyond this call.
  KtRenderTargetDeviceAdapter fallback(m_device);
  KtRenderTargetDeviceAdapter* adapter = m_pipeline != nullptr && m_pipeline->adapter() != nullptr ? m_pipeline->adapter() : &fallback;
  static const char* const kRegions[3] = {"region_post_rgba8", "region_post_rgba16", "region_post_rgba32"};
  const int32_t placement[2] = {0, 0};
  // Depths 0 and 1 both mean a flat target with one set-up; from 2 on it is a volume with one
  // set-up per slice.
  const bool volume = target->depth >= 2;
  const uint32_t slices = volume ? target->depth : 1;
  if (target->target == nullptr) {
    // The two descriptor layouts differ: the format is word 5 for a 2D target but word 6 for a
    // volume, whose depth is word 4.
    const uint32_t d2[8] = {0, 0, target->width, target->height, 1, target->format, 0, 0};
    const uint32_t d3[8] = {0, 0, target->width, target->height, target->depth, 1, target->format, 0};
    target->target = volume ? adapter->create(KtRenderTarget::kVolume, d3, placement, nullptr)
                            : adapter->create(KtRenderTarget::k2D, d2, placement, kRegions[target->group]);
    // These kinds must agree with the cases in sizeOf and with the test in releaseTarget. 0 stands
    // for a target that was not made.
    target->kind = target->target == nullptr ? 0 : volume ? 6u : 5u;
  }
  if (target->target == nullptr) {
    KtLog::outputArgs("RENDER", "post-process: the device made no %ux%ux%u target\n", target->width, target->height,
                      target->depth);
    return;
  }
  if (target->setups != nullptr) return;
  // If this allocation or a single set-up fails, the null stays in place; run tests both the array
  // and each entry before drawing.
  target->setups = ktRnPostProcessZeroedArray<KtGfxRenderTargetSetup*>(m_allocator, slices);
  for (uint32_t s = 0; target->setups != nullptr && s < slices; ++s) {
    KtGfxRenderTargetSetupDesc desc;
    desc.colour[0] = target->target;
    desc.word = s;  // the slice of a 3D target
    target->setups[s] = m_device->createRenderTargetSetup(&desc);
  }
}

// Takes back one use and destroys the target with the last one. Null is accepted because an
// instance that failed halfway still has empty slots.
void KtRnPostProcessManager::releaseTarget(KtRnPostProcessTarget* target) {
  if (target == nullptr) return;
  // Subtracts from the count alone and keeps the kHeld bit as it was: 2 uses with the mark become
  // 1 use with the mark.
  target->uses = ((target->useCount() - 1) & ~KtRnPostProcessTarget::kHeld) | (target->uses & KtRnPostProcessTarget::kHeld);
  if (target->useCount() != 0) return;
  if (target->target != nullptr && m_device != nullptr) {
    KtRenderTargetDeviceAdapter fallback(m_device);
    KtRenderTargetDeviceAdapter* adapter = m_pipeline != nullptr && m_pipeline->adapter() != nullptr ? m_pipeline->adapter() : &fallback;
    adapter->destroy(target->kind == 6 ? KtRenderTarget::kVolume : KtRenderTarget::k2D, target->target);
  }
  if (target->setups != nullptr) {
    // Must be the same rule as in createTargetObjects, because the length of the array is not
    // stored.
    const uint32_t slices = target->depth >= 2 ? target->depth : 1;
    for (uint32_t s = 0; s < slices && m_device != nullptr; ++s) (void)m_device->destroyRenderTargetSetup(target->setups[s]);
    ktPoolFree(m_allocator, target->setups);
  }
  bool listed = false;
  for (uint32_t i = 0; i < m_targets.count() && !listed; ++i)
    if (m_targets[i] == target) {
      m_targets.remove(i);
      listed = true;
    }
  if (!listed) (void)KT_FAIL(KtErr::kNotFound, "post-process: a released target was not pooled");
  ktPoolFree(m_allocator, target);
}

// Also frees instances that were only partly filled, hence the null tests. Targets are released
// before the array that lists them is freed. The instance must already be out of m_instances, or
// never have been in it.
void KtRnPostProcessManager::freeInstance(KtRnPostProcessInstance* instance) {
  for (uint32_t i = 0; i < instance->targetCount && instance->targets != nullptr; ++i) releaseTarget(instance->targets[i]);
  for (uint32_t p = 0; p < instance->passCount && instance->passes != nullptr; ++p)
    if (instance->passes[p].inputs != nullptr) ktPoolFree(m_allocator, instance->passes[p].inputs);
  if (instance->passes != nullptr) ktPoolFree(m_allocator, instance->passes);
  if (instance->targets != nullptr) ktPoolFree(m_allocator, instance->targets);
  ktPoolDelete(m_allocator, instance);
}

KtRnPostProcessInstance* KtRnPostProcessManager::findInstance(const char* name) {
  KtRnPostProcessInstance** found = name != nullptr ? m_instances.find(name) : nullptr;
  return found != nullptr ? *found : nullptr;
}

KtErrorCode KtRnPostProcessManager::destroyInstance(KtRnPostProcessInstance* instance) {
  if (instance == nullptr) return 0;
  return destroyInstanceByName(instance->name);
}

KtErrorCode KtRnPostProcessManager::destroyInstanceByName(const char* name) {
  KtRnPostProcessInstance* instance = findInstance(name);
  KT_FAIL_IF(instance == nullptr, KtErr::kInvalid, "post-process: no instance '%s' to destroy", name ? name : "");
  (void)m_instances.erase(instance->name);
  // The log entry reads the instance's name, and the name argument may be that same string when
  // destroyInstance is the caller, so both are finished with before the instance is freed.
  record(kDestroy, instance->name);
  freeInstance(instance);
  return 0;
}

// The call is logged even without a device. Passes are drawn in array order, so a pass can sample
// what an earlier one wrote. The row selects which values runPass reads from the parameter scope.
void KtRnPostProcessManager::run(KtRnPostProcessInstance* instance, uint32_t row) {
  if (instance == nullptr) return;
  record(kRun, instance->name);
  if (m_device == nullptr) return;
  for (uint32_t p = 0; p < instance->passCount; ++p) {
    const KtRnPostProcessPass& pass = instance->passes[p];
    // a declared pass has no shader, and one whose shader cannot be bound has no path (logged at load)
    if (pass.enabled == 0 || pass.description == nullptr || pass.description->bound == nullptr) continue;
    // A named output takes precedence over a pooled one and is drawn once, as slice 0 of 1.
    if (const KtRnPostProcessNamedTarget* named = pass.namedOutput) {
      KtGfxRenderTargetSetup* setup = named->kind == 0 ? named->backBufferSetup : named->setup;
      if (setup != nullptr) runPass(pass, setup, 0, 1, row);
    } else if (const KtRnPostProcessTarget* output = pass.output; output != nullptr && output->setups != nullptr) {
      // A volume target is filled by one draw per slice, each with its own set-up; the shader
      // learns the slice from the constant runPass sets.
      const uint32_t slices = output->depth >= 2 ? output->depth : 1;
      for (uint32_t s = 0; s < slices; ++s)
        if (output->setups[s] != nullptr) runPass(pass, output->setups[s], s, slices, row);
    }
  }
}

// Needs a device and a pass whose description has a bound vertex shader, which run has checked.
// The order of the settings matters: the target and scissor come before the clear, and the inputs
// come last, so their samplers and constants replace earlier ones on the same slots.
void KtRnPostProcessManager::runPass(const KtRnPostProcessPass& pass, KtGfxRenderTargetSetup* setup, uint32_t slice,
                                     uint32_t slices, uint32_t row) {
  KtGfx* d = m_device;
  const KtRnPostProcessPassDesc& desc = *pass.description;
  const KtRnShaderResource& shader = *desc.shader;
  // Passes without the grid flag draw the single cell. The others use the full grid, or the
  // half-size one when gridDetailLevel is above 2: at tier 1 and level 3 that is 20x10.
  const KtRnPostProcessGrid& mesh = (desc.flags & kRnPostPassGrid) == 0 ? m_grids[0] : m_grids[gridDetailLevel > 2 ? 2 : 1];
  const bool backBuffer = pass.namedOutput != nullptr && pass.namedOutput->kind == 0;
  KtGfxBackBuffer* screen = d->getBackBuffer(0);
  // Without a back buffer the sizes are 0, and the output size test further down then keeps them
  // from being divided by.
  const float screenW = screen != nullptr ? float(screen->getWidth()) : 0.0f;
  const float screenH = screen != nullptr ? float(screen->getHeight()) : 0.0f;
  // Without this flag the pass draws into whatever target is already bound, and the scissor is
  // left as it was.
  if ((desc.flags & kRnPostPassBind) != 0) {
    (void)d->setRenderTargetSetup(setup, 1);  // always 0
    if (backBuffer)
      (void)d->setScissorRect(int32_t(m_scissor[0] * screenW), int32_t(m_scissor[1] * screenH),
                              int32_t(m_scissor[2] * screenW), int32_t(m_scissor[3] * screenH));
  }
  // the rasteriser first: its scissor test keeps the clear off a debug view beside the picture
  (void)d->setRasteriserState(backBuffer && desc.backBufferRasteriser != nullptr ? desc.backBufferRasteriser
                                                                                : shader.rasteriser);
  // Serves both as the clear colour and as the blend factor.
  const uint32_t black = 0;
  (void)d->clear(kGfxClearColour, &black, 1.0f, 0);
  (void)d->setBoundVertexShader(desc.bound->bound);
  (void)d->setPixelShader(shader.pixelShader);
  if (d->setIndexBuffer(mesh.indices) == 0) (void)d->setVertexBuffer(0, mesh.vertices, mesh.stride, 0);
  (void)d->setPrimitiveTopology(kGfxTriangleList);
  (void)d->setBlendState(shader.blend, &black);
  (void)d->setDepthStencilState(shader.depthStencil, 0);
  for (uint32_t i = 0; i < shader.samplerCount(); ++i)
    (void)d->setPSSampler(shader.samplers()[i].shaderRegister, shader.samplers()[i].state);
  for (uint32_t i = 0; i < desc.constantCount; ++i) {
    const KtRnPostProcessConstantBinding& c = desc.constants[i];
    // Falls back to the description's default when there is no scope, no handle or no value in
    // this row, so the constant is set in each case.
    const float* value = m_scope != nullptr && c.handle >= 0 ? m_scope->getVectorValue(uint32_t(c.handle), row) : nullptr;
    setBoth(d, c.vertexSlot, c.pixelSlot, value != nullptr ? value : c.defaultValue);
  }
  for (uint32_t i = 0; i < desc.textureCount; ++i) {
    const KtRnPostProcessTextureBinding& t = desc.textures[i];
    const KtRnTextureSlot* slot = m_scope != nullptr && t.handle >= 0 ? m_scope->getTextureValue(uint32_t(t.handle), row) : nullptr;
    // Without a value the sampler and the texture unit both stay as they were; there is no default
    // texture.
    if (slot == nullptr || slot->binding.object == nullptr) continue;
    setSampler(d, t.sampler, t.pixelUnit, t.vertexUnit);
    bindTexture(d, slot->binding.kind, slot->binding.object, t.pixelUnit, t.vertexUnit);
  }
  // For slice 3 of a 32 deep target the shader gets (3, 32, 0, 0); a flat target gets (0, 1, 0,
  // 0).
  const float sliceDim[4] = {float(slice), float(slices), 0.0f, 0.0f};
  setBoth(d, desc.vertexSliceDim, desc.pixelSliceDim, sliceDim);
  for (uint32_t i = 0; i < desc.inputCount; ++i) {
    // This array runs parallel to the description's inputs: the source holds what this instance
    // connected, the binding holds the units and slots.
    const KtRnPostProcessInputSource& source = pass.inputs[i];
    const KtRnPostProcessInputBinding& in = desc.inputs[i];
    setSampler(d, in.sampler, in.pixelUnit, in.vertexUnit);
    const uint32_t kind = source.named != nullptr ? source.named->kind : source.target != nullptr ? source.target->kind : 0;
    KtGfxObject* texture = source.named != nullptr ? source.named->target : source.target != nullptr ? source.target->target : nullptr;
    uint32_t w = 0, h = 0;
    // The descriptor is read only if the shader wants one of these constants. sizeOf fails for a
    // missing texture, and the constants then keep their previous values.
    if ((in.vertexDim >= 0 || in.pixelDim >= 0 || in.pixelStepsH >= 0 || in.pixelStepsV >= 0) && sizeOf(kind, texture, &w, &h)) {
      if (w != 0 && h != 0) {
        // A 640x360 input gives (640, 360, 1/640, 1/360), so the shader has both the size and the
        // step of one texel.
        const float dim[4] = {float(w), float(h), 1.0f / float(w), 1.0f / float(h)};
        setBoth(d, in.vertexDim, in.pixelDim, dim);
      }
      // The offsets of one to four texels along the width, for example 0.0015625, 0.003125,
      // 0.0046875 and 0.00625 for 640. Volumes, kind 6, get none.
      if (in.pixelStepsH >= 0 && kind != 6 && w != 0) {
        const float steps[4] = {1.0f / float(w), 2.0f / float(w), 3.0f / float(w), 4.0f / float(w)};
        (void)d->setPSConstant(in.pixelStepsH, steps, 1);
      }
      if (in.pixelStepsV >= 0 && kind != 6 && h != 0) {
        const float steps[4] = {1.0f / float(h), 2.0f / float(h), 3.0f / float(h), 4.0f / float(h)};
        (void)d->setPSConstant(in.pixelStepsV, steps, 1);
      }
    }
    // Separate from the input's size above, so it is set even when the input has no texture.
    if (in.vertexOutputDim >= 0 || in.pixelOutputDim >= 0) {
      uint32_t ow = 0, oh = 0;
      // A pooled output knows its own size, a named one of kind 5 is asked for its descriptor, and
      // other named outputs are given the back buffer's size.
      if (pass.output != nullptr) ow = pass.output->width, oh = pass.output->height;
      else if (pass.namedOutput != nullptr && pass.namedOutput->kind == 5) (void)sizeOf(5, pass.namedOutput->target, &ow, &oh);
      else if (pass.namedOutput != nullptr) ow = uint32_t(screenW), oh = uint32_t(screenH);
      if (ow != 0 && oh != 0) {
        const float dim[4] = {float(ow), float(oh), 1.0f / float(ow), 1.0f / float(oh)};
        setBoth(d, in.vertexOutputDim, in.pixelOutputDim, dim);
      }
    }
    // The kind has to go with the texture, because the binding call is chosen by it. A missing
    // texture leaves the units as they were.
    if (texture != nullptr) bindTexture(d, kind, texture, in.pixelUnit, in.vertexUnit);
  }
  (void)d->drawIndexed(0, mesh.triangles, 0);
  if ((desc.flags & kRnPostPassDiscard) != 0) (void)d->discardRenderTarget();
  // Counts draws rather than passes: a volume output adds one for each slice.
  ++m_passesDrawn;
}
