// Materials: the type and textures checked before anything is held, constants and textures by
// name, per-technique parameter programs, and command lists that run the type's list and then
// upload the material's values, recorded at the size a measuring pass gives.
#include "render/resources/kt_rn_material_resources.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "render/kt_rn_resource_registry.h"

#include "../kt_rn_blob_reader.h"

#include <algorithm>
#include <cstring>

// Turns a material blob into one command list per technique. load checks the type and textures,
// takes users on them, copies the parameters into m_block, then runs buildPrograms and
// buildCommandLists in that order, because recording walks the programs. A program pairs shader
// locations with indices into the constant and texture arrays, and recordTechnique turns those
// pairs into commands. release gives back the users and the device's samplers, while the
// destructor frees memory alone, so release has to come first.
KT_DEFINE_TYPE(KtRnMaterialResource, "RnMatRes", &KtRnResource::s_typeInfo);

namespace {

// A parameter has its kind at byte 0 and its name from byte 1. From byte 32 it holds either a
// constant's four floats or a texture's 64-bit id, with the sampler settings in bytes 40 to 47.
constexpr uint32_t kParameterSize = 48;
constexpr uint8_t kConstant = 1, kTexture = 2;

// Zero bytes also give null, so callers take null for a failure only when they asked for
// something.
void* allocateZeroed(KtIAllocPool* allocator, size_t bytes) {
  if (bytes == 0) return nullptr;
  void* p = allocator->allocateAligned(uint32_t(bytes), 16);
  if (p != nullptr) std::memset(p, 0, bytes);
  return p;
}

// A pair of a program: a shader location and the parameter's texture or constant index.
struct Pair {
  int32_t location;
  uint32_t index;
};

} // namespace

KtRnMaterialResource::KtRnMaterialResource(KtIAllocPool* owner, KtIAllocPool* allocator, KtIAllocPool* commandAllocator)
    : KtRnResource(owner), m_allocator(allocator), m_commandAllocator(commandAllocator), m_textureNames(allocator),
      m_constantNames(allocator) {}

// Each allocation goes back to the pool it came from: list data to the command pool, the rest to
// m_allocator.
KtRnMaterialResource::~KtRnMaterialResource() {
  KtRnCommandBlock* blocks = m_block.blocks.load();
  for (uint32_t t = 0; blocks != nullptr && t < m_block.techniqueCount; ++t) {
    if (blocks[t].buffer.data != nullptr) ktPoolFree(m_commandAllocator, const_cast<uint8_t*>(blocks[t].buffer.data));
    // The blocks were built by placement new in raw memory, so their destructors are called by
    // hand before the array is freed.
    blocks[t].~KtRnCommandBlock();
  }
  if (blocks != nullptr) ktPoolFree(m_allocator, blocks);
  if (m_block.textures != nullptr) ktPoolFree(m_allocator, m_block.textures);
  if (m_textures != nullptr) ktPoolFree(m_allocator, m_textures);
  if (m_block.constants != nullptr) ktPoolFree(m_allocator, m_block.constants);
  if (m_block.programs != nullptr) ktPoolFree(m_allocator, m_block.programs);
  if (m_block.programWords != nullptr) ktPoolFree(m_allocator, m_block.programWords);
}

// Pointers are cleared as they are given back, so a second call finds nothing left to do.
void KtRnMaterialResource::release(KtGfx* device) {
  if (m_type != nullptr) m_type->removeUser();
  m_type = nullptr;
  for (uint32_t i = 0; i < m_block.textureCount; ++i) {
    if (m_textures != nullptr && m_textures[i] != nullptr) m_textures[i]->removeUser();
    if (m_textures != nullptr) m_textures[i] = nullptr;
    KtRnTextureBinding& b = m_block.textures[i];
    if (b.sampler != nullptr && device != nullptr) (void)device->destroySamplerState(b.sampler);  // tear-down
    b.sampler = nullptr;
  }
}

