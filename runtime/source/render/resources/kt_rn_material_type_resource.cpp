// Material types: the technique records (each walked within its own size), their shaders,
// states and samplers made on the device, the parameter table with per-technique locations,
// and each technique's command list, recorded at exactly the size its counts give.
#include "render/resources/kt_rn_material_resources.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "render/kt_render_name_tables.h"
#include "render/skinning/kt_rn_skeleton_handler.h"

#include "../kt_rn_blob_reader.h"

#include <cstring>
#include <strings.h>

namespace {

// Reads a material type's blob into m_set and the parameter table, makes the device objects, and
// records one command list per technique. load goes front to back through vertex elements,
// technique records and parameter groups, whose locations come from the shaders just created.
// Recording is a separate call: buildCommandLists writes the lists and the sampler table that
// materials fall back to, and has to run again before new global bindings show up in a list.
// release destroys the device objects and the destructor frees memory only, so release comes
// first.
constexpr uint32_t kElementSize = 24;
// The size word, two names of 32 bytes and four words: 4 + 64 + 16 = 84. The vertex code follows
// directly.
constexpr uint32_t kRecordHead = 84;  // size, layer, technique, two flags, vsSize, psOffset
// A name in 32 bytes, a type in 8 and a count in 4.
constexpr uint32_t kParameterEntry = 44;
// A sampler's name in 32 bytes, then its description.
constexpr uint32_t kSamplerEntry = 64;

// Gives null for zero bytes too, so callers test their count together with the pointer.
void* allocateZeroedBytes(KtIAllocPool* allocator, size_t bytes) {
  if (bytes == 0) return nullptr;
  void* p = allocator->allocateAligned(uint32_t(bytes), 16);
  if (p != nullptr) std::memset(p, 0, bytes);
  return p;
}

// Indices start at 1: 1 gives 0x1, 3 gives 0x4 and 32 gives 0x80000000. Zero or anything past 32
// gives no bit, which also keeps the shift within 32 bits.
uint32_t bitOf(uint32_t index) { return index >= 1 && index <= 32 ? 1u << (index - 1) : 0u; }

} // namespace

KtRnMaterialTypeResource::KtRnMaterialTypeResource(KtIAllocPool* owner, KtIAllocPool* allocator,
                                                   KtIAllocPool* commandAllocator)
    : KtRnResource(owner), m_allocator(allocator), m_commandAllocator(commandAllocator), m_parameters(allocator) {}

// Walks the techniques first, because the pointers to their samplers, locations and globals live
// in the array freed at the end. The list data goes back to the command pool and the rest to
// m_allocator.
KtRnMaterialTypeResource::~KtRnMaterialTypeResource() {
  for (uint32_t i = 0; i < m_set.count && m_set.techniques != nullptr; ++i) {
    KtRnMaterialTechnique& t = m_set.techniques[i];
    if (t.samplers != nullptr) ktPoolFree(m_allocator, t.samplers);
    if (t.vertexLocations.slots != nullptr) ktPoolFree(m_allocator, const_cast<int32_t*>(t.vertexLocations.slots));
    if (t.pixelLocations.slots != nullptr) ktPoolFree(m_allocator, const_cast<int32_t*>(t.pixelLocations.slots));
    if (t.vertexGlobals != nullptr) ktPoolFree(m_allocator, t.vertexGlobals);
    if (t.pixelGlobals != nullptr) ktPoolFree(m_allocator, t.pixelGlobals);
    if (m_set.blocks != nullptr && m_set.blocks[i].buffer.data != nullptr)
      ktPoolFree(m_commandAllocator, const_cast<uint8_t*>(m_set.blocks[i].buffer.data));
  }
  if (m_set.blocks != nullptr) {
    for (uint32_t i = 0; i < m_set.count; ++i) m_set.blocks[i].~KtRnCommandBlock();
    ktPoolFree(m_allocator, m_set.blocks);
  }
  if (m_set.samplerTable != nullptr) ktPoolFree(m_allocator, m_set.samplerTable);
  if (m_set.techniques != nullptr) ktPoolFree(m_allocator, m_set.techniques);
}

