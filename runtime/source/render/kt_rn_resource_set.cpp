// The renderer core's resource kinds: blobs are read through a bounded cursor, checked whole
// before any device object is made, and every failure gives back what was made.
#include "render/kt_rn_resource_set.h"

#include "kt_rn_blob_reader.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/core/memory/kt_relocatable_region.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "render/kt_rn_resource_registry.h"

#include <cstring>

namespace {

using Cursor = KtRnBlobCursor;

// Tells the requester: by name when there is one, else by id. 0 or the registry's code.
KtErrorCode announce(const KtRnCreationContext& context, KtRnResource* resource, const char* name) {
  // With no registry in the context there is nobody to tell, and the 0 counts as accepted, so
  // finish() still hands the resource to its caller.
  if (context.registry == nullptr) return 0;
  // An empty name is treated like a null one and falls through to the id alone. A shader whose 32
  // name bytes start with zero takes that path.
  if (name != nullptr && name[0] != '\0') return context.registry->addNamed(context.id, resource, name);
  const KtErrorCode code = context.registry->add(context.id, resource);
  return code != 0 ? KtError::setLast(code) : 0;
}

// Undoes a resource the requester refused or that failed half-way.
void discard(KtRnResource* resource, KtGfx* device) {
  // The order matters: device objects go back first, then the owning pool is read while the
  // resource is still alive, and the memory is freed after the destructor has run. Reading the
  // owner after the destructor would touch a dead object.
  resource->release(device);
  KtIAllocPool* owner = resource->getOwnerData();
  resource->~KtRnResource();
  ktPoolFree(owner, resource);
}

// Builds a resource in a pool slot and passes the pool as the first constructor argument, ahead of
// the caller's own. On null no constructor has run and nothing in args was taken over, so the
// caller must still give back any device object it passed.
template <class T, class... Args>
T* takeSlot(KtRnSlotPool& pool, Args&&... args) {
  void* block = pool.allocateAligned(uint32_t(sizeof(T)), 16);
  if (block == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "render: pool %s has no slot left", pool.getName());
    return nullptr;
  }
  return new (block) T(&pool, static_cast<Args&&>(args)...);
}

// Kinds that make device objects refuse without a device.
bool hasDevice(const KtRnCreationContext& context) {
  // Device-backed kinds call this before they read the blob, so the later steps in their create()
  // may use context.device unchecked.
  if (context.device != nullptr) return true;
  (void)KT_FAIL(KtErr::kFailed, "render: no graphics device to make resource %llx on", (unsigned long long)context.id);
  return false;
}

// A resource made and handed over, or undone when the requester refused it.
KtRnResource* finish(const KtRnCreationContext& context, KtRnResource* resource, const char* name) {
  // This must be the last step of a create(). A refused resource is destroyed here together with
  // its device objects, so the caller gets null and must not touch its own pointer again.
  if (announce(context, resource, name) == 0) return resource;
  discard(resource, context.device);
  return nullptr;
}

} // namespace

// Finds the bytes a resource is made from. A staging block wins over dataOffset when both are set,
// and the result may be null, which each kind handles in its own way.
const uint8_t* KtRnCreationContext::data() const {
  if (stagingBlock != nullptr) return stagingBlock->getAddress();
  // Without a staging block, dataOffset is used as the address itself and not added to any base,
  // so 0 gives null.
  return reinterpret_cast<const uint8_t*>(dataOffset);
}

// Returns the kind-specific header that follows two leading words, the key and the header's byte
// size. The size is zeroed first, so a missing blob or a header running past the blob's end gives
// null and 0 together.
const uint8_t* KtRnCreationContext::header(uint32_t* size) const {
  *size = 0;
  if (blob == nullptr) return nullptr;
  Cursor cursor(blob->data, blob->size);
  (void)cursor.word();  // the kind key, already matched
  const uint32_t headerSize = cursor.word();
  const uint8_t* bytes = cursor.take(headerSize);
  if (bytes != nullptr) *size = headerSize;
  return bytes;
}