// A failure during the checks leaves the material as it was. A later one leaves it partly built,
// with a user on the type and perhaps on some textures, which release gives back.
KtErrorCode KtRnMaterialResource::load(const uint8_t* data, uint32_t size, KtRnResourceRegistry& registry,
                                       KtGfx* device) {
  KT_FAIL_IF(data == nullptr || size < 16, KtErr::kWrongType, "material: %u bytes hold no header", size);
  uint32_t n;
  std::memcpy(&n, data + 4, 4);
  // Dividing the space that is left avoids a product that could wrap. A blob of 112 bytes leaves
  // 96 after the header, which is room for two parameters.
  KT_FAIL_IF(n > (size - 16) / kParameterSize, KtErr::kWrongType, "material: %u parameters past %u bytes", n, size);
  const uint64_t typeId = ktRnReadU64(data + 8);
  KtRnResource* type = registry.findById(typeId);
  KT_FAIL_IF(type == nullptr || !KtObjectTypeInfo::isA(type->getType(), &KtRnMaterialTypeResource::s_typeInfo),
             KtErr::kFailed, "material: no material type %llx", (unsigned long long)typeId);
  const uint8_t* params = data + 16;
  uint32_t textures = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (params[i * kParameterSize] != kTexture) continue;
    const uint64_t id = ktRnReadU64(params + i * kParameterSize + 32);
    KtRnResource* texture = registry.findById(id);
    KT_FAIL_IF(texture == nullptr || !KtObjectTypeInfo::isA(texture->getType(), &KtRnTextureResource::s_typeInfo),
               KtErr::kFailed, "material: no texture %llx", (unsigned long long)id);
    ++textures;
  }
  m_type = static_cast<KtRnMaterialTypeResource*>(type);
  m_type->addUser();
  // A parameter of neither kind is counted here as well. The second pass skips it, which leaves a
  // zeroed constant at the end that no name refers to.
  const uint32_t constants = n - textures;
  const uint32_t techniques = m_type->getTechniqueCount();
  m_block.techniques = &m_type->getTechniqueSet();
  m_block.techniqueCount = techniques;
  m_block.textures = static_cast<KtRnTextureBinding*>(allocateZeroed(m_allocator, textures * sizeof(KtRnTextureBinding)));
  m_textures = static_cast<KtRnTextureResource**>(allocateZeroed(m_allocator, textures * sizeof(KtRnTextureResource*)));
  m_block.constants = static_cast<float(*)[4]>(allocateZeroed(m_allocator, constants * 16u));
  m_block.programs = static_cast<const uint32_t**>(allocateZeroed(m_allocator, techniques * sizeof(uint32_t*)));
  KT_FAIL_IF((textures != 0 && (m_block.textures == nullptr || m_textures == nullptr)) ||
                 (constants != 0 && m_block.constants == nullptr) || (techniques != 0 && m_block.programs == nullptr),
             KtErr::kNoMemory, "material: no room for %u parameters", n);
  // Set only after the arrays are known to exist, since release walks textureCount entries of
  // m_block.textures.
  m_block.textureCount = textures;
  m_block.constantCount = constants;
  KT_FAIL_IF(m_textureNames.setCapacity(textures, KtVector<KtRnMaterialName>::kUnbounded) != 0 ||
                 m_constantNames.setCapacity(constants, KtVector<KtRnMaterialName>::kUnbounded) != 0,
             KtErr::kNoMemory, "material: no room for its names");
  // Textures and constants are numbered separately: the kinds constant, texture, constant give
  // constants 0 and 1 and texture 0.
  uint32_t nextTexture = 0, nextConstant = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* p = params + i * kParameterSize;
    KtRnMaterialName name{};
    std::memcpy(name.name, p + 1, 31);  // terminated within the field, or cut there
    if (p[0] == kTexture) {
      name.index = nextTexture++;
      (void)m_textureNames.append(name);  // room reserved above
      KtGfxSamplerDesc desc;
      uint32_t w44;
      std::memcpy(&w44, p + 44, 4);
      desc.filter = p[40];
      desc.addressU = p[41];
      desc.addressV = p[42];
      desc.addressW = 1;
      desc.words[0] = w44;
      desc.words[1] = p[43];
      desc.words[2] = 0;
      desc.words[3] = 1;
      auto* texture = static_cast<KtRnTextureResource*>(registry.findById(ktRnReadU64(p + 32)));
      // A zero filter byte means that the material brings no sampler of its own, and
      // recordTechnique then falls back to the type's sampler for that location.
      if (KtErrorCode code = setTexture(device, name.index, texture, p[40] != 0 ? &desc : nullptr)) return code;
    } else if (p[0] == kConstant) {
      name.index = nextConstant++;
      (void)m_constantNames.append(name);
      std::memcpy(m_block.constants[name.index], p + 32, 16);
    }
  }
  if (KtErrorCode code = buildPrograms()) return code;
  return buildCommandLists();
}

// Gives the index that setTexture takes, or -1. Of two equal names the first in the blob is found.
int32_t KtRnMaterialResource::findTextureParameter(const char* name) const {
  for (const KtRnMaterialName& n : m_textureNames)
    if (KtString::compare(n.name, name) == 0) return int32_t(n.index);
  return -1;
}

int32_t KtRnMaterialResource::findConstantParameter(const char* name) const {
  for (const KtRnMaterialName& n : m_constantNames)
    if (KtString::compare(n.name, name) == 0) return int32_t(n.index);
  return -1;
}