// The global bindings are freed even without a device, and cleared so that the destructor does not
// free them again. The memory of t.samplers stays for the destructor.
void KtRnMaterialTypeResource::release(KtGfx* device) {
  for (uint32_t i = 0; i < m_set.count && m_set.techniques != nullptr; ++i) {
    KtRnMaterialTechnique& t = m_set.techniques[i];
    if (t.vertexGlobals != nullptr) ktPoolFree(m_allocator, t.vertexGlobals);
    if (t.pixelGlobals != nullptr) ktPoolFree(m_allocator, t.pixelGlobals);
    t.vertexGlobals = t.pixelGlobals = nullptr;
    t.vertexGlobalCount = t.pixelGlobalCount = 0;
    if (device == nullptr) continue;
    // tear-down: the device answers for null objects and nothing is left to report to
    if (t.rasteriserState != nullptr) (void)device->destroyRasteriserState(t.rasteriserState);
    if (t.depthStencilState != nullptr) (void)device->destroyDepthStencilState(t.depthStencilState);
    if (t.blendState != nullptr) (void)device->destroyBlendState(t.blendState);
    if (t.pixelShader != nullptr) (void)device->destroyPixelShader(t.pixelShader);
    // The bound shader was made from the layout and the vertex shader, and the layout from the
    // vertex shader, so they go in the reverse order of their making.
    if (t.boundVertexShader != nullptr) (void)device->destroyBoundVertexShader(t.boundVertexShader);
    if (t.vertexLayout != nullptr) (void)device->destroyVertexLayout(t.vertexLayout);
    if (t.vertexShader != nullptr) (void)device->destroyVertexShader(t.vertexShader);
    for (uint32_t s = 0; s < t.samplerCount; ++s)
      if (t.samplers[s].state != nullptr) (void)device->destroySamplerState(t.samplers[s].state);
    t.rasteriserState = nullptr;
    t.depthStencilState = nullptr;
    t.blendState = nullptr;
    t.pixelShader = nullptr;
    t.boundVertexShader = nullptr;
    t.vertexLayout = nullptr;
    t.vertexShader = nullptr;
    t.samplerCount = 0;
  }
}

// The arrays start zeroed, so when load stops halfway the techniques it did not reach hold null
// pointers, which release and the destructor skip.
KtErrorCode KtRnMaterialTypeResource::allocateTechniques(uint32_t count) {
  m_set.techniques = static_cast<KtRnMaterialTechnique*>(allocateZeroedBytes(m_allocator, count * sizeof(KtRnMaterialTechnique)));
  m_set.samplerTable =
      static_cast<KtGfxSamplerState**>(allocateZeroedBytes(m_allocator, count * kSamplerUnits * sizeof(KtGfxSamplerState*)));
  m_set.blocks = static_cast<KtRnCommandBlock*>(allocateZeroedBytes(m_allocator, count * sizeof(KtRnCommandBlock)));
  KT_FAIL_IF(count != 0 && (m_set.techniques == nullptr || m_set.samplerTable == nullptr || m_set.blocks == nullptr),
             KtErr::kNoMemory, "material type: no room for %u techniques", count);
  for (uint32_t i = 0; i < count; ++i) {
    KtRnCommandBlock* block = new (&m_set.blocks[i]) KtRnCommandBlock();
    // Points into the block itself, so the blocks must stay where they are from here on.
    block->writeOffsetAddress = &block->writeOffset;
  }
  // Set last. If an allocation above fails the count stays 0, and the destructor frees the arrays
  // without walking them.
  m_set.count = count;
  return 0;
}