namespace {
// Sixteen levels are a full chain from a 32768-texel edge down to one texel, since 32768 is 2 to
// the 15th and the single texel adds one more.
constexpr uint32_t kMaxLevels = 16;
} // namespace

// The pool table holds the addresses of this object's own four pools, in dimension order 1 to 4. A
// memberwise copy of the object would leave the table pointing into the old one.
KtRnTextureKind::KtRnTextureKind(KtIAllocPool* allocator, const KtRnResourceLimits& limits)
    : m_pool1D(allocator, limits.maxTexture1D, "KtRnTexture1DResource"),
      m_pool2D(allocator, limits.maxTexture2D, "KtRnTexture2DResource"),
      m_pool3D(allocator, limits.maxTexture3D, "KtRnTexture3DResource"),
      m_poolCube(allocator, limits.maxTextureCube, "KtRnTextureCubeResource"),
      m_pools{&m_pool1D, &m_pool2D, &m_pool3D, &m_poolCube} {}

// Works in three passes over the dimension: describe and size the texture, create it on the
// device, then wrap it in a slot of the matching pool. Refusals before the second pass have
// nothing to undo.
KtRnResource* KtRnTextureKind::create(const KtRnCreationContext& context) {
  if (!hasDevice(context)) return nullptr;
  uint32_t size = 0;
  const uint8_t* header = context.header(&size);
  // The size must match exactly. Reading starts at byte 4 and takes six words and a half-word,
  // ending at byte 30, so the reads below stay inside the 32 bytes and need no failure check.
  if (header == nullptr || size != 32) {
    (void)KT_FAIL(KtErr::kWrongType, "render: texture header of %u bytes, not 32", size);
    return nullptr;
  }
  Cursor in(header, size, 4);
  const uint32_t dimension = in.word();
  const uint32_t format = in.word();
  const uint32_t width = in.word();
  const uint32_t height = in.word();
  const uint32_t depth = in.word();
  const uint32_t levels = in.word();
  const uint16_t flags = in.half();
  // Dimensions 1 to 3 are the plain textures and 4 is the cube. After this check, the default
  // branch of the switches below can only mean 4.
  if (dimension < 1 || dimension > 4) {
    (void)KT_FAIL(KtErr::kWrongType, "render: texture dimension %u", dimension);
    return nullptr;
  }
  // a 16384-texel edge has 15 levels: a larger count only makes the device loop
  if (levels > kMaxLevels) {
    (void)KT_FAIL(KtErr::kWrongType, "render: texture of %u levels", levels);
    return nullptr;
  }
  KtGfx* device = context.device;
  KtGfxInitialData initial;
  // This may be null. The size check further down is then skipped and the device gets a null data
  // pointer with the description.
  initial.data = context.data();
  // The device reads as many bytes as the description asks for: the data block must hold them.
  KtGfxMemoryRequirements need;
  KtGfxObject* texture = nullptr;
  KtGfxTexture1DDesc d1;
  KtGfxTexture2DDesc d2;
  KtGfxTexture3DDesc d3;
  KtGfxTextureCubeDesc dc;
  switch (dimension) {
  case 1:
    d1.width = width, d1.levelCount = levels, d1.format = format;
    need = device->getTexture1DRequirements(d1);
    break;
  case 2:
    d2.width = width, d2.height = height, d2.levelCount = levels, d2.format = format;
    // The flags are unpacked for 2D textures only: bits 0-3 filter, 4-5 addressU, 6-7 addressV, 8
    // byte, 9 reduceForDevice. For example 0x193 gives filter 3, addressU 1, addressV 2, byte 1
    // and reduceForDevice 0.
    d2.filter = flags & 0xFu;
    d2.addressU = (flags >> 4) & 3u;
    d2.addressV = (flags >> 6) & 3u;
    d2.byte = uint8_t((flags >> 8) & 1u);
    d2.reduceForDevice = uint8_t((flags >> 9) & 1u);
    need = device->getTexture2DRequirements(d2);
    break;
  case 3:
    d3.width = width, d3.height = height, d3.depth = depth, d3.levelCount = levels, d3.format = format;
    need = device->getTexture3DRequirements(d3);
    break;
  default:
    dc.edge = width, dc.levelCount = levels, dc.format = format;
    need = device->getTextureCubeRequirements(dc);
    if (need.size == 0) {
      // a device that does not size cubes reads six faces of the 2D chain
      KtGfxTexture2DDesc face;
      face.width = face.height = width, face.levelCount = levels, face.format = format;
      // The product is taken in 64 bits because six faces can pass 32 bits: a face of 0x30000000
      // bytes gives 0x120000000, which would wrap to 0x20000000 and let a short data block
      // through.
      const uint64_t faces = 6ull * device->getTexture2DRequirements(face).size;
      // Too large a total is held at the 32-bit maximum, so the comparison with dataSize below
      // still sees a huge need rather than a wrapped small one.
      need.size = faces > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(faces);
    }
    break;
  }
  // This has to come before the create calls, because the device is handed only a pointer and no
  // length.
  if (initial.data != nullptr && need.size > context.dataSize) {
    (void)KT_FAIL(KtErr::kWrongType, "render: texture needs %u bytes, its data holds %u", need.size, context.dataSize);
    return nullptr;
  }
  switch (dimension) {
  case 1: texture = device->createTexture1D(&d1, &initial); break;
  case 2: texture = device->createTexture2D(&d2, &initial); break;
  case 3: texture = device->createTexture3D(&d3, &initial); break;
  default: texture = device->createTextureCube(&dc, &initial); break;
  }
  if (texture == nullptr) return nullptr;  // the device has said why
  KtRnResource* resource = nullptr;
  switch (dimension) {
  case 1: resource = takeSlot<KtRnTexture1DResource>(m_pool1D, texture); break;
  case 2: resource = takeSlot<KtRnTexture2DResource>(m_pool2D, texture); break;
  case 3: resource = takeSlot<KtRnTexture3DResource>(m_pool3D, texture); break;
  default: resource = takeSlot<KtRnTextureCubeResource>(m_poolCube, texture); break;
  }
  if (resource == nullptr) {
    // without a resource nobody would ever destroy the texture
    KtRnTextureResource orphan(nullptr, texture, dimension);
    orphan.release(device);
    return nullptr;
  }
  return finish(context, resource, nullptr);
}

