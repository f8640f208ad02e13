// "PP" descriptions: the whole blob is bounded first (counts against its bytes, target indices
// against the target count), then targets and passes are built and their shader slots resolved.
#include "render/kt_rn_post_process_description.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "render/kt_rn_parameter_scope_manager.h"
#include "render/kt_rn_post_process_manager.h"
#include "render/kt_rn_resource_registry.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

// Turns a binary description into target and pass tables whose shader slots, samplers and target
// pointers are already looked up. The factory creates the resource, enrols it with the manager,
// lets build fill it and registers it by name only once that succeeds. For each pass, build calls
// setupPass, which can refuse and which takes the references, then readPass, which cannot refuse.
// release hands back shader users, bound vertex shaders and rasteriser states, while the
// destructor frees just the arrays, so release has to run first. m_passesSetUp counts the passes
// that hold such references and ties the two stages together.
KT_DEFINE_TYPE(KtRnPostProcessDescriptionResource, "RnPPDRes", &KtRnResource::s_typeInfo);

namespace {

// Byte sizes of the packed records. checkBlob, build and readPass all step by these same values,
// so changing one moves every later record for all three.
constexpr uint32_t kDescriptionHeaderSize = 48;
constexpr uint32_t kTargetSize = 112;
constexpr uint32_t kPassSize = 100;
constexpr uint32_t kConstantSize = 48;
constexpr uint32_t kTextureSize = 96;
constexpr uint32_t kInputSize = 100;

// memcpy lets a field sit at an unaligned address; the bytes are taken in host order.
uint32_t u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
int32_t i32(const uint8_t* p) { return int32_t(u32(p)); }
float f32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// At most used characters of a NUL-padded field, terminated.
void fieldText(char* out, const uint8_t* field, uint32_t used) {
  // The caller's buffer needs used + 1 bytes. A field with no NUL within used characters is cut
  // there, so the read never leaves the field.
  uint32_t n = 0;
  while (n < used && field[n] != 0) ++n;
  std::memcpy(out, field, n);
  out[n] = 0;
}

uint32_t formatCode(const uint8_t* field) {
  char text[33];
  fieldText(text, field, 32);
  static const struct {
    const char* name;
    uint32_t code;
  } kFormats[] = {{"R8G8B8A8", kRnPostFormatRgba8},
                  {"R16G16B16A16_FLOAT", kRnPostFormatRgba16F},
                  {"R32G32B32A32_FLOAT", kRnPostFormatRgba32F},
                  {"R10G10B10A2", kRnPostFormatRgb10A2}};
  // Whole names are compared without regard to case, so "r8g8b8a8" matches. A name outside the
  // table gives 0, which build stores without refusing the description.
  for (const auto& f : kFormats)
    if (strcasecmp(text, f.name) == 0) return f.code;
  return 0;
}

// -1 means the record names its surface by text instead of by index. With 3 targets, -1, 0, 1 and
// 2 pass, while 3 and -2 are refused.
bool indexFits(int32_t index, uint32_t targetCount) { return index == -1 || (index >= 0 && uint32_t(index) < targetCount); }

// Every count and index of the blob against its bytes and its target count, before anything
// is sized from them.
KtErrorCode checkBlob(const uint8_t* data, uint32_t size) {
  // build, readPass and setupPass do no bounds checks of their own and depend on this having
  // returned 0.
  KT_FAIL_IF(data == nullptr || size < kDescriptionHeaderSize, KtErr::kFailed, "post-process: description of %u bytes", size);
  const uint32_t targets = u32(data + 40), passes = u32(data + 44);
  // Widened to 64 bits before multiplying, so a huge target count cannot wrap to a small offset
  // and pass the test below.
  uint64_t at = kDescriptionHeaderSize + uint64_t(targets) * kTargetSize;
  KT_FAIL_IF(at > size, KtErr::kFailed, "post-process: %u targets run past %u bytes", targets, size);
  // Counts only the fixed part of each pass, which caps the loop; the variable tables are measured
  // pass by pass inside it.
  KT_FAIL_IF(passes > (size - at) / kPassSize, KtErr::kFailed, "post-process: %u passes run past %u bytes", passes,
             size);
  for (uint32_t p = 0; p < passes; ++p) {
    // Earlier tables may have used up the room the first test counted on. This also keeps size -
    // at - kPassSize below from wrapping.
    KT_FAIL_IF(size - at < kPassSize, KtErr::kFailed, "post-process: pass %u runs past %u bytes", p, size);
    const uint8_t* entry = data + at;
    // A pass is followed by its constants, textures and inputs, in that order. With 2 targets and
    // one pass of 1 constant, 1 texture and 2 inputs, the pass starts at 48 + 224 = 272, its
    // tables take 48 + 96 + 200 = 344, and the blob must reach 716 bytes.
    const uint64_t tables = uint64_t(u32(entry + 52)) * kConstantSize + uint64_t(u32(entry + 56)) * kTextureSize +
                            uint64_t(u32(entry + 60)) * kInputSize;
    KT_FAIL_IF(tables > size - at - kPassSize, KtErr::kFailed, "post-process: pass %u tables run past %u bytes", p,
               size);
    KT_FAIL_IF(!indexFits(i32(entry + 96), targets), KtErr::kFailed, "post-process: pass %u writes target %d of %u", p,
               i32(entry + 96), targets);
    // The 32-bit products cannot wrap here, because tables has just been shown to fit within size.
    const uint8_t* inputs = entry + kPassSize + u32(entry + 52) * kConstantSize + u32(entry + 56) * kTextureSize;
    for (uint32_t i = 0; i < u32(entry + 60); ++i)
      KT_FAIL_IF(!indexFits(i32(inputs + i * kInputSize + 96), targets), KtErr::kFailed,
                 "post-process: pass %u input %u reads target %d of %u", p, i, i32(inputs + i * kInputSize + 96),
                 targets);
    at += kPassSize + tables;
  }
  return 0;
}

void freeBlock(KtIAllocPool* allocator, void* block) {
  if (block != nullptr) ktPoolFree(allocator, block);
}

int32_t constantOf(const KtGfxShaderQueries* shader, const char* constant) {
  return shader != nullptr ? shader->findConstant(constant) : -1;
}
int32_t unitOf(const KtGfxShaderQueries* shader, const char* texture) {
  return shader != nullptr ? shader->findSampler(texture) : -1;
}

} // namespace

