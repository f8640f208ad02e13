// Lights on both sides: the posted commands, the render-side blocks and records, and the jobs
// that cull them per view and write forward-light records.
#include "render/kt_render_light.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_job.h"
#include "base/math/kt_frustum.h"
#include "base/math/kt_matrix4.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_command_queue.h"
#include "render/kt_rn_display_list_buffer.h"
#include "render/kt_rn_visibility.h"
#include "render/shadows/kt_rn_shadow_lights.h"

#include <cmath>
#include <cstring>

// Carries lights from posted commands to per-view visibility lists. KtRenderLight posts settings,
// KtRnLight::execute stores them in the light's parameter block, and a record in a chunk ties that
// block to a bounding sphere. Per frame, prepareViews sets up the lists, submitVisibility culls
// the occupied chunks against a view, in jobs or on the spot, and endFrame clears the lists once
// the jobs are done. With a forward pass set, the cull also writes draw records for the visible
// lights. Lists and records are filled through atomic counters because several jobs may share
// them.
KT_DEFINE_TYPE(KtRenderLight, "RILight", &KtIRnInterface::s_typeInfo);

namespace {

constexpr float kDirectionalRange = 1e19f;
constexpr uint32_t kProjectivePayload = 80;  // the record's 70 bytes, padded


// Takes 16 bytes, so the vectors behind it start at payload offset 16, where execute looks for
// them.
struct ParametersHeader {
  uint32_t handle, count, unused[2];
};

// Bits 0 to 2 from the command; the volume and texture bits stay the light's own.
uint8_t flagsOf(uint8_t old, uint8_t enabled, uint8_t flag1, uint8_t flag2) {
  // For example, an old value of 0x0F with just enabled set becomes 0x09: bit 3 survives and bits
  // 1 and 2 are cleared.
  return uint8_t((old & ~7u) | (enabled != 0 ? 1u : 0u) | (flag1 != 0 ? 2u : 0u) | (flag2 != 0 ? 4u : 0u));
}

void copy4(float out[4], const float in[4]) { std::memcpy(out, in, 16); }

// What the point and spot records share; their second colour is always opaque black.
void setFrame(KtRnLightParameters& p, const float position[4], const float direction[4], const float up[4],
              uint32_t colour, const float attenuation[3]) {
  copy4(p.position, position);
  copy4(p.direction, direction);
  copy4(p.up, up);
  p.colour = colour;
  p.secondColour = 0xFF000000u;
  std::memcpy(p.attenuation, attenuation, 12);
}

// Stands in when there is no directional light: the three command bits set, pointing down the
// negative y axis, white at intensity 1.
KtRnLightParameters makeDefault() {
  KtRnLightParameters p;
  p.flags = 7;
  p.direction[1] = -1.0f;
  p.up[2] = 1.0f;
  p.range = kDirectionalRange;
  p.colour = 0xFFFFFFFFu;
  p.secondColour = 0xFF808080u;
  p.intensity = 1.0f;
  p.last = 10.0f;
  return p;
}

const KtRnLightParameters g_defaultLight = makeDefault();

// The job's view of the work: which chunk or slice, against which view.
struct JobContext {
  KtRnLightPlugin* plugin;
  const KtRnLightChunk* chunk;
  // Points into the request's view, so that view must stay alive until the job has run.
  const KtFrustum* frustum;
  uint32_t view;
  uint32_t mode;
};

// s holds the centre and, last, the radius. A sphere is rejected when it lies wholly behind one
// plane: with radius 2, a distance of -1.5 is kept and -2.5 is dropped. The plane normals must
// have unit length for this to be a distance.
bool sphereVisible(const KtFrustum& frustum, const float s[4]) {
  for (const KtVector4& p : frustum.planes)
    if (p.x * s[0] + p.y * s[1] + p.z * s[2] + p.w < -s[3]) return false;
  return true;
}

} // namespace

// ---- update side ----

KtRenderLight::KtRenderLight(KtRnCommandChannel* channel, const KtRnLightDescription& description)
    : KtIRnInterface(channel, &s_typeInfo, &description, sizeof(description)), m_volume(description.volume),
      m_instanceModelHandle(description.volume != nullptr ? description.volume->instanceModelOffset : 0) {}

void KtRenderLight::setEnabled(bool enabled) {
  if (auto* payload = static_cast<uint8_t*>(post(kSetEnabled, 1))) *payload = enabled ? 1 : 0;
}

void KtRenderLight::setParameters(uint32_t handle, const float (*vectors)[4], uint32_t count) {
  // The payload is the header plus 16 bytes per vector, so four vectors make 80 bytes.
  auto* payload = static_cast<uint8_t*>(post(kSetParameters, 16 + count * 16));
  if (payload == nullptr) return;
  const ParametersHeader header{handle, count, {0, 0}};
  std::memcpy(payload, &header, sizeof(header));
  if (count != 0) std::memcpy(payload + 16, vectors, count * 16);
}