// On an error the techniques read so far keep their device objects in m_set, and release destroys
// them.
KtErrorCode KtRnMaterialTypeResource::load(const uint8_t* data, uint32_t size, KtGfx* device, const Services& services) {
  KT_FAIL_IF(device == nullptr, KtErr::kFailed, "material type: no graphics device");
  // Null data is given a size of zero, so the first read fails and the check after it returns.
  KtRnBlobCursor in(data, data != nullptr ? size : 0, 8);
  const uint32_t elementCount = in.word();
  // The failed test has to come first: only when the word at byte 8 could be read is size at least
  // 12, so that the subtraction cannot wrap. The same holds for the technique count below.
  KT_FAIL_IF(in.failed() || elementCount > (size - 12) / kElementSize, KtErr::kWrongType,
             "material type: %u vertex elements past %u bytes", elementCount, size);
  const uint8_t* elementBytes = in.take(elementCount * kElementSize);
  const uint32_t count = in.word();
  KT_FAIL_IF(in.failed() || count > (size - 16 - elementCount * kElementSize) / kRecordHead, KtErr::kWrongType,
             "material type: %u techniques past %u bytes", count, size);
  // the device takes the elements as its own records: copy them out of the unaligned data
  KtVector<KtGfxVertexElement> elements(m_allocator);
  KT_FAIL_IF(elements.setCapacity(elementCount, elementCount) != 0, KtErr::kNoMemory, "material type: no room for elements");
  for (uint32_t i = 0; i < elementCount; ++i) {
    KtGfxVertexElement e;
    std::memcpy(&e, elementBytes + i * kElementSize, kElementSize);
    (void)elements.append(e);  // room reserved above
  }
  if (KtErrorCode code = allocateTechniques(count)) return code;
  // The first record follows the technique count. With two elements the count is at byte 60 and
  // the record at 64.
  uint32_t at = 16 + elementCount * kElementSize;
  for (uint32_t i = 0; i < count; ++i) {
    // at never passes size, because each record is checked against the bytes left before at moves
    // on. The subtraction therefore cannot wrap.
    KT_FAIL_IF(size - at < 4, KtErr::kWrongType, "material type: technique %u past the data", i);
    uint32_t recordSize;
    std::memcpy(&recordSize, data + at, 4);
    KT_FAIL_IF(recordSize < kRecordHead || recordSize > size - at, KtErr::kWrongType,
               "material type: technique %u of %u bytes at %u past %u", i, recordSize, at, size);
    if (KtErrorCode code = readTechnique(data + at, recordSize, m_set.techniques[i], device,
                                         elementCount != 0 ? &elements[0] : nullptr, elementCount, services))
      return code;
    m_set.layerMask |= m_set.techniques[i].layerBit;
    // The record's own size leads to the next one, whatever readTechnique used of it. After the
    // last record, at is where the parameter groups begin.
    at += recordSize;
  }
  if (KtErrorCode code = readParameters(data, size, at)) return code;
  // Called once the techniques and the parameter table are complete, so a service can look up
  // parameters and locations. Null services are passed over.
  for (KtRnMaterialTypeService* service : {services.scopes, services.lights, services.debugOptions})
    if (service != nullptr) service->inspectMaterialType(*this);
  // The count is tested because &passes[0] needs at least one element.
  if (services.skeletons != nullptr && count != 0) {
    KtVector<KtRnShaderPass> passes(m_allocator);
    if (passes.setCapacity(count, count) == 0) {
      for (uint32_t i = 0; i < count; ++i) (void)passes.append({m_set.techniques[i].vertexShader, m_set.techniques[i].pixelShader});
      services.skeletons->detectPaletteMode(&passes[0], count);
    }
  }
  return 0;
}