// Returns null for a zero count as well as for failure, so callers must test the count before
// treating null as lack of memory. The 64-bit product refuses sizes that the allocator's 32-bit
// argument would truncate.
void* ktRnPostProcessZeroed(KtIAllocPool* allocator, uint32_t count, uint32_t size, uint32_t alignment) {
  const uint64_t bytes = uint64_t(count) * size;
  if (bytes == 0 || bytes > 0xFFFFFFFFull) return nullptr;
  void* block = allocator->allocateAligned(uint32_t(bytes), alignment);
  if (block != nullptr) std::memset(block, 0, size_t(bytes));
  return block;
}

// Frees memory only. The null test on m_passes covers a build that stopped early, and passes never
// set up hold null arrays because the table starts zeroed.
KtRnPostProcessDescriptionResource::~KtRnPostProcessDescriptionResource() {
  if (m_manager != nullptr) m_manager->forgetDescription(this);
  for (uint32_t i = 0; i < m_passCount && m_passes != nullptr; ++i) {
    freeBlock(m_allocator, m_passes[i].constants);
    freeBlock(m_allocator, m_passes[i].textures);
    freeBlock(m_allocator, m_passes[i].inputs);
  }
  freeBlock(m_allocator, m_targets);
  freeBlock(m_allocator, m_passes);
}

void KtRnPostProcessDescriptionResource::release(KtGfx* device) { releasePasses(device, m_passesSetUp); }