// Changes the binding only. The command lists hold copies of the texture and sampler pointers,
// which is why load calls this before it records them.
KtErrorCode KtRnMaterialResource::setTexture(KtGfx* device, uint32_t index, KtRnTextureResource* texture,
                                             const KtGfxSamplerDesc* desc) {
  KT_FAIL_IF(index >= m_block.textureCount, KtErr::kOutOfRange, "material: no texture %u", index);
  KtRnTextureBinding& b = m_block.textures[index];
  if (m_textures[index] != nullptr) m_textures[index]->removeUser();
  if (texture != nullptr) texture->addUser();
  m_textures[index] = texture;
  if (b.sampler != nullptr && device != nullptr) (void)device->destroySamplerState(b.sampler);  // replaced
  b.sampler = desc != nullptr && device != nullptr ? device->createSamplerState(desc) : nullptr;
  KtRnBinding binding;
  if (texture != nullptr) texture->getBinding(&binding);
  b.kind = binding.kind;
  b.texture = binding.object;
  return 0;
}

// Writes each program as runs, one per class that has pairs: a header with the class in its low
// half and the pair count in its high half, then one word per pair. Two pixel constants give the
// header 0x00020002. A zero word ends the program.
KtErrorCode KtRnMaterialResource::buildPrograms() {
  // classes: vertex constants, pixel constants, vertex textures, pixel textures
  const uint32_t techniques = m_block.techniqueCount;
  KtVector<Pair> pairs(m_allocator);
  KtVector<uint32_t> words(m_allocator);
  KtVector<uint32_t> starts(m_allocator);
  KT_FAIL_IF(starts.setCapacity(techniques, techniques) != 0 || pairs.setCapacity(0, KtVector<Pair>::kUnbounded) != 0 ||
                 words.setCapacity(0, KtVector<uint32_t>::kUnbounded) != 0,
             KtErr::kNoMemory, "material: no room for programs");
  for (uint32_t t = 0; t < techniques; ++t) {
    const KtRnMaterialTechnique& tech = m_type->getTechnique(t);
    // An offset and not a pointer, because words can move while it grows. The padding is counted
    // from it: a header and three pairs make four words, the end word makes five, and zeros fill
    // up to eight.
    const uint32_t start = words.count();
    // Odd classes ask the vertex shader and even ones the pixel shader. Classes 1 and 2 are
    // constants, 3 and 4 textures.
    for (uint32_t cls = 1; cls <= 4; ++cls) {
      const KtGfxShaderQueries* shader = cls % 2 == 1 ? static_cast<const KtGfxShaderQueries*>(tech.vertexShader)
                                                      : static_cast<const KtGfxShaderQueries*>(tech.pixelShader);
      if ((cls % 2 == 1 && tech.vertexShader == nullptr) || (cls % 2 == 0 && tech.pixelShader == nullptr)) continue;
      pairs.clear();
      // constants feed the constant classes and textures the texture classes: an index of the
      // other kind would upload or bind the wrong entry
      for (const KtRnMaterialName& n : cls <= 2 ? m_constantNames : m_textureNames) {
        const int32_t location = cls <= 2 ? shader->findConstant(n.name) : shader->findSampler(n.name);
        if (location >= 0) KT_FAIL_IF(pairs.append({location, n.index}) != 0, KtErr::kNoMemory, "material: program");
      }
      if (pairs.count() == 0) continue;
      // Pairs end up in ascending location. The sort is stable, so names that share a location
      // keep the blob's order and the later one is recorded last.
      std::stable_sort(&pairs[0], &pairs[0] + pairs.count(),
                       [](const Pair& a, const Pair& b) { return a.location < b.location; });
      KT_FAIL_IF(words.append(cls | pairs.count() << 16) != 0, KtErr::kNoMemory, "material: program");
      // The location goes in the high half and four times the index in the low half: location 3
      // with index 2 gives 0x00030008. recordTechnique divides by four again.
      for (const Pair& p : pairs)
        KT_FAIL_IF(words.append(uint32_t(p.location) << 16 | (p.index * 4u & 0xFFFFu)) != 0, KtErr::kNoMemory,
                   "material: program");
    }
    if (words.count() == start) {
      (void)starts.append(~0u);  // no pairs: no program
      continue;
    }
    // the end word, then padding to four words
    do KT_FAIL_IF(words.append(0) != 0, KtErr::kNoMemory, "material: program");
    while ((words.count() - start) % 4 != 0);
    (void)starts.append(start);
  }
  // One block holds the programs of all techniques, and m_block.programs only points into it, so
  // it is freed once.
  m_block.programWords = static_cast<uint32_t*>(allocateZeroed(m_allocator, words.count() * sizeof(uint32_t)));
  KT_FAIL_IF(words.count() != 0 && m_block.programWords == nullptr, KtErr::kNoMemory, "material: no room for programs");
  if (words.count() != 0) std::memcpy(m_block.programWords, &words[0], words.count() * sizeof(uint32_t));
  for (uint32_t t = 0; t < techniques; ++t)
    m_block.programs[t] = starts[t] == ~0u ? nullptr : m_block.programWords + starts[t];
  return 0;
}