// All parsing comes before the first device call, so a malformed record creates nothing on the
// device. An object the device does not give stays null and is not an error here.
KtErrorCode KtRnMaterialTypeResource::readTechnique(const uint8_t* record, uint32_t size, KtRnMaterialTechnique& t,
                                                    KtGfx* device, const KtGfxVertexElement* elements,
                                                    uint32_t elementCount, const Services& services) {
  // Starts at 4 to step over the record's own size.
  KtRnBlobCursor in(record, size, 4);
  // One byte longer than the field and zeroed, so a name that fills all 32 bytes is still
  // terminated.
  char layer[33] = {}, technique[33] = {};
  in.bytes(layer, 32);
  in.bytes(technique, 32);
  const uint32_t layerFlag = in.word(), layerFlag2 = in.word();
  const uint32_t vsSize = in.word(), psOffset = in.word();
  const uint32_t layerIndex = services.names != nullptr ? services.names->registerLayer(layer) : 0;
  t.layerBit = bitOf(layerIndex);
  t.techniqueIndex = services.names != nullptr ? services.names->registerTechnique(technique) : 0;
  const bool blendLOD = KtString::compareNoCase(technique, "blendLOD") == 0;
  if (blendLOD) m_hasBlendLOD = 1;
  // With layerFlag set, layerFlag2 decides whether this technique marks its layer transparent.
  // With layerFlag zero, the blend state decides further down. The mask only gains bits, so one
  // such technique marks the layer for all that share it.
  if (layerFlag != 0 && layerFlag2 != 0) m_transparentLayerMask |= t.layerBit;
  KT_FAIL_IF(vsSize == 0, KtErr::kFailed, "material type: technique '%s' has no vertex-shader code", technique);
  const auto* vsCode = reinterpret_cast<const char*>(in.take(vsSize));
  KT_FAIL_IF(in.failed(), KtErr::kWrongType, "material type: technique '%s' vertex code past its record", technique);
  // psOffset counts from the end of the fixed head. With 100 the pixel header is at 184 and its
  // code at 192, and a stateOffset of 40 then puts the states at 232. The sum is made in 64 bits
  // so that a huge offset cannot wrap and pass.
  KT_FAIL_IF(uint64_t(kRecordHead) + psOffset + 8 > size, KtErr::kWrongType,
             "material type: technique '%s' pixel header past its record", technique);
  KtRnBlobCursor ps(record, size, kRecordHead + psOffset);
  const uint32_t psSize = ps.word(), stateOffset = ps.word();
  const auto* psCode = reinterpret_cast<const char*>(ps.take(psSize));
  KT_FAIL_IF(ps.failed() || uint64_t(kRecordHead) + 8 + psOffset + stateOffset > size, KtErr::kWrongType,
             "material type: technique '%s' pixel code or states past its record", technique);
  KtRnBlobCursor st(record, size, kRecordHead + 8 + psOffset + stateOffset);
  KtRnStateBlocks states;
  ktRnReadStateBlocks(st, states);
  // Two optional blocks are stepped over unread. Each is a word that tells whether it is there
  // and, if so, a length and that many bytes, so the cursor must pass them to reach the sampler
  // count.
  for (int opaque = 0; opaque < 2; ++opaque)
    if (st.word() != 0) (void)st.take(st.word());
  const uint32_t samplerCount = st.word();
  // Bounded before it is multiplied, so that samplerCount * 64 cannot wrap in 32 bits.
  KT_FAIL_IF(st.failed() || samplerCount > size / kSamplerEntry, KtErr::kWrongType,
             "material type: technique '%s' states past its record", technique);
  const uint8_t* samplers = st.take(samplerCount * kSamplerEntry);
  KT_FAIL_IF(st.failed(), KtErr::kWrongType, "material type: technique '%s' samplers past its record", technique);

  // Each object needs the one before it: no shader means no layout, and no layout means no bound
  // shader. Later code therefore tests these pointers before use.
  t.vertexShader = device->createVertexShader(vsCode, vsSize);
  t.vertexLayout = t.vertexShader != nullptr ? device->createVertexLayout(elements, elementCount, t.vertexShader) : nullptr;
  if (t.vertexLayout != nullptr) t.boundVertexShader = device->createBoundVertexShader(t.vertexShader, t.vertexLayout);
  if (psSize != 0) t.pixelShader = device->createPixelShader(psCode, psSize);
  if (states.hasRasteriser) t.rasteriserState = device->createRasteriserState(&states.rasteriser);
  if (states.hasDepthStencil) {
    t.depthStencilState = device->createDepthStencilState(&states.depthStencil);
    t.stencilReference = states.stencilReference;
  }
  if (states.hasBlend) {
    t.blendState = device->createBlendState(&states.blend);
    t.blendWord = states.blendWord;
    // Blending counts only where layerFlag did not settle the matter, and a blendLOD technique
    // does not make its layer transparent.
    if (states.blend.blendEnable != 0 && layerFlag == 0 && !blendLOD) m_transparentLayerMask |= t.layerBit;
  }
  if (samplerCount != 0) {
    // Room for every sampler in the record. samplerCount of the technique then counts only those
    // kept, and the kept ones sit at the front.
    t.samplers = static_cast<KtRnSamplerPair*>(allocateZeroedBytes(m_allocator, samplerCount * sizeof(KtRnSamplerPair)));
    KT_FAIL_IF(t.samplers == nullptr, KtErr::kNoMemory, "material type: no room for %u samplers", samplerCount);
  }
  for (uint32_t s = 0; s < samplerCount; ++s) {
    char name[33] = {};
    std::memcpy(name, samplers + s * kSamplerEntry, 32);
    // The pixel shader's unit is preferred, and the vertex shader is asked only when the pixel
    // shader does not know the name.
    int32_t unit = t.pixelShader != nullptr ? t.pixelShader->findSampler(name) : -1;
    if (unit < 0 && t.vertexShader != nullptr) unit = t.vertexShader->findSampler(name);
    // buildCommandLists uses the unit as an index into a row of kSamplerUnits entries, so a unit
    // outside that range must not be kept.
    if (unit < 0 || unit >= int32_t(kSamplerUnits)) continue;  // neither shader knows it: no gap is left
    KtGfxSamplerDesc desc;
    std::memcpy(&desc, samplers + s * kSamplerEntry + 32, sizeof(desc));
    t.samplers[t.samplerCount++] = {unit, device->createSamplerState(&desc)};
  }
  return 0;
}