// Clears each pointer after handing it back and resets m_passesSetUp, so a second release finds
// nothing to do. The arrays stay in place for the destructor.
void KtRnPostProcessDescriptionResource::releasePasses(KtGfx* device, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    KtRnPostProcessPassDesc& pass = m_passes[i];
    if (pass.bound != nullptr && m_manager != nullptr) m_manager->releaseBoundVertexShader(pass.bound);
    if (pass.backBufferRasteriser != nullptr && device != nullptr) (void)device->destroyRasteriserState(pass.backBufferRasteriser);
    if (pass.shader != nullptr) pass.shader->removeUser();
    pass.bound = nullptr;
    pass.backBufferRasteriser = nullptr;
    pass.shader = nullptr;
  }
  m_passesSetUp = 0;
}

KtErrorCode KtRnPostProcessDescriptionResource::setupPass(KtRnPostProcessPassDesc& pass, const char* passName,
                                                          const char* shaderName, uint32_t a, uint32_t b, uint32_t c) {
  KtRnResourceRegistry* resources = m_manager->resources();
  KtRnResource* found = resources != nullptr ? resources->findByName(shaderName) : nullptr;
  // The registry holds resources of other kinds under names too, so the type is checked before the
  // static_cast.
  KT_FAIL_IF(found == nullptr || !KtObjectTypeInfo::isA(found->getType(), &KtRnShaderResource::s_typeInfo),
             KtErr::kInvalid, "post-process: pass '%s' names no shader '%s'", passName, shaderName);
  auto* shader = static_cast<KtRnShaderResource*>(found);
  // Overwrites any pointers in the pass, so it must own nothing yet; build passes freshly zeroed
  // entries.
  std::memset(&pass, 0, sizeof(pass));
  (void)KtString::copyBounded(pass.name, passName, sizeof(pass.name));
  pass.constants = ktRnPostProcessZeroedArray<KtRnPostProcessConstantBinding>(m_allocator, a);
  pass.textures = ktRnPostProcessZeroedArray<KtRnPostProcessTextureBinding>(m_allocator, b);
  pass.inputs = ktRnPostProcessZeroedArray<KtRnPostProcessInputBinding>(m_allocator, c);
  KT_FAIL_IF((a != 0 && pass.constants == nullptr) || (b != 0 && pass.textures == nullptr) ||
                 (c != 0 && pass.inputs == nullptr),
             KtErr::kNoMemory, "post-process: no memory for pass '%s'", passName);
  pass.constantCount = a;
  pass.textureCount = b;
  pass.inputCount = c;
  // Taken after the last check that can fail, so a refused pass never holds a shader user.
  // releasePasses gives it back.
  shader->addUser();
  pass.shader = shader;
  pass.bound = m_manager->acquireBoundVertexShader(shader->vertexShader);
  // Not an error: the pass keeps a null bound, still counts as set up, and releasePasses steps
  // over the null.
  if (pass.bound == nullptr)
    KtLog::outputArgs("RENDER", "post-process: pass '%s' cannot bind shader '%s' to the screen grid: it is skipped\n",
                      pass.name, shaderName);
  for (uint32_t i = 0; i < c; ++i) {
    KtRnPostProcessInputBinding& in = pass.inputs[i];
    // -1 marks an absent slot, the same value constantOf and unitOf give without a shader. The
    // zeroing above would have left 0 instead.
    in.pixelUnit = in.vertexUnit = in.vertexDim = in.pixelDim = -1;
    in.vertexOutputDim = in.pixelOutputDim = in.pixelStepsH = in.pixelStepsV = -1;
  }
  for (uint32_t i = 0; i < b; ++i) pass.textures[i].pixelUnit = pass.textures[i].vertexUnit = pass.textures[i].handle = -1;
  pass.vertexSliceDim = constantOf(shader->vertexShader, "g_sliceDim");
  pass.pixelSliceDim = constantOf(shader->pixelShader, "g_sliceDim");
  return 0;
}