void KtRenderLight::setTransform(const KtMatrix4& transform) {
  float rows[4][4];
  std::memcpy(rows, &transform, sizeof(rows));
  // Four vectors at the model handle form a whole matrix, which is what lets execute move the
  // volume's sphere.
  setParameters(m_instanceModelHandle, rows, 4);
}

void KtRenderLight::postValues(uint32_t kind, const void* values, uint32_t size, uint32_t expected) {
  // The full expected size is posted even for a short record, because execute copies a whole
  // struct out. With 60 bytes given and 80 expected, the last 20 are 0; bytes beyond the expected
  // size are cut off.
  auto* payload = static_cast<uint8_t*>(post(kind, expected));
  if (payload == nullptr) return;
  const uint32_t n = size < expected ? size : expected;  // a short record leaves the rest 0
  std::memset(payload, 0, expected);
  std::memcpy(payload, values, n);
}

void KtRenderLight::setDirectionalParams(const void* values, uint32_t size) {
  postValues(kSetDirectional, values, size, sizeof(KtKeyDirLightParams));
}
void KtRenderLight::setPointParams(const void* values, uint32_t size) { postValues(kSetPoint, values, size, sizeof(KtPointLightParams)); }
void KtRenderLight::setSpotParams(const void* values, uint32_t size) { postValues(kSetSpot, values, size, sizeof(KtSpotLightParams)); }
void KtRenderLight::setProjectedParams(const void* values, uint32_t size) {
  postValues(kSetProjective, values, size, kProjectivePayload);
}

// ---- render side ----

void KtRnLight::computeSphere() {
  if (m_record == nullptr) return;
  const KtRnLightParameters& p = m_parameters;
  float* s = m_record->sphere;
  // A spot's sphere is centred halfway along its direction: range 10 gives a centre 5 units ahead
  // and radius 5. The direction is taken to be a unit vector. Other types use the position and the
  // full range.
  if (p.type == 2) {
    const float half = p.range * 0.5f;
    for (int i = 0; i < 3; ++i) s[i] = p.position[i] + p.direction[i] * half;
    s[3] = half;
  } else {
    for (int i = 0; i < 3; ++i) s[i] = p.position[i];
    s[3] = p.range;
  }
}

void KtRnLight::execute(const KtRnCommandHeader* header, const void* payload) {
  KtRnLightParameters& p = m_parameters;
  // Worked out from m_volume for each command, since the setters below rebuild the flag byte.
  const uint8_t volumeBit = m_volume != nullptr ? KtRnLightParameters::kHasVolume : 0;
  switch (header->kind) {
  case KtRenderLight::kSetEnabled:
    p.flags = uint8_t((p.flags & ~1u) | (*static_cast<const uint8_t*>(payload) != 0 ? 1u : 0u));
    break;
  case KtRenderLight::kSetParameters: {
    ParametersHeader h;
    std::memcpy(&h, payload, sizeof(h));
    // The comparisons below avoid adding handle and count, which could wrap. In a block of 8, four
    // vectors fit at handles 0 to 4. A refused copy does not stop the sphere update that follows.
    const auto* vectors = static_cast<const uint8_t*>(payload) + 16;
    // vectors past the block would land outside it: they are refused whole
    if (m_instanceBlock != nullptr && h.count <= m_instanceBlockSize && h.handle <= m_instanceBlockSize - h.count)
      std::memcpy(m_instanceBlock[h.handle], vectors, h.count * 16);
    // Vectors stored at another handle leave the sphere alone.
    if (h.handle != m_instanceModelOffset) break;
    // Fewer than four vectors are no whole matrix, and without a volume there is no sphere to
    // transform, so the sphere comes from the light's own parameters.
    if (m_volume == nullptr || h.count < 4) {
      computeSphere();
      break;
    }
    KtMatrix4 m;
    std::memcpy(&m, vectors, sizeof(m));
    const float* c = m_volume->sphere;
    KtVector4 centre{c[0], c[1], c[2], 1.0f};
    KtMatrix4::transformVector4(centre, m, centre);
    // The longest column scales the radius, so uneven scaling does not shrink the sphere: lengths
    // 1, 2 and 3 with radius 2 give 6.
    float scale = 0.0f;
    for (int i = 0; i < 3; ++i) {
      const KtVector4& a = m.col[i];
      scale = std::fmax(scale, std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z));
    }
    if (m_record != nullptr) {
      const float sphere[4] = {centre.x, centre.y, centre.z, c[3] * scale};
      copy4(m_record->sphere, sphere);
    }
    break;
  }
  case KtRenderLight::kSetDirectional: {
    KtKeyDirLightParams v;
    std::memcpy(&v, payload, sizeof(v));
    p.type = 0;
    // The payload has no range; the fixed huge one stands in for a light without distance limit.
    p.range = kDirectionalRange;
    copy4(p.direction, v.direction);
    p.colour = v.colour;
    p.secondColour = v.ambient;
    p.intensity = v.intensity;
    p.last = v.specularIntensity;
    p.flags = uint8_t((flagsOf(p.flags, v.enableLighting, v.enableMoving, v.enableShadowing) & ~8u) | volumeBit);
    break;
  }
  case KtRenderLight::kSetPoint: {
    KtPointLightParams v;
    std::memcpy(&v, payload, sizeof(v));
    p.type = 1;
    setFrame(p, v.position, v.down, v.across, v.colour, v.attenuation);
    p.intensity = v.intensity;
    p.range = v.range;
    // The point payload has no shadow setting, so bit 2 is cleared.
    p.flags = uint8_t((flagsOf(p.flags, v.enableLighting, v.enableMoving, 0) & ~8u) | volumeBit);
    break;
  }
  case KtRenderLight::kSetSpot: {
    KtSpotLightParams v;
    std::memcpy(&v, payload, sizeof(v));
    p.type = 2;
    setFrame(p, v.position, v.down, v.across, v.colour, v.attenuation);
    p.coneA = v.coneAngle;
    p.coneB = v.innerCone;
    p.intensity = v.intensity;
    p.range = v.range;
    p.flags = uint8_t((flagsOf(p.flags, v.enableLighting, v.enableMoving, v.enableShadowing) & ~8u) | volumeBit);
    // Has to come last: the sphere is computed from the type, position, direction and range just
    // stored.
    computeSphere();
    break;
  }
  case KtRenderLight::kSetProjective: {
    KtProjLightParams v;
    std::memcpy(&v, payload, sizeof(v));
    p.type = 3;
    copy4(p.position, v.position);
    copy4(p.direction, v.down);
    copy4(p.up, v.across);
    copy4(p.fourth, v.reciprocalExtents);
    p.range = v.depth;
    // Unlike the other setters this one leaves the volume bit as it was and adds the texture bit.
    p.flags = uint8_t(flagsOf(p.flags, v.enableLighting, v.enableMoving, 0) | KtRnLightParameters::kHasTexture);
    break;
  }
  default:
    break;
  }
}