// Merges the groups into one record per name: a name in both a vertex and a pixel group fills both
// slots of the same record. It needs the shaders from readTechnique, since a name that no shader
// knows is dropped.
KtErrorCode KtRnMaterialTypeResource::readParameters(const uint8_t* data, uint32_t size, uint32_t at) {
  KtRnBlobCursor in(data, size, at);
  const uint32_t groups = in.word();
  // A group takes at least 12 bytes, a tag of 8 and a count of 4, which bounds how many can
  // follow.
  KT_FAIL_IF(in.failed() || groups > (size - at) / 12, KtErr::kWrongType, "material type: %u parameter groups", groups);
  KtVector<KtRnMaterialParameter>& params = m_parameters;
  KT_FAIL_IF(params.setCapacity(0, KtVector<KtRnMaterialParameter>::kUnbounded) != 0, KtErr::kNoMemory,
             "material type: no parameter table");
  for (uint32_t g = 0; g < groups; ++g) {
    char tag[8];
    in.bytes(tag, 8);
    const uint32_t n = in.word();
    // Checked before the product below, so that n * 44 cannot wrap.
    KT_FAIL_IF(in.failed() || n > size / kParameterEntry, KtErr::kWrongType, "material type: group %u past the data", g);
    const uint8_t* entries = in.take(n * kParameterEntry);
    KT_FAIL_IF(in.failed(), KtErr::kWrongType, "material type: group %u's %u entries past the data", g, n);
    // The tag has no terminator of its own, so at most 8 characters are compared. "pixel_c" has
    // seven, so its eighth byte must be zero to match.
    const bool vertex = std::strncmp(tag, "vertex_c", 8) == 0 || std::strncmp(tag, "vertex_s", 8) == 0;
    const bool pixel = std::strncmp(tag, "pixel_c", 8) == 0 || std::strncmp(tag, "pixel_s", 8) == 0;
    // The entries were already taken, so the cursor stands at the next group when an unknown one
    // is skipped.
    if (!vertex && !pixel) continue;
    const bool sampler = std::strncmp(tag, "vertex_s", 8) == 0 || std::strncmp(tag, "pixel_s", 8) == 0;
    for (uint32_t e = 0; e < n; ++e) {
      const uint8_t* entry = entries + e * kParameterEntry;
      char name[24] = {}, type[9] = {};
      std::memcpy(name, entry, 23);  // a record keeps 23 characters: longer names are cut
      std::memcpy(type, entry + 32, 8);
      uint32_t count;
      // A matrix takes several registers per element: a count of 2 gives 8 for float4x4, 6 for
      // float4x3 and 2 for other types.
      std::memcpy(&count, entry + 40, 4);
      const uint32_t registers = std::strncmp(type, "float4x4", 8) == 0 ? 4 * count
                                 : std::strncmp(type, "float4x3", 8) == 0 ? 3 * count : count;
      int32_t location = -1;
      // The first technique whose shader knows the name gives the location. Other techniques may
      // place it elsewhere, which the tables built below take care of.
      for (uint32_t i = 0; i < m_set.count && location < 0; ++i) {
        const KtRnMaterialTechnique& t = m_set.techniques[i];
        const KtGfxShaderQueries* shader = vertex ? static_cast<const KtGfxShaderQueries*>(t.vertexShader) : t.pixelShader;
        if ((vertex && t.vertexShader == nullptr) || (!vertex && t.pixelShader == nullptr)) continue;
        location = sampler ? shader->findSampler(name) : shader->findConstant(name);
      }
      if (location < 0) continue;  // no technique's shader knows it
      int32_t k = findParameter(name);
      if (k < 0) {
        KtRnMaterialParameter record{};
        std::memcpy(record.name, name, sizeof(name));
        KT_FAIL_IF(params.append(record) != 0, KtErr::kNoMemory, "material type: no room for parameter '%s'", name);
        k = int32_t(params.count() - 1);
      }
      // Taken after the append, which can move the records. Kind 1 is a constant and kind 2 a
      // sampler; a stage that no group names keeps kind 0.
      KtRnMaterialSlot& slot = vertex ? params[k].vertex : params[k].pixel;
      slot = sampler ? KtRnMaterialSlot{2, uint32_t(location) & 0xFFFFu, uint16_t(registers)}
                     : KtRnMaterialSlot{1, uint32_t(location), uint16_t(registers)};
    }
  }
  // per technique, each parameter's location in its shaders
  const uint32_t p = params.count();
  for (uint32_t i = 0; i < m_set.count; ++i) {
    KtRnMaterialTechnique& t = m_set.techniques[i];
    auto* vertexSlots = static_cast<int32_t*>(allocateZeroedBytes(m_allocator, p * sizeof(int32_t)));
    auto* pixelSlots = static_cast<int32_t*>(allocateZeroedBytes(m_allocator, p * sizeof(int32_t)));
    // Stored in the technique before the null check, so that the destructor frees one array when
    // the other could not be had.
    t.vertexLocations = {p, vertexSlots};
    t.pixelLocations = {p, pixelSlots};
    KT_FAIL_IF(p != 0 && (vertexSlots == nullptr || pixelSlots == nullptr), KtErr::kNoMemory,
               "material type: no room for parameter locations");
    for (uint32_t k = 0; k < p; ++k) {
      const KtRnMaterialParameter& param = params[k];
      // A location of -1 stands for a missing shader. The shader is asked again for each
      // technique, because the location found above holds for one of them only.
      vertexSlots[k] = t.vertexShader == nullptr ? -1
                       : param.vertex.kind == 1  ? t.vertexShader->findConstant(param.name)
                                                 : t.vertexShader->findSampler(param.name);
      pixelSlots[k] = t.pixelShader == nullptr ? -1
                      : param.pixel.kind == 1  ? t.pixelShader->findConstant(param.name)
                                               : t.pixelShader->findSampler(param.name);
    }
  }
  // constants answer their handle; samplers keep their unit beside it, in either stage
  for (uint32_t k = 0; k < p; ++k) {
    // For parameter 5, a vertex constant becomes 0x8005 and a pixel constant 0x4005. A sampler on
    // unit 2 becomes 0x10050002 for the vertex stage and 0x20050002 for the pixel stage. The index
    // has to stay below 0x1000 to keep clear of these flags.
    KtRnMaterialParameter& param = params[k];
    if (param.vertex.kind == 1) param.vertex.value = k | 0x8000u;
    if (param.vertex.kind == 2) param.vertex.value = (param.vertex.value & 0xFFFFu) | (k | 0x1000u) << 16;
    if (param.pixel.kind == 1) param.pixel.value = k | 0x4000u;
    if (param.pixel.kind == 2) param.pixel.value = (param.pixel.value & 0xFFFFu) | (k | 0x2000u) << 16;
  }
  return 0;
}