void KtRnPostProcessDescriptionResource::readPass(KtRnPostProcessPassDesc& pass, const uint8_t* entry, KtGfx* device) {
  pass.flags = u32(entry + 48);
  const int32_t output = i32(entry + 96);
  if (output == -1) {
    fieldText(pass.outputName, entry + 64, 31);
    pass.outputNamed = 1;
  } else {
    // Points into m_targets, which build allocates once before any pass is read, so the address
    // holds until the destructor. checkBlob has already bounded the index.
    pass.output = &m_targets[output];
  }
  const KtRnShaderResource* shader = pass.shader;
  const KtGfxVertexShader* vs = shader->vertexShader;
  const KtGfxPixelShader* ps = shader->pixelShader;
  if (pass.outputNamed != 0 && shader->rasteriser != nullptr && device != nullptr) {
    if (const auto* own = static_cast<const KtGfxRasteriserDesc*>(shader->rasteriser->getDesc())) {
      // Works on a copy, so the shader's own state keeps its scissor setting; only passes with a
      // named output get this variant.
      KtGfxRasteriserDesc desc = *own;
      desc.scissorEnable = 1;
      pass.backBufferRasteriser = device->createRasteriserState(&desc);
    }
  }
  KtRnParameterScopeManager* scope = m_manager->parameterScope();
  // parameters are laid out when the scopes are built: a description loaded later uses its defaults
  const bool declare = scope != nullptr && !scope->isBuilt();
  // One cursor runs through all three tables, so the loops must stay in this order and each must
  // step by its own record size.
  const uint8_t* at = entry + kPassSize;
  char parameter[50];
  for (uint32_t i = 0; i < pass.constantCount; ++i, at += kConstantSize) {
    KtRnPostProcessConstantBinding& binding = pass.constants[i];
    char constant[32];
    fieldText(constant, at, 31);
    for (int k = 0; k < 4; ++k) binding.defaultValue[k] = f32(at + 32 + 4 * k);
    binding.vertexSlot = constantOf(vs, constant);
    binding.pixelSlot = constantOf(ps, constant);
    // The pass name keeps equal constant names in different passes apart: pass "blur" with
    // constant "gain" declares "blur_gain". The longest case, 15 + 1 + 31 characters, fits the
    // buffer.
    std::snprintf(parameter, sizeof(parameter), "%s_%s", pass.name, constant);
    binding.handle = declare ? scope->declareVectorParameter(parameter, binding.defaultValue) : -1;
  }
  for (uint32_t i = 0; i < pass.textureCount; ++i, at += kTextureSize) {
    KtRnPostProcessTextureBinding& binding = pass.textures[i];
    char texture[32], sampler[32];
    fieldText(binding.name, at, 31);
    fieldText(texture, at + 32, 31);
    fieldText(sampler, at + 64, 31);
    binding.pixelUnit = unitOf(ps, texture);
    binding.vertexUnit = unitOf(vs, texture);
    binding.sampler = m_manager->findSampler(sampler);
    // The parameter is named after the binding, while the shader units above were found by the
    // texture name, a separate field.
    std::snprintf(parameter, sizeof(parameter), "%s_%s", pass.name, binding.name);
    binding.handle = declare ? scope->declareTextureParameter(parameter, 0) : -1;
  }
  char constant[40];
  for (uint32_t i = 0; i < pass.inputCount; ++i, at += kInputSize) {
    KtRnPostProcessInputBinding& in = pass.inputs[i];
    const int32_t source = i32(at + 96);
    if (source == -1) {
      fieldText(in.sourceName, at, 31);
      in.sourceNamed = 1;
    } else {
      in.source = &m_targets[source];
    }
    char texture[32], sampler[32];
    fieldText(texture, at + 32, 31);
    fieldText(sampler, at + 64, 31);
    in.pixelUnit = unitOf(ps, texture);
    in.vertexUnit = unitOf(vs, texture);
    // Companion constants are found by suffix: texture "src" looks for "srcDim", "srcStepsH" and
    // "srcStepsV". At most 31 + 6 characters and the terminator fit in 40.
    std::snprintf(constant, sizeof(constant), "%sDim", texture);
    in.vertexDim = constantOf(vs, constant);
    in.pixelDim = constantOf(ps, constant);
    in.vertexOutputDim = constantOf(vs, "s_outputDim");
    in.pixelOutputDim = constantOf(ps, "s_outputDim");
    std::snprintf(constant, sizeof(constant), "%sStepsH", texture);
    in.pixelStepsH = constantOf(ps, constant);
    std::snprintf(constant, sizeof(constant), "%sStepsV", texture);
    in.pixelStepsV = constantOf(ps, constant);
    in.sampler = m_manager->findSampler(sampler);
  }
}