KtRnLightSlotAllocator::KtRnLightSlotAllocator(KtIAllocPool* allocator, uint32_t capacity)
    : m_allocator(allocator), m_capacity(capacity) {
  // Without capacity nothing is allocated, and acquire then returns -1.
  if (capacity == 0) return;
  m_free = static_cast<uint32_t*>(allocator->allocateAligned(capacity * 4, 16));
  m_owners = static_cast<int32_t*>(allocator->allocateAligned(capacity * 4, 16));
  m_payload = static_cast<Stream*>(allocator->allocateAligned(capacity * uint32_t(sizeof(Stream)), 128));
  if (m_free == nullptr || m_owners == nullptr || m_payload == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "lights: no forward-object slots");
    // Zero capacity turns reset, acquire and release into no-ops, so the arrays are not touched if
    // one of them is missing. Those that were allocated are freed by the destructor.
    m_capacity = 0;
  }
  reset();
}

KtRnLightSlotAllocator::~KtRnLightSlotAllocator() {
  ktPoolFree(m_allocator, m_free);
  ktPoolFree(m_allocator, m_owners);
  ktPoolFree(m_allocator, m_payload);
}

void KtRnLightSlotAllocator::reset() {
  m_used = 0;
  // With capacity 4 the stack becomes 3, 2, 1, 0 and is popped from its end.
  for (uint32_t i = 0; i < m_capacity; ++i) {
    m_free[i] = m_capacity - 1 - i;  // the stack hands out 0 first
    m_owners[i] = -1;
    m_payload[i] = {};
  }
}

// The first m_capacity - m_used entries of m_free are the free slots. The owner 0xFFFFFFFF must
// not be used, because it would be stored as -1, the mark of a free slot.
int32_t KtRnLightSlotAllocator::acquire(uint32_t owner) {
  if (m_used >= m_capacity) return -1;
  const uint32_t slot = m_free[m_capacity - 1 - m_used];
  ++m_used;
  m_owners[slot] = int32_t(owner);
  return int32_t(slot);
}

void KtRnLightSlotAllocator::release(int32_t slot) {
  // The owner test makes a second release of the same slot harmless to the stack.
  if (slot < 0 || uint32_t(slot) >= m_capacity || m_owners[slot] == -1) return;
  m_owners[slot] = -1;
  m_payload[slot] = {};
  // The count drops first so that the index names the entry just above the free ones. With
  // capacity 4 and slots 0 and 1 taken, releasing 0 writes entry 2, and the next acquire returns 0
  // again.
  --m_used;
  m_free[m_capacity - 1 - m_used] = uint32_t(slot);
}

void KtRnLightSlotAllocator::setStream(int32_t slot, const void* address, uint32_t size) {
  // A free slot takes no stream. The address is kept, not the bytes, so they must outlive the
  // entry.
  if (slot < 0 || uint32_t(slot) >= m_capacity || m_owners[slot] == -1) return;
  m_payload[slot] = {address, size};
}

KtRnLightSlotAllocator::Stream KtRnLightSlotAllocator::stream(int32_t slot) const {
  if (slot < 0 || uint32_t(slot) >= m_capacity) return {};
  // A free slot yields an empty stream, because reset and release clear it.
  return m_payload[slot];
}