// Compares up to 24 characters, and stored names have at most 23. A longer name therefore finds
// nothing unless it is cut the same way first, as readParameters does.
int32_t KtRnMaterialTypeResource::findParameter(const char* name) const {
  if (name == nullptr) return -1;
  for (uint32_t k = 0; k < m_parameters.count(); ++k)
    if (std::strncmp(m_parameters[k].name, name, 24) == 0) return int32_t(k);
  return -1;
}

// Stage 0 is the vertex stage and any other value the pixel stage. The pointer leads into the
// parameter table, and an index past its end gives null.
const KtRnMaterialSlot* KtRnMaterialTypeResource::getParameterSlot(uint32_t index, uint32_t stage) const {
  if (index >= m_parameters.count()) return nullptr;
  return stage == 0 ? &m_parameters[index].vertex : &m_parameters[index].pixel;
}

// A sampler answers its unit and a constant its handle: 0x10050002 gives 2, and 0x8005 is returned
// whole. A name that is unknown or not used in that stage gives -1.
int32_t KtRnMaterialTypeResource::findStageBinding(const char* name, uint32_t stage) const {
  const int32_t k = findParameter(name);
  if (k < 0) return -1;
  const KtRnMaterialSlot& slot = stage == 0 ? m_parameters[k].vertex : m_parameters[k].pixel;
  if (slot.kind == 2) return int32_t(int16_t(slot.value & 0xFFFFu));
  return slot.kind == 1 ? int32_t(slot.value) : -1;
}