// One class serves both kinds. With system set, no device buffer is made and the resource carries
// the data pointer and size instead.
KtRnIndexBufferKind::KtRnIndexBufferKind(KtIAllocPool* allocator, uint32_t capacity, bool system)
    : m_pool(allocator, capacity, system ? "KtRnGfxSystemIndexBufferResource" : "KtRnGfxIndexBufferResource"),
      m_system(system) {}

KtRnResource* KtRnIndexBufferKind::create(const KtRnCreationContext& context) {
  if (!m_system && !hasDevice(context)) return nullptr;
  uint32_t size = 0;
  const uint8_t* header = context.header(&size);
  // The two words are read from byte 8, so 16 bytes is the least that holds them. Longer headers
  // are accepted and the rest is ignored.
  if (header == nullptr || size < 16) {
    (void)KT_FAIL(KtErr::kWrongType, "render: index-buffer header of %u bytes", size);
    return nullptr;
  }
  Cursor in(header, size, 8);
  KtGfxIndexBufferDesc desc;
  desc.byteSize = in.word();
  desc.indexFormat = in.word();
  const uint8_t* data = context.data();
  // Unlike a texture, an index buffer cannot be made without data, and the size its header
  // declares must fit in the data block.
  if (data == nullptr || desc.byteSize > context.dataSize) {
    (void)KT_FAIL(KtErr::kWrongType, "render: index buffer of %u bytes over %u bytes of data", desc.byteSize,
                  context.dataSize);
    return nullptr;
  }
  KtGfxIndexBuffer* buffer = nullptr;
  if (!m_system) {
    KtGfxInitialData initial;
    initial.data = data;
    buffer = context.device->createIndexBuffer(&desc, &initial);
    if (buffer == nullptr) return nullptr;
  }
  // Exactly one side is filled in: a device kind passes its buffer with null data and size 0, a
  // system kind passes a null buffer with the data pointer and byte size.
  auto* resource = takeSlot<KtRnIndexBufferResource>(m_pool, buffer, m_system ? data : nullptr,
                                                      m_system ? desc.byteSize : 0);
  if (resource == nullptr) {
    (void)context.device->destroyIndexBuffer(buffer);  // null is accepted; always 0
    return nullptr;
  }
  return finish(context, resource, nullptr);
}