KtRnLightGatherList::KtRnLightGatherList(KtIAllocPool* allocator, uint32_t capacity)
    : m_allocator(allocator), m_capacity(capacity),
      m_entries(capacity != 0 ? static_cast<const void**>(allocator->allocateAligned(capacity * sizeof(void*), 16))
                              : nullptr) {
  if (m_entries == nullptr) m_capacity = 0;  // the pool has reported it
}

KtRnLightGatherList::~KtRnLightGatherList() { ktPoolFree(m_allocator, m_entries); }

bool KtRnLightGatherList::append(const void* entry) {
  // The counter hands each caller its own index, so concurrent appends write different entries.
  // One that does not fit takes its increment back.
  const uint32_t at = m_count.fetch_add(1, std::memory_order_relaxed);
  if (at >= m_capacity) {
    m_count.fetch_sub(1, std::memory_order_relaxed);
    return false;
  }
  m_entries[at] = entry;
  return true;
}

uint32_t KtRnLightGatherList::count() const {
  const uint32_t n = m_count.load(std::memory_order_acquire);
  // Clamped because an append that does not fit raises the counter for a moment. The entries
  // themselves should be read after the appending jobs have finished, since append publishes
  // nothing with its relaxed increment.
  return n < m_capacity ? n : m_capacity;
}

// m_slots is built from m_allocator and not from the parameter, which may be null, so m_allocator
// has to be declared before it in the class.
KtRnLightPlugin::KtRnLightPlugin(KtRnServices& services, KtIAllocPool* allocator, uint32_t lightCapacity,
                                 uint32_t viewCapacity)
    : m_services(services), m_allocator(allocator != nullptr ? allocator : services.getAllocator()),
      m_slots(m_allocator, lightCapacity), m_viewCapacity(viewCapacity) {
  // Each step runs if the one before returned 0, so the first failing code is kept and logged.
  m_registered = services.addPlugin(this);
  if (m_registered == 0) m_registered = services.registerFactory(&KtRenderLight::s_typeInfo, this);
  if (m_registered == 0) m_registered = services.addFrameParticipant(this);
  if (m_registered == 0) services.setUserWord(reinterpret_cast<uintptr_t>(this));
  if (m_registered != 0) KtLog::outputArgs("ENGINE", "render lights: not registered (code %d)\n", m_registered);
}

KtRnLightPlugin::~KtRnLightPlugin() {
  (void)stop();  // always 0
  while (m_all != nullptr) freeLight(m_all);  // their proxies went with the renderer
  ktPoolFree(m_allocator, m_listed);
  m_services.unregisterFactory(this);
  (void)m_services.removeFrameParticipant(this);  // absent only when the registration failed
  (void)m_services.removePlugin(this);
}

void KtRnLightPlugin::registerNames(KtRenderNameTables& names) {
  // a full table leaves the name without a bit: its mask then reads 0
  for (const char* layer : {"light", "lightStencilMask_Front", "lightStencilMask_Back",
                            "lightStencilCull_For2PassMask", "lightStencilMask", "lightStencilCull"})
    (void)names.registerLayer(layer);
  (void)names.registerTechnique("lightmodeShadowOn");
  // submitVisibility compares this mask with the view's layers; while it is 0, no view is culled.
  m_lightMask = names.getLayerMask("light");
  m_stencilLayer = names.getLayerMask("lightStencilMask");
}

KtErrorCode KtRnLightPlugin::stop() {
  m_slots.reset();
  endFrame();
  // The light objects stay linked, since their proxies may still send commands. With no record and
  // no instance block, execute changes nothing but the parameters, and m_detached tells destroy
  // that there is nothing left to give back.
  for (KtRnLight* light = m_all; light != nullptr; light = light->m_next) {
    ktPoolFree(m_allocator, light->m_instanceBlock);
    light->m_instanceBlock = nullptr;
    light->m_instanceBlockSize = 0;
    light->m_record = nullptr;
    light->m_chunk = nullptr;
    light->m_detached = true;
  }
  m_directional = nullptr;
  m_listedCount = 0;
  m_liveCount = 0;
  // The chunks go after the loop above has cleared the lights' pointers into them.
  while (m_chunks != nullptr) {
    KtRnLightChunk* next = m_chunks->next;
    ktPoolFree(m_allocator, m_chunks);
    m_chunks = next;
  }
  releaseViews();
  return 0;
}

const KtRnLightParameters& KtRnLightPlugin::defaultDirectionalLight() { return g_defaultLight; }

const KtRnLightParameters& KtRnLightPlugin::getDirectionalLight() const {
  return m_directional != nullptr ? m_directional->m_parameters : g_defaultLight;
}