// The larger of the two stages: four registers in the vertex stage and none in the pixel stage
// give 4. A sampler counts as one register whatever its entry said.
uint16_t KtRnMaterialTypeResource::getParameterRegisterCount(uint32_t index) const {
  if (index >= m_parameters.count()) return 0;
  auto registers = [](const KtRnMaterialSlot& s) { return s.kind == 2 ? uint16_t(1) : s.kind == 1 ? s.registerCount : uint16_t(0); };
  const uint16_t v = registers(m_parameters[index].vertex), p = registers(m_parameters[index].pixel);
  return v > p ? v : p;
}

// The copy is made before the old array is freed, so a lack of memory leaves the old bindings in
// place. An n of zero clears them.
KtErrorCode KtRnMaterialTypeResource::setGlobals(KtRnGlobalBinding*& array, uint32_t& count,
                                                 const KtRnGlobalBinding* entries, uint32_t n) {
  auto* copy = static_cast<KtRnGlobalBinding*>(allocateZeroedBytes(m_allocator, n * sizeof(KtRnGlobalBinding)));
  KT_FAIL_IF(n != 0 && copy == nullptr, KtErr::kNoMemory, "material type: no room for %u global bindings", n);
  if (n != 0) std::memcpy(copy, entries, n * sizeof(KtRnGlobalBinding));
  const bool replaced = array != nullptr;
  // the array it replaces is freed, not left behind
  if (replaced) ktPoolFree(m_allocator, array);
  array = copy;
  count = n;
  // kInUse only tells that bindings were there before. The new ones are stored in either case, so
  // callers must not take this code for a refusal.
  return replaced ? KtError::setLast(KtErr::kInUse) : 0;
}

KtErrorCode KtRnMaterialTypeResource::setVertexGlobals(uint32_t technique, const KtRnGlobalBinding* entries,
                                                       uint32_t count) {
  KT_FAIL_IF(technique >= m_set.count, KtErr::kOutOfRange, "material type: no technique %u", technique);
  KtRnMaterialTechnique& t = m_set.techniques[technique];
  return setGlobals(t.vertexGlobals, t.vertexGlobalCount, entries, count);
}

KtErrorCode KtRnMaterialTypeResource::setPixelGlobals(uint32_t technique, const KtRnGlobalBinding* entries,
                                                      uint32_t count) {
  KT_FAIL_IF(technique >= m_set.count, KtErr::kOutOfRange, "material type: no technique %u", technique);
  KtRnMaterialTechnique& t = m_set.techniques[technique];
  return setGlobals(t.pixelGlobals, t.pixelGlobalCount, entries, count);
}