KtErrorCode KtRnPostProcessDescriptionResource::build(const uint8_t* data, uint32_t size, KtGfx* device) {
  if (KtErrorCode code = checkBlob(data, size)) return code;
  fieldText(m_name, data + 8, 32);
  const uint32_t targets = u32(data + 40), passes = u32(data + 44);
  m_targets = ktRnPostProcessZeroedArray<KtRnPostProcessTargetDesc>(m_allocator, targets);
  m_passes = ktRnPostProcessZeroedArray<KtRnPostProcessPassDesc>(m_allocator, passes);
  // A description with no targets or no passes is accepted, since null is then the expected
  // result.
  KT_FAIL_IF((targets != 0 && m_targets == nullptr) || (passes != 0 && m_passes == nullptr), KtErr::kNoMemory,
             "post-process: no memory for description '%s'", m_name);
  m_targetCount = targets;
  m_passCount = passes;
  for (uint32_t i = 0; i < targets; ++i) {
    const uint8_t* entry = data + kDescriptionHeaderSize + i * kTargetSize;
    KtRnPostProcessTargetDesc& t = m_targets[i];
    t.width = f32(entry + 64);
    t.height = f32(entry + 68);
    t.depth = f32(entry + 72);
    t.format = formatCode(entry + 76);
    t.flags = u32(entry + 108);
    fieldText(t.reference, entry + 32, 31);
    t.index = i;
  }
  const uint8_t* entry = data + kDescriptionHeaderSize + targets * kTargetSize;
  for (uint32_t p = 0; p < passes; ++p) {
    char passName[16], shaderName[33];
    fieldText(passName, entry, 15);
    fieldText(shaderName, entry + 16, 32);
    const uint32_t a = u32(entry + 52), b = u32(entry + 56), c = u32(entry + 60);
    if (KtErrorCode code = setupPass(m_passes[p], passName, shaderName, a, b, c)) {
      // The failing pass is not yet counted, so this returns the references of the passes before p
      // only.
      releasePasses(device, m_passesSetUp);
      // the pass holding nothing more than its arrays: the destructor frees them
      return KT_FAIL(code == KtErr::kNoMemory ? code : KtErr::kFailed,
                     "post-process: description '%s' refused at pass %u", m_name, p);
    }
    // Counted before readPass, so a rasteriser state created there is covered by releasePasses.
    ++m_passesSetUp;
    readPass(m_passes[p], entry, device);
    // Must match the step checkBlob took: 1 constant, 1 texture and 2 inputs advance by 100 + 48 +
    // 96 + 200 = 444 bytes.
    entry += kPassSize + a * kConstantSize + b * kTextureSize + c * kInputSize;
  }
  return 0;
}

KtRnResource* KtRnPostProcessFactory::create(const KtRnCreationContext& context) {
  KtIAllocPool* allocator = context.allocator;
  auto* description = ktPoolNew<KtRnPostProcessDescriptionResource>(allocator, allocator, m_manager);
  if (description == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "post-process: no memory for a description");
    return nullptr;
  }
  if (m_manager->rememberDescription(description) != 0) {
    ktPoolDelete(allocator, description);  // forgets nothing: it was never remembered
    return nullptr;
  }
  const uint8_t* data = context.data();
  // Null data is passed with size 0, and checkBlob turns it into an ordinary failure.
  KtErrorCode code = description->build(data, data != nullptr ? context.dataSize : 0, context.device);
  if (code == 0 && context.registry != nullptr) code = context.registry->addNamed(context.id, description, description->name());
  if (code != 0) {
    // Also reached when addNamed fails after a full build. It must precede the delete, as the
    // destructor has no device and drops no shader users.
    description->release(context.device);
    ktPoolDelete(allocator, description);
    return nullptr;
  }
  return description;
}