KtRnVertexBufferKind::KtRnVertexBufferKind(KtIAllocPool* allocator, uint32_t capacity, bool system)
    : m_pool(allocator, capacity, system ? "KtRnGfxSystemVertexBufferResource" : "KtRnGfxVertexBufferResource"),
      m_system(system) {}

// The whole header is parsed into stack arrays and checked against the data before a slot is
// taken. From then on each object made is given to the resource, so one discard() undoes
// everything.
KtRnResource* KtRnVertexBufferKind::create(const KtRnCreationContext& context) {
  if (!m_system && !hasDevice(context)) return nullptr;
  static constexpr uint32_t kMaxStreams = 16;
  static constexpr uint32_t kMaxLayout = 256;
  uint32_t size = 0;
  const uint8_t* header = context.header(&size);
  // The fixed part is one word and four half-words read from byte 8, which ends at byte 20. The
  // stream records and what follows them are variable and are covered by the cursor's failure
  // check below.
  if (header == nullptr || size < 20) {
    (void)KT_FAIL(KtErr::kWrongType, "render: vertex-buffer header of %u bytes", size);
    return nullptr;
  }
  Cursor in(header, size, 8);
  KtGfxVertexBufferDesc desc;
  desc.byteSize = in.word();
  const uint32_t streams = in.half();
  const bool hasSecond = in.half() != 0;
  const uint32_t layoutCount = in.half();
  (void)in.half();
  KtRnVertexBufferResource::StreamPair pairs[kMaxStreams];
  uint32_t layout[kMaxLayout];
  // The counts are half-words from the blob and can reach 65535, so they must be checked before
  // the loop and the layout read write into the fixed arrays.
  if (streams > kMaxStreams || layoutCount > kMaxLayout) {
    (void)KT_FAIL(KtErr::kWrongType, "render: %u vertex streams, %u layout words", streams, layoutCount);
    return nullptr;
  }
  for (uint32_t i = 0; i < streams; ++i) {
    uint32_t record[4];
    in.bytes(record, sizeof(record));
    // Only the last two words of each four-word record are kept, and in swapped order: word 3 goes
    // first in the pair and word 2 second.
    pairs[i] = {record[3], record[2]};
  }
  // The offset and size words are present in the header only when the flag is set. Reading them
  // without it would shift the layout words that follow.
  const uint32_t secondOffset = hasSecond ? in.word() : 0;
  const uint32_t secondSize = hasSecond ? in.word() : 0;
  in.bytes(layout, layoutCount * 4u);
  const uint8_t* data = context.data();
  // One failure check covers all the reads above, and nothing read is used before it. The offset
  // is tested before the subtraction so that it cannot wrap: with 100 bytes of data and offset 80,
  // a second size of up to 20 passes.
  if (in.failed() || data == nullptr || desc.byteSize > context.dataSize || secondOffset > context.dataSize ||
      secondSize > context.dataSize - secondOffset) {
    (void)KT_FAIL(KtErr::kWrongType, "render: vertex-buffer header runs past its %u bytes or its data", size);
    return nullptr;
  }
  auto* resource = takeSlot<KtRnVertexBufferResource>(m_pool, context.allocator);
  if (resource == nullptr) return nullptr;
  // The stream tables are copied in before any device buffer exists, so a failure here has only
  // the resource itself to undo.
  if (resource->setStreams(pairs, streams, layout, layoutCount) != 0) {
    discard(resource, context.device);
    return nullptr;
  }
  if (m_system) {
    // A system buffer stops here: it keeps the data pointer and size, and any second range in the
    // header is checked but not turned into a buffer.
    resource->setBuffers(nullptr, nullptr, nullptr, data, desc.byteSize);
    return finish(context, resource, nullptr);
  }
  KtGfxInitialData initial;
  initial.data = data;
  KtGfxVertexBuffer* buffer = context.device->createVertexBuffer(&desc, &initial);
  void* staging = nullptr;
  KtGfxVertexBuffer* second = nullptr;
  if (buffer != nullptr && hasSecond) {
    // the copy is rounded up to 16; the bytes past the data's end are zero, never read past it
    const uint32_t rounded = (secondSize + 15u) & ~15u;
    staging = context.allocator->allocateAligned(rounded != 0 ? rounded : 16, 16);
    if (staging != nullptr) {
      std::memset(staging, 0, rounded != 0 ? rounded : 16);
      std::memcpy(staging, data + secondOffset, secondSize);
      KtGfxVertexBufferDesc secondDesc;
      secondDesc.byteSize = secondSize;
      KtGfxInitialData secondData;
      secondData.data = staging;
      second = context.device->createVertexBuffer(&secondDesc, &secondData);
    }
  }
  // The resource takes whatever was made, nulls included, before success is judged. The discard()
  // below can then release a first buffer whose second one failed.
  resource->setBuffers(buffer, second, staging, nullptr, 0);
  if (buffer == nullptr || (hasSecond && second == nullptr)) {
    if (hasSecond && staging == nullptr) (void)KT_FAIL(KtErr::kNoMemory, "render: no staging for a second vertex buffer");
    discard(resource, context.device);
    return nullptr;
  }
  return finish(context, resource, nullptr);
}