// Hands out a free record from the first chunk that has one, or appends a new chunk. The record
// still looks free until create stores its parameters pointer, so a caller must do that or call
// giveRecord before the next takeRecord.
KtRnLightRecord* KtRnLightPlugin::takeRecord(KtRnLightChunk** out) {
  KtRnLightChunk** link = &m_chunks;
  while (*link != nullptr && (*link)->freeCount == 0) link = &(*link)->next;
  if (*link == nullptr) {
    // The 15 spare bytes leave room to round the record array up to a multiple of 16 behind the
    // chunk header.
    const uint32_t size = uint32_t(sizeof(KtRnLightChunk) + 15 + KtRnLightChunk::kCapacity * sizeof(KtRnLightRecord));
    void* block = m_allocator->allocateAligned(size, 16);
    if (block == nullptr) return nullptr;
    // Zeroing marks the records free, as a null parameters pointer is the free mark, and ends the
    // chunk list with a null next.
    std::memset(block, 0, size);
    auto* chunk = static_cast<KtRnLightChunk*>(block);
    const uintptr_t records = (reinterpret_cast<uintptr_t>(chunk + 1) + 15) & ~uintptr_t{15};
    chunk->capacity = KtRnLightChunk::kCapacity;
    chunk->records = reinterpret_cast<KtRnLightRecord*>(records);
    chunk->freeCount = KtRnLightChunk::kCapacity;
    *link = chunk;
  }
  KtRnLightChunk* chunk = *link;
  // taken from the end of the array: the last free one
  for (uint32_t i = chunk->capacity; i-- > 0;) {
    if (chunk->records[i].parameters != nullptr) continue;
    --chunk->freeCount;
    *out = chunk;
    return &chunk->records[i];
  }
  return nullptr;  // a free count without a free record cannot happen
}

void KtRnLightPlugin::giveRecord(KtRnLightChunk* chunk, KtRnLightRecord* record) {
  // Clearing the record resets its parameters pointer and thereby frees it. When the last used
  // record goes, the chunk is unlinked and freed, so view entries that point into it must no
  // longer be in use.
  std::memset(static_cast<void*>(record), 0, sizeof(*record));
  if (++chunk->freeCount < chunk->capacity) return;
  for (KtRnLightChunk** link = &m_chunks; *link != nullptr; link = &(*link)->next) {
    if (*link != chunk) continue;
    *link = chunk->next;
    ktPoolFree(m_allocator, chunk);
    return;
  }
}

uint32_t KtRnLightPlugin::chunkCount() const {
  uint32_t n = 0;
  for (const KtRnLightChunk* c = m_chunks; c != nullptr; c = c->next) ++n;
  return n;
}