// Can be called again: the sampler table is cleared first, and recordTechnique replaces each list.
KtErrorCode KtRnMaterialTypeResource::buildCommandLists() {
  for (uint32_t i = 0; i < m_set.count * kSamplerUnits; ++i) m_set.samplerTable[i] = nullptr;
  for (uint32_t i = 0; i < m_set.count; ++i) {
    const KtRnMaterialTechnique& t = m_set.techniques[i];
    // Each technique has a row of kSamplerUnits entries. Two samplers on one unit leave the later
    // one in the table.
    for (uint32_t s = 0; s < t.samplerCount; ++s) m_set.samplerTable[i * kSamplerUnits + uint32_t(t.samplers[s].unit)] = t.samplers[s].state;
    if (KtErrorCode code = recordTechnique(i)) return code;
  }
  return 0;
}

// The list holds the shaders, states, location tables and global bindings. Samplers are not in it:
// the materials' lists bind them from the table.
KtErrorCode KtRnMaterialTypeResource::recordTechnique(uint32_t index) {
  const KtRnMaterialTechnique& t = m_set.techniques[index];
  // sized from the technique's own counts: no fixed buffer to overrun
  const uint64_t bytes = 12 + 12 + (t.blendState != nullptr ? 16 : 0) + (t.depthStencilState != nullptr ? 16 : 0) +
                         (t.rasteriserState != nullptr ? 12 : 0) + 12 + 12 +
                         16ull * (uint64_t(t.vertexGlobalCount) + t.pixelGlobalCount) + 4;
  KT_FAIL_IF(bytes > 0xFFFF0u, KtErr::kFailed, "material type: technique %u's list of %llu bytes", index,
             (unsigned long long)bytes);
  // The writer is given only an address and no size, so the sum above must change together with
  // the commands below. An op with a pointer takes 12 bytes, with a word more 16, and the end
  // command 4. A technique with no states and no globals needs 52 bytes, with all three states 96,
  // and each global adds 16.
  auto* data = static_cast<uint8_t*>(m_commandAllocator->allocateAligned(uint32_t(bytes), 16));
  KT_FAIL_IF(data == nullptr, KtErr::kNoMemory, "material type: no room for technique %u's list", index);
  KtRnCommandWriter r{data};
  r.op(17);
  r.pointer(t.boundVertexShader);
  r.op(25);
  r.pointer(t.pixelShader);
  if (t.blendState != nullptr) {
    r.op(15);
    r.pointer(t.blendState);
    r.word(t.blendWord);
  }
  if (t.depthStencilState != nullptr) {
    r.op(16);
    r.pointer(t.depthStencilState);
    r.word(t.stencilReference);
  }
  if (t.rasteriserState != nullptr) {
    r.op(12);
    r.pointer(t.rasteriserState);
  }
  r.op(67);
  // The address is recorded and not the table's contents, so the technique records must stay in
  // place as long as the list is used.
  r.pointer(&t.vertexLocations);
  r.op(68);
  r.pointer(&t.pixelLocations);
  auto globals = [&r](uint16_t op, const KtRnGlobalBinding* g, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) {
      r.op(op);
      // The slots are widened with their sign: a low byte of 0xFF is written as 0xFFFFFFFF, so a
      // negative slot stays negative in the list.
      r.word(uint32_t(int32_t(int8_t(g[k].textureSlot))));
      r.word(uint32_t(int32_t(int8_t(g[k].samplerSlot))));
      r.word(g[k].textureIndex);
    }
  };
  globals(53, t.vertexGlobals, t.vertexGlobalCount);
  globals(52, t.pixelGlobals, t.pixelGlobalCount);
  r.op(39);
  const uint32_t size = r.at;
  KtRnCommandBlock& block = m_set.blocks[index];
  // The old list is freed only now that the new one is written. If the size check or the
  // allocation fails, the block keeps its earlier list.
  if (block.buffer.data != nullptr) ktPoolFree(m_commandAllocator, const_cast<uint8_t*>(block.buffer.data));
  // recorded in place at its exact size: the reservation covers the whole block
  block.buffer = {0, data, 0, size};
  block.writeOffset.store(size);
  return 0;
}