KtRnShaderKind::KtRnShaderKind(KtIAllocPool* allocator, uint32_t capacity)
    : m_pool(allocator, capacity, "KtRnShaderResource") {}

namespace {

// The shader data, read and checked whole before anything is made.
struct ShaderBlob {
  // The 33rd byte stays zero, so a name that fills all 32 bytes is still terminated when it is
  // logged or announced.
  char name[33] = {};
  // The code and sampler pointers point into the source data and are not copies, so that data must
  // stay in place until create() has made the shaders and samplers.
  const char* vertexCode = nullptr;
  uint32_t vertexSize = 0;
  const char* pixelCode = nullptr;
  uint32_t pixelSize = 0;
  KtRnStateBlocks states;
  uint32_t samplerCount = 0;
  const uint8_t* samplers = nullptr;  // samplerCount records of {name[32], description[32]}
};

// Layout: two unread words, a 32-byte name, vertex code size V, pixel block offset P, V bytes
// of vertex code; at P 48 unread bytes, pixel code size S, offset Q from the pixel code to the
// states, S bytes of pixel code; at the states three blocks, each a present flag followed (when
// set) by its words, then the sampler count and the 64-byte samplers. 79 for any read past the
// end, 88 for a shader without vertex code.
KtErrorCode readShader(const uint8_t* data, uint32_t size, ShaderBlob& out) {
  Cursor in(data, size, 8);
  in.bytes(out.name, 32);
  out.vertexSize = in.word();
  const uint32_t pixelBlock = in.word();
  KT_FAIL_IF(in.failed(), KtErr::kWrongType, "render: shader data of %u bytes too short", size);
  KT_FAIL_IF(out.vertexSize == 0, KtErr::kFailed, "render: shader '%s' has no vertex code", out.name);
  out.vertexCode = reinterpret_cast<const char*>(in.take(out.vertexSize));
  // A second cursor is used because P counts from the start of the data and not from the end of
  // the vertex code.
  Cursor pixel(data, size, pixelBlock);
  (void)pixel.take(48);
  out.pixelSize = pixel.word();
  const uint32_t statesOffset = pixel.word();
  // Taking zero bytes gives the current position without moving on. It marks the start of the
  // pixel code, from which Q is counted, even when the pixel code is empty.
  const uint8_t* pixelCode = pixel.take(0);
  out.pixelCode = reinterpret_cast<const char*>(pixel.take(out.pixelSize));
  // Both cursors must be good before the pixel code pointer is used in the subtraction below.
  KT_FAIL_IF(in.failed() || pixel.failed(), KtErr::kWrongType, "render: shader '%s' code runs past %u bytes",
             out.name, size);
  // The sum is kept in 64 bits so that a large Q cannot wrap back into range. With P = 200, 48
  // unread bytes and two words put the pixel code at 256, and Q = 100 puts the states at 356.
  const uint64_t states = uint64_t(pixelCode - data) + statesOffset;
  KT_FAIL_IF(states > size, KtErr::kWrongType, "render: shader '%s' states past its end", out.name);
  Cursor st(data, size, uint32_t(states));
  ktRnReadStateBlocks(st, out.states);
  out.samplerCount = st.word();
  // Holding the count to size / 64 keeps the multiplication by 64 below from wrapping. For 1000
  // bytes of data at most 15 samplers pass here, and take() then checks the exact end.
  KT_FAIL_IF(st.failed() || out.samplerCount > size / 64u, KtErr::kWrongType,
             "render: shader '%s' states run past its end", out.name);
  out.samplers = st.take(out.samplerCount * 64u);
  KT_FAIL_IF(st.failed(), KtErr::kWrongType, "render: shader '%s' samplers run past its end", out.name);
  return 0;
}

} // namespace