KtRnRenderObject* KtRnLightPlugin::create(const void* payload) {
  KtRnLightDescription description;
  std::memcpy(&description, payload, sizeof(description));
  auto* light = ktPoolNew<KtRnLight>(m_allocator);
  if (light == nullptr) {
    KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  light->m_parameters.type = uint8_t(description.creationType);
  light->m_userWord = description.userWord;
  // Lights of creation type 0 are not listed. The array doubles from 16 to 32 to 64, and grows
  // before a record is taken, so a failure here has just the light to undo.
  if (description.creationType != 0 && m_listedCount == m_listedCapacity) {
    const uint32_t capacity = m_listedCapacity == 0 ? 16 : m_listedCapacity * 2;
    auto* grown = static_cast<KtRnLight**>(m_allocator->allocateAligned(capacity * sizeof(KtRnLight*), 16));
    if (grown == nullptr) {
      ktPoolDelete(m_allocator, light);
      KtError::setLast(KtErr::kNoMemory);
      return nullptr;
    }
    if (m_listedCount != 0) std::memcpy(grown, m_listed, m_listedCount * sizeof(KtRnLight*));
    ktPoolFree(m_allocator, m_listed);
    m_listed = grown;
    m_listedCapacity = capacity;
  }
  KtRnLightChunk* chunk = nullptr;
  KtRnLightRecord* record = takeRecord(&chunk);
  // A zero volumeId makes the volume pointer count as absent.
  const KtRnLightVolume* volume = description.volumeId != 0 ? description.volume : nullptr;
  if (record != nullptr && volume != nullptr && volume->blockSize != 0) {
    // blockSize counts vectors of 16 bytes, the same unit that execute uses for handle and count.
    light->m_instanceBlock = static_cast<float(*)[4]>(m_allocator->allocateAligned(volume->blockSize * 16, 128));
    if (light->m_instanceBlock == nullptr) {
      giveRecord(chunk, record);
      record = nullptr;
    } else {
      std::memset(light->m_instanceBlock, 0, volume->blockSize * 16);
      light->m_instanceBlockSize = volume->blockSize;
    }
  }
  if (record == nullptr) {
    // On both ways here the light has no instance block, so deleting the object is enough.
    ktPoolDelete(m_allocator, light);
    KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  if (description.creationType == 0) {
    m_directional = light;  // a second sun replaces the first
  } else {
    m_listed[m_listedCount++] = light;
  }
  if (volume != nullptr) {
    light->m_volume = volume;
    light->m_instanceModelOffset = volume->instanceModelOffset;
    light->m_instanceModelSize = volume->instanceModelSize;
    record->meshCount = volume->meshCount;
    record->userWord = description.userWord;
  }
  record->creationType = description.creationType;
  // This marks the record as used. It points into the light itself, so culling sees later commands
  // without a copy.
  record->parameters = &light->m_parameters;
  light->m_record = record;
  // Kept so that destroy can return the record without searching the chunks.
  light->m_chunk = chunk;
  light->m_next = m_all;
  if (m_all != nullptr) m_all->m_prev = light;
  m_all = light;
  ++m_liveCount;
  return light;
}

void KtRnLightPlugin::freeLight(KtRnLight* light) {
  (light->m_prev != nullptr ? light->m_prev->m_next : m_all) = light->m_next;
  // Unlinking also moves m_all on when the first light goes, which is what ends the destructor's
  // loop.
  if (light->m_next != nullptr) light->m_next->m_prev = light->m_prev;
  ktPoolFree(m_allocator, light->m_instanceBlock);
  ktPoolDelete(m_allocator, light);
}

void KtRnLightPlugin::destroy(KtRnRenderObject* object) {
  if (object == nullptr) return;
  auto* light = static_cast<KtRnLight*>(object);
  // Tested first, because after a stop the record, the lists and the live count no longer include
  // this light.
  if (light->m_detached) {
    freeLight(light);  // a stop already let go of its record
    return;
  }
  if (light->m_parameters.type != 0) {
    uint32_t i = 0;
    while (i < m_listedCount && m_listed[i] != light) ++i;
    if (i == m_listedCount) {
      KtError::setLast(KtErr::kNotFound);
      KtLog::outputArgs("ENGINE", "render lights: removing a light that is not listed\n");
    } else {
      // The last light fills the gap, so the order is not kept: removing a from a, b, c leaves c,
      // b.
      m_listed[i] = m_listed[--m_listedCount];
    }
  } else {
    m_directional = nullptr;  // a replaced sun too: the default takes over
  }
  if (light->m_record != nullptr) giveRecord(light->m_chunk, light->m_record);
  --m_liveCount;
  freeLight(light);
}

void KtRnLightPlugin::releaseViews() {
  ktPoolFree(m_allocator, m_viewLists);
  ktPoolFree(m_allocator, m_viewEntries);
  m_viewLists = nullptr;
  m_viewEntries = nullptr;
  m_views = 0;
}

KtErrorCode KtRnLightPlugin::prepareViews(uint32_t viewCount) {
  m_nextView = 0;  // the frame's requests number their views from here
  // An unchanged view count keeps the lists as they are; clearing their counts is endFrame's work.
  if (viewCount == m_views && m_viewLists != nullptr) return 0;
  releaseViews();
  if (viewCount == 0) return 0;
  m_viewLists = static_cast<ViewList*>(m_allocator->allocateAligned(viewCount * sizeof(ViewList), 16));
  const uint32_t bytes = viewCount * m_viewCapacity * uint32_t(sizeof(KtRnLightViewEntry));
  m_viewEntries = bytes != 0 ? static_cast<KtRnLightViewEntry*>(m_allocator->allocateAligned(bytes, 16)) : nullptr;
  if (m_viewLists == nullptr || (bytes != 0 && m_viewEntries == nullptr)) {
    releaseViews();
    return KT_FAIL(KtErr::kNoMemory, "render lights: no lists for %u views", viewCount);
  }
  if (bytes != 0) std::memset(static_cast<void*>(m_viewEntries), 0, bytes);
  for (uint32_t v = 0; v < viewCount; ++v) {
    // Constructed in place because the pool returns raw memory and the list holds an atomic
    // counter.
    ViewList* list = new (&m_viewLists[v]) ViewList;
    list->capacity = m_viewCapacity;
    // The views share one array in equal parts: with a capacity of 256, view 2 starts at entry
    // 512.
    list->base = m_viewEntries != nullptr ? m_viewEntries + v * m_viewCapacity : nullptr;
    list->count.store(0, std::memory_order_relaxed);
  }
  // Set last, so a view number below m_views has a list behind it.
  m_views = viewCount;
  return 0;
}

uint32_t KtRnLightPlugin::viewCount(uint32_t view) const {
  if (view >= m_views) return 0;
  const uint32_t n = m_viewLists[view].count.load(std::memory_order_acquire);
  // Clamped because a cull that overruns the list raises the counter until it takes the excess
  // back.
  return n < m_viewLists[view].capacity ? n : m_viewLists[view].capacity;
}

const KtRnLightViewEntry* KtRnLightPlugin::viewEntries(uint32_t view) const {
  return view < m_views ? m_viewLists[view].base : nullptr;
}

// Must not run while cull jobs are active, as they add to these counts and entries.
void KtRnLightPlugin::endFrame() {
  m_nextView = 0;
  for (uint32_t v = 0; v < m_views; ++v) m_viewLists[v].count.store(0, std::memory_order_relaxed);
  if (m_viewEntries != nullptr)
    std::memset(static_cast<void*>(m_viewEntries), 0, m_views * m_viewCapacity * sizeof(KtRnLightViewEntry));
}

bool KtRnLightPlugin::writeForwardRecord(const KtRnForwardObject& object, const KtRnLightParameters& light,
                                         const KtRnForwardPass& pass, KtRnForwardDrawItem& item) {
  // The record is built here first because its length is known only at the end, and the shared
  // list is reserved by exact length.
  alignas(16) uint8_t local[512];
  uint32_t used = 0;
  auto put16 = [&](uint16_t op) {
    std::memcpy(local + used, &op, 2);
    used += 4;  // the command number keeps each command's words aligned
  };
  auto put = [&](const void* values, uint32_t size) {
    std::memcpy(local + used, values, size);
    used += size;
  };
  auto align16 = [&] {
    while ((used & 15u) != 0) local[used++] = 0;
  };
  if ((object.layerMask & pass.requestMask) == 0) {
    // An object outside the requested layers still gets a record, made of this one command and 4
    // bytes long.
    put16(40);
  } else {
    put16(47);
    put(object.words, 8);
    put16(50);
    put(&pass.block, 4);
    // 20 bytes are used by now, so this pads to 32 and the vectors start on a 16-byte boundary.
    align16();
    const float cosA = std::cos(light.coneA);
    const float cosB = std::cos(light.coneB);
    // The colour is unpacked from its lowest byte up: 0x00FF8000 gives 0, about 0.502 and 1. Its
    // top byte is not used; the intensity takes the fourth place.
    const float vectors[7][4] = {
        {light.position[0], light.position[1], light.position[2], 1.0f},
        {light.direction[0], light.direction[1], light.direction[2], 0.0f},
        {light.up[0], light.up[1], light.up[2], 0.0f},
        {light.fourth[0], light.fourth[1], light.fourth[2], 1.0f},
        {float(light.colour & 0xFFu) / 255.0f, float(light.colour >> 8 & 0xFFu) / 255.0f,
         float(light.colour >> 16 & 0xFFu) / 255.0f, light.intensity},
        {light.attenuation[0], light.attenuation[1], light.attenuation[2], light.range},
        {cosA, cosB, 1.0f, float(light.type)}};
    put(vectors, sizeof(vectors));
    put16(11);
    const uint32_t four = 4;
    put(&four, 4);
    for (uint32_t i = 0; i < object.meshCount; ++i) {
      const uint32_t* mesh = object.meshes[i];
      if ((mesh[0] & pass.passMask) == 0 || mesh[1] != pass.passKey) continue;
      // The commands before the loop fill 152 bytes and each mesh adds 24, so 14 meshes fit. With
      // the closing command that makes 492 of the 512 bytes.
      if (used + 40 > sizeof(local)) break;  // the local buffer bounds what one record draws
      put16(41);
      put(mesh + 2, 8);
      put16(37);
      put(object.fixedWords, 8);
    }
    put16(40);
  }
  KtRnForwardRecordList& list = *pass.records;
  const uint32_t at = list.offset.fetch_add(used, std::memory_order_relaxed);
  // at is compared first so that the subtraction cannot wrap. With capacity 1000 and at 600, a
  // record of 492 bytes exceeds the 400 left and is dropped.
  if (at > list.capacity || used > list.capacity - at) {
    list.offset.fetch_sub(used, std::memory_order_relaxed);
    item = KtRnForwardDrawItem{};
    return false;
  }
  std::memcpy(list.bytes + at, local, used);
  item = KtRnForwardDrawItem{list.bytes + at, used};
  return true;
}

void KtRnLightPlugin::lightBatch(const KtRnLightViewEntry* entries, uint32_t count) {
  KtRnForwardPass* pass = m_forward;
  if (pass == nullptr || pass->objectCount == 0 || count == 0) return;
  // one reservation of draw items per batch
  const uint32_t n = count * pass->objectCount;
  // itemCount also counts items beyond itemCapacity, which are not stored, so a reader has to
  // clamp it.
  const uint32_t at = pass->itemCount.fetch_add(n, std::memory_order_relaxed);
  for (uint32_t l = 0; l < count; ++l) {
    for (uint32_t o = 0; o < pass->objectCount; ++o) {
      KtRnForwardDrawItem item;
      (void)writeForwardRecord(pass->objects[o], *entries[l].record->parameters, *pass, item);  // dropped: item 0
      // Items are grouped by light: with at 10 and 4 objects, light 2 and object 3 land in slot
      // 21.
      const uint32_t slot = at + l * pass->objectCount + o;
      if (slot < pass->itemCapacity) pass->items[slot] = item;
    }
  }
}

void KtRnLightPlugin::runCull(const KtRnLightChunk* chunk, const KtFrustum& frustum, uint32_t view, Mode mode) {
  if (chunk == nullptr || view >= m_views) return;
  ViewList& list = m_viewLists[view];
  // Gathering entries locally means one atomic reservation per batch instead of one per light.
  KtRnLightViewEntry batch[kBatch];
  uint32_t n = 0;
  auto flush = [&] {
    const uint32_t at = list.count.fetch_add(n, std::memory_order_relaxed);
    uint32_t kept = 0;
    // A batch may fit in part: with capacity 100, at 90 and 16 entries, 10 are kept and 6 are
    // taken off the count again.
    if (at < list.capacity) kept = list.capacity - at < n ? list.capacity - at : n;
    if (kept < n) list.count.fetch_sub(n - kept, std::memory_order_relaxed);  // the rest is dropped this frame
    if (kept != 0) std::memcpy(static_cast<void*>(list.base + at), batch, kept * sizeof(KtRnLightViewEntry));
    // The whole batch is lit, including entries that found no room in the view list.
    if (mode == kCullAndLight) lightBatch(batch, n);
    n = 0;
  };
  for (uint32_t i = 0; i < chunk->capacity; ++i) {
    const KtRnLightRecord& r = chunk->records[i];
    // Skips free records, directional lights, which have no place in the view lists, and lights
    // outside the frustum.
    if (r.parameters == nullptr || r.creationType == 0 || !sphereVisible(frustum, r.sphere)) continue;
    batch[n++] = KtRnLightViewEntry{&r, view, 0};
    if (n == kBatch) flush();
  }
  if (n != 0) flush();
}

uint32_t KtRnLightPlugin::collectVisibleSpots(const KtFrustum& frustum, KtRnVisibleLight* out, uint32_t max) const {
  uint32_t n = 0;
  for (const KtRnLightChunk* chunk = m_chunks; chunk != nullptr; chunk = chunk->next)
    for (uint32_t i = 0; i < chunk->capacity && n < max; ++i) {
      const KtRnLightRecord& r = chunk->records[i];
      // Goes by the light's current type, not the type it was created with.
      if (r.parameters == nullptr || r.parameters->type != 2 || !sphereVisible(frustum, r.sphere)) continue;
      // the plug-in owns its lights: the scheduler's bits go into their flag words
      auto* p = const_cast<KtRnLightParameters*>(r.parameters);
      KtRnVisibleLight& light = out[n++];
      // key and flags point into the light's parameters, so the results are valid as long as the
      // light exists.
      light.key = p;
      for (int k = 0; k < 3; ++k) {
        light.position[k] = p->position[k];
        light.direction[k] = p->direction[k];
      }
      light.range = p->range;
      light.halfCone = p->coneA;
      light.flags = &p->flagWord;
    }
  return n;
}

void KtRnLightPlugin::runSlice(uint32_t view, uint32_t first, uint32_t count) {
  if (view >= m_views) return;
  const uint32_t total = viewCount(view);
  // Clips the slice to what the view holds: with 40 entries, a slice of 16 from 32 ends at 40.
  const uint32_t end = first + count < total ? first + count : total;
  for (uint32_t at = first; at < end; at += kBatch)
    lightBatch(m_viewLists[view].base + at, end - at < kBatch ? end - at : kBatch);
}

void KtRnLightPlugin::cullJob(KtJob* job, void*) {
  // Joins the two 32-bit header words in which submitVisibility stored the context's address.
  const auto* c = reinterpret_cast<const JobContext*>(uintptr_t(job->getHeader(0)) |
                                                      uintptr_t(uint64_t(job->getHeader(1)) << 32));
  if (c->mode == kLightSlice) return;  // slices come from scene tables, which lights do not keep
  c->plugin->runCull(c->chunk, *c->frustum, c->view, Mode(c->mode));
}

const void* KtRnLightPlugin::beginScene(const KtRnVisibilityRequest& request) {
  const KtRnVisibilityRequest copy = request;
  // Culling is queued or done within this call; its results are read through viewCount and
  // viewEntries, not through the return value.
  submitVisibility(copy);
  return nullptr;
}

void KtRnLightPlugin::submitVisibility(const KtRnVisibilityRequest& request) {
  if (request.view == nullptr) return;
  if ((request.view->layerMask & m_lightMask) == 0 || m_chunks == nullptr) {
    // A skipped view still uses up its number, so numbers follow the order of the requests. If the
    // second of three is skipped, the others use lists 0 and 2.
    ++m_nextView;
    return;
  }
  const uint32_t view = m_nextView++;
  // Requests beyond the count given to prepareViews are dropped.
  if (view >= m_views) return;
  const Mode mode = m_forward != nullptr ? kCullAndLight : kCull;
  for (const KtRnLightChunk* chunk = m_chunks; chunk != nullptr; chunk = chunk->next) {
    if (chunk->freeCount == chunk->capacity) continue;
    KtJob* job = nullptr;
    JobContext* context = nullptr;
    if (request.jobs != nullptr && m_jobSource != nullptr) {
      // The context lives in job memory because it has to outlast this function.
      context = static_cast<JobContext*>(m_jobSource->allocateJobMemory(sizeof(JobContext)));
      job = context != nullptr ? m_jobSource->allocateJobDescriptors(1) : nullptr;
    }
    if (job == nullptr) {
      runCull(chunk, request.view->frustum, view, mode);  // no chain or no record: cull here
      continue;
    }
    *context = JobContext{this, chunk, &request.view->frustum, view, mode};
    // The header takes 32-bit words, so the address is split here and rejoined in cullJob.
    const auto address = reinterpret_cast<uintptr_t>(context);
    job->setHeader(uint32_t(address), uint32_t(uint64_t(address) >> 32));
    (void)job->setEntry(&cullJob);  // always 0
    // Added after the header and entry are set, since the job may need both as soon as it is in
    // the chain.
    request.jobs->addJob(job);
  }
}