// Runs twice per list: a null base only counts, a real one writes. Both passes must take the same
// branches, or the list would not fit the size measured for it. Returns the bytes used.
uint32_t KtRnMaterialResource::recordTechnique(uint32_t t, uint8_t* base) const {
  KtRnCommandWriter w{base};
  // The address and size of the type's list are copied as they stand now, so the type's
  // buildCommandLists must have run before this.
  const KtRnCommandBlock& typeList = m_type->getTechniqueSet().blocks[t];
  w.op(42);
  w.pointer(typeList.buffer.data);
  w.word(typeList.buffer.size);
  KtGfxSamplerState* const* table = m_type->getTechniqueSet().samplerTable + t * KtRnMaterialTypeResource::kSamplerUnits;
  // The material's own sampler wins, then the type's sampler for that unit. A location past the
  // table gives null instead of reading the next technique's row.
  auto samplerFor = [table](const KtRnTextureBinding& b, uint32_t location) {
    return b.sampler != nullptr ? b.sampler : location < KtRnMaterialTypeResource::kSamplerUnits ? table[location] : nullptr;
  };
  // A class of zero is the end word. A technique without a program skips the loop and records only
  // the type's list and the end command.
  for (const uint32_t* p = m_block.programs[t]; p != nullptr && (*p & 0xFFFFu) != 0;) {
    const uint32_t cls = *p & 0xFFFFu, count = *p >> 16;
    ++p;
    for (uint32_t k = 0; k < count; ++k, ++p) {
      const uint32_t location = *p >> 16, index = (*p & 0xFFFFu) / 4;
      if (cls <= 2) {
        if (index >= m_block.constantCount) continue;  // a texture's index in a constant class
        w.op(cls == 1 ? 43 : 44);
        w.word(location);
        w.word(1);
        w.value16(m_block.constants[index]);
      } else if (index >= m_block.textureCount) {
        // Logged in the writing pass only, so the measuring pass does not repeat the message.
        if (base != nullptr) KtLog::outputArgs("RENDER", "Sampler parameterId out of range\n");
      } else {
        const KtRnTextureBinding& b = m_block.textures[index];
        static const uint16_t kVertexOps[9] = {0, 21, 22, 0, 0, 23, 0, 0, 24};
        // The test on kind keeps it inside the table. An op of 0 means that no texture command is
        // written for that kind.
        const uint16_t op = b.kind <= 8 ? (cls == 3 ? kVertexOps[b.kind] : uint16_t(28 + b.kind)) : 0;
        if (b.kind != 0 && op != 0 && !(cls == 4 && b.kind == 6)) {
          w.op(op);
          w.word(location);
          w.pointer(b.texture);
        }
        // Kind 0 gets neither command. Other kinds get the sampler command even where the texture
        // command was left out.
        if (b.kind == 0) continue;
        w.op(cls == 3 ? 20 : 28);
        w.word(location);
        w.pointer(samplerFor(b, location));
      }
    }
  }
  w.op(39);
  return w.at;
}

KtErrorCode KtRnMaterialResource::buildCommandLists() {
  const uint32_t techniques = m_block.techniqueCount;
  auto* blocks = static_cast<KtRnCommandBlock*>(allocateZeroed(m_allocator, techniques * sizeof(KtRnCommandBlock)));
  KT_FAIL_IF(techniques != 0 && blocks == nullptr, KtErr::kNoMemory, "material: no room for its lists");
  for (uint32_t t = 0; t < techniques; ++t) {
    KtRnCommandBlock* block = new (&blocks[t]) KtRnCommandBlock();
    // The block holds the address of its own member, so it must not be moved or copied elsewhere
    // after this.
    block->writeOffsetAddress = &block->writeOffset;
  }
  // Stored before any list is recorded, so that if an allocation below fails, the destructor still
  // finds the lists already made.
  m_block.blocks.store(blocks);
  for (uint32_t t = 0; t < techniques; ++t) {
    // measured first: the list is as long as its parameters make it
    const uint32_t size = recordTechnique(t, nullptr);
    auto* data = static_cast<uint8_t*>(m_commandAllocator->allocateAligned(size, 16));
    KT_FAIL_IF(data == nullptr, KtErr::kNoMemory, "material: no room for technique %u's list", t);
    (void)recordTechnique(t, data);
    blocks[t].buffer = {0, data, 0, size};
    blocks[t].writeOffset.store(size);
  }
  return 0;
}