// Each device object is stored in the resource as soon as it is made, and the flag made stops the
// later steps after a failure. A single discard() at the end therefore releases whatever exists.
KtRnResource* KtRnShaderKind::create(const KtRnCreationContext& context) {
  if (!hasDevice(context)) return nullptr;
  ShaderBlob blob;
  // Null data is passed on with size 0, so the first reads fail in the cursor and the shader is
  // refused as too short.
  if (readShader(context.data(), context.data() != nullptr ? context.dataSize : 0, blob) != 0) return nullptr;
  auto* resource = takeSlot<KtRnShaderResource>(m_pool, context.allocator);
  if (resource == nullptr) return nullptr;
  KtGfx* device = context.device;
  resource->vertexShader = device->createVertexShader(blob.vertexCode, blob.vertexSize);
  if (blob.pixelSize != 0) resource->pixelShader = device->createPixelShader(blob.pixelCode, blob.pixelSize);
  // A pixel size of 0 is a valid shader with a vertex stage alone, so a missing pixel shader is a
  // failure only when there was code for one.
  bool made = resource->vertexShader != nullptr && (blob.pixelSize == 0 || resource->pixelShader != nullptr);
  const KtRnStateBlocks& st = blob.states;
  // The single = is an assignment: the new state is stored in the resource, and made becomes false
  // if the device returned null.
  if (made && st.hasRasteriser) made = (resource->rasteriser = device->createRasteriserState(&st.rasteriser));
  if (made && st.hasDepthStencil) {
    made = (resource->depthStencil = device->createDepthStencilState(&st.depthStencil));
    resource->stencilReference = st.stencilReference;
  }
  if (made && st.hasBlend) {
    made = (resource->blend = device->createBlendState(&st.blend));
    resource->blendColour = st.blendWord;
  }
  // Room for all samplers is reserved before the first is made, since the loop does not look at
  // any result of addSampler().
  if (made && resource->reserveSamplers(blob.samplerCount) != 0) made = false;
  for (uint32_t i = 0; made && i < blob.samplerCount; ++i) {
    const uint8_t* record = blob.samplers + i * 64u;
    char name[33] = {};
    std::memcpy(name, record, 32);
    // The pixel stage is asked first and the vertex stage only when it does not know the name, so
    // a sampler found in both gets the pixel stage's unit.
    int32_t unit = resource->pixelShader != nullptr ? resource->pixelShader->findSampler(name) : -1;
    if (unit < 0) unit = resource->vertexShader->findSampler(name);
    if (unit < 0) continue;  // a sampler neither stage uses
    KtGfxSamplerDesc desc;
    // The description is copied out of the record because the blob's bytes need not be aligned for
    // the structure.
    std::memcpy(&desc, record + 32, sizeof(desc));
    KtGfxSamplerState* state = device->createSamplerState(&desc);
    if (state == nullptr) {
      made = false;
      break;
    }
    resource->addSampler(unit, state);
  }
  if (!made) {
    (void)KT_FAIL(KtErr::kFailed, "render: shader '%s' could not be made on the device", blob.name);
    discard(resource, device);
    return nullptr;
  }
  // Shaders are the only kind here that pass a name; textures and buffers are announced by id
  // alone.
  return finish(context, resource, blob.name);
}

KtRnResourceSet::KtRnResourceSet(KtIAllocPool* allocator, const KtRnResourceLimits& limits)
    : m_textures(allocator, limits),
      m_indexBuffers(allocator, limits.maxIndexBuffer, false),
      m_vertexBuffers(allocator, limits.maxVertexBuffer, false),
      m_systemIndexBuffers(allocator, limits.maxSystemIndexBuffer, true),
      m_systemVertexBuffers(allocator, limits.maxSystemVertexBuffer, true),
      m_shaders(allocator, limits.maxShader) {}

// This fixed order is shared by registration and removal. The index is not checked and must be
// below 6.
KtRnResourceKind* KtRnResourceSet::kinds(uint32_t index) {
  KtRnResourceKind* order[6] = {&m_textures,          &m_indexBuffers,        &m_vertexBuffers,
                                &m_systemIndexBuffers, &m_systemVertexBuffers, &m_shaders};
  return order[index];
}

KtErrorCode KtRnResourceSet::registerAll(KtRnResourceRegistry& registry) {
  // The first failure ends the loop and leaves the earlier kinds registered. A call to
  // unregisterAll() clears them, as it passes over kinds that were not registered.
  for (uint32_t i = 0; i < 6; ++i)
    if (KtErrorCode code = registry.registerKind(kinds(i))) return code;
  return 0;
}

void KtRnResourceSet::unregisterAll(KtRnResourceRegistry& registry) {
  // Runs from index 5 down to 0, the reverse of registration. The test reads i before the
  // decrement, so the unsigned counter does not wrap inside the body.
  for (uint32_t i = 6; i-- > 0;) (void)registry.unregisterKind(kinds(i));  // one never registered answers 2
}

void KtRnResourceSet::appendStatistics(char* sink, uint32_t capacity) {
  KtRnSlotPool* pools[9] = {&m_textures.pool(1),      &m_textures.pool(2),         &m_textures.pool(3),
                            &m_textures.pool(4),      &m_indexBuffers.pool(),      &m_vertexBuffers.pool(),
                            &m_systemIndexBuffers.pool(), &m_systemVertexBuffers.pool(), &m_shaders.pool()};
  // Every pool gets the same sink and the full capacity; no write position is tracked here.
  for (KtRnSlotPool* pool : pools) pool->appendStatistics(sink, capacity);
}
