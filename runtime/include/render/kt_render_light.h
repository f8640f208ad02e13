// Lights: the update-side interface posts parameters; the render side keeps every light's block
// and a culling record in chunks, culls them per view on the job chain and writes forward-light
// records. The directional light (the sun) is kept apart; without one a built-in default serves.
#pragma once

#include "base/core/kt_error.h"
#include "render/kt_i_rn_interface.h"
#include "render/kt_rn_object_factory.h"
#include "render/kt_rn_services.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class KtRnDisplayListBuffer;
class KtJob;
struct KtFrustum;
struct KtMatrix4;
struct KtRnVisibleLight;

// What a light's volume model offers it: its bounding sphere, the per-instance block and where
// "g_instanceModel" sits in it (16-byte units).
struct KtRnLightVolume {
  float sphere[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  uint32_t blockSize = 0;
  uint32_t instanceModelOffset = 0;
  uint32_t instanceModelSize = 0;
  uint32_t meshCount = 0;
};

struct KtRnLightDescription {
  uint32_t userWord = 0;
  uint32_t creationType = 0;  // 0 the sun, 3 projective with a volume, else a listed light
  uint64_t volumeId = 0;
  const KtRnLightVolume* volume = nullptr;
};
static_assert(sizeof(KtRnLightDescription) == 24);

struct alignas(16) KtRnLightParameters {
  enum : uint8_t { kEnabled = 1, kFlag1 = 2, kFlag2 = 4, kHasVolume = 8, kHasTexture = 16 };
  uint8_t type = 0;
  uint8_t flags = 0;
  uint8_t pad[2] = {};
  uint32_t flagWord = 0;  // bits 8 to 15 the shadow scheduler's: bit 8 shadowed, bits 9 to 15 the slot
  uint8_t pad2[8] = {};
  float position[4] = {};
  float direction[4] = {};
  float up[4] = {};
  float fourth[4] = {};
  float range = 0.0f;
  float coneA = 0.0f;
  float coneB = 0.0f;
  float attenuation[3] = {};
  uint32_t colour = 0;
  uint32_t secondColour = 0;
  float intensity = 0.0f;
  uint32_t binding[2] = {};
  float last = 0.0f;
};
static_assert(sizeof(KtRnLightParameters) == 128);

// The culling record: jobs walk these without touching the lights themselves.
struct alignas(16) KtRnLightRecord {
  uint32_t creationType;
  const KtRnLightParameters* parameters;  // null while the record is free
  uint32_t meshCount;
  uint32_t userWord;
  const void* drawRecords;
  uint8_t zero[12];
  float sphere[4];
};

struct KtRnLightChunk {
  static constexpr uint32_t kCapacity = 128;
  uint32_t capacity;
  KtRnLightRecord* records;
  uint32_t freeCount;
  KtRnLightChunk* next;
};

// The set commands' payloads: the sun, point, spot and projective records. The second colour is
// the ambient one and the sun's last field its specular intensity; the shaders give the flags
// their meaning (lighting, shadowing, moving).
struct KtKeyDirLightParams {
  float direction[4];
  uint32_t colour, ambient;
  float intensity, specularIntensity;
  uint8_t enableLighting, enableShadowing, enableMoving, pad[13];
};
static_assert(sizeof(KtKeyDirLightParams) == 48);

struct KtPointLightParams {
  float position[4], down[4], across[4];
  uint32_t colour;
  float attenuation[3];
  float intensity, range;
  uint8_t enableLighting, enableMoving, pad[6];
};
static_assert(sizeof(KtPointLightParams) == 80);

struct KtSpotLightParams {
  float position[4], down[4], across[4];
  uint32_t colour;
  float attenuation[3];
  float coneAngle, innerCone, intensity, range;
  uint8_t enableLighting, enableShadowing, enableMoving, pad[13];
};
static_assert(sizeof(KtSpotLightParams) == 96);

struct KtProjLightParams {
  float position[4], down[4], across[4];
  float reciprocalExtents[4];  // across, depth, along
  float depth;
  uint8_t enableLighting, enableMoving;
};
static_assert(offsetof(KtProjLightParams, enableMoving) == 69);

class KtRenderLight : public KtIRnInterface {
  KT_DECLARE_TYPE()

public:
  enum : uint32_t { kSetEnabled = 2, kSetParameters = 3, kSetDirectional = 4, kSetSpot = 6, kSetPoint = 7,
                    kSetProjective = 8 };
  // description.volume is the volume model found for volumeId (null when none).
  KtRenderLight(KtRnCommandChannel* channel, const KtRnLightDescription& description);
  ~KtRenderLight() override = default;

  void setEnabled(bool enabled);
  // count vectors copied into the instance block at handle (16-byte units).
  void setParameters(uint32_t handle, const float (*vectors)[4], uint32_t count);
  // The light's transform goes under instanceModelHandle.
  void setTransform(const KtMatrix4& transform);
  // The set commands' payloads: 48, 80, 96 and 80 (70 used) bytes.
  void setDirectionalParams(const void* values, uint32_t size);
  void setPointParams(const void* values, uint32_t size);
  void setSpotParams(const void* values, uint32_t size);
  void setProjectedParams(const void* values, uint32_t size);

  const KtRnLightVolume* volume() const { return m_volume; }
  uint32_t instanceModelHandle() const { return m_instanceModelHandle; }

private:
  void postValues(uint32_t kind, const void* values, uint32_t size, uint32_t expected);

  const KtRnLightVolume* m_volume;
  uint32_t m_instanceModelHandle;
};

class KtRnLightPlugin;

class alignas(16) KtRnLight final : public KtRnRenderObject {
public:
  void execute(const KtRnCommandHeader* header, const void* payload) override;
  const KtRnLightParameters& parameters() const { return m_parameters; }
  const KtRnLightRecord* record() const { return m_record; }

private:
  friend class KtRnLightPlugin;
  void computeSphere();

  KtRnLightParameters m_parameters;
  KtRnLightRecord* m_record = nullptr;
  KtRnLightChunk* m_chunk = nullptr;
  const KtRnLightVolume* m_volume = nullptr;
  float (*m_instanceBlock)[4] = nullptr;
  uint32_t m_instanceBlockSize = 0;
  uint32_t m_instanceModelOffset = 0;
  uint32_t m_instanceModelSize = 0;
  uint32_t m_userWord = 0;
  // Every light the plug-in made, so a stop can detach them while their proxies live on.
  KtRnLight* m_prev = nullptr;
  KtRnLight* m_next = nullptr;
  bool m_detached = false;
};

// Forward-object slots: the model managers take one per forward-lit object. A slot's payload is
// the command stream that lights its object, which the model jobs call before the object's draw.
class KtRnLightSlotAllocator {
public:
  struct Stream {
    const void* address = nullptr;
    uint32_t size = 0;
  };

  KtRnLightSlotAllocator(KtIAllocPool* allocator, uint32_t capacity);
  ~KtRnLightSlotAllocator();
  KtRnLightSlotAllocator(const KtRnLightSlotAllocator&) = delete;
  KtRnLightSlotAllocator& operator=(const KtRnLightSlotAllocator&) = delete;
  // -1 when every slot is taken.
  int32_t acquire(uint32_t owner);
  void release(int32_t slot);
  void reset();
  // The lighting stream of a taken slot; a free or unknown slot keeps none.
  void setStream(int32_t slot, const void* address, uint32_t size);
  // {null, 0} for a slot without one.
  Stream stream(int32_t slot) const;
  uint32_t used() const { return m_used; }
  uint32_t capacity() const { return m_capacity; }

private:
  KtIAllocPool* m_allocator;
  uint32_t m_capacity;
  uint32_t m_used = 0;
  uint32_t* m_free = nullptr;
  int32_t* m_owners = nullptr;
  Stream* m_payload = nullptr;
};

// One culled light of a view.
struct KtRnLightViewEntry {
  const KtRnLightRecord* record;
  uint32_t view;
  uint32_t pad;
};
static_assert(sizeof(KtRnLightViewEntry) == 16);

// A forward-lit object as the light jobs see it; mesh entries are {mask, key, word0, word1}.
struct KtRnForwardObject {
  uint32_t layerMask = 0;
  uint32_t words[2] = {};
  uint32_t fixedWords[2] = {};
  const uint32_t (*meshes)[4] = nullptr;
  uint32_t meshCount = 0;
};

// A scene's shared record list: jobs reserve with an atomic add on the write offset.
struct KtRnForwardRecordList {
  uint8_t* bytes = nullptr;
  uint32_t capacity = 0;
  std::atomic<uint32_t> offset{0};
};

// Where one (object, light) record landed: both 0 when it was dropped.
struct KtRnForwardDrawItem {
  const void* address = nullptr;
  uint32_t size = 0;
};

// What the forward step of a light job lights: the objects, the pass and where records go.
struct KtRnForwardPass {
  const KtRnForwardObject* objects = nullptr;
  uint32_t objectCount = 0;
  uint32_t requestMask = 0;
  uint32_t passMask = 0;
  uint32_t passKey = 0;
  uint32_t block = 1;  // the forward-light block descriptor
  KtRnForwardRecordList* records = nullptr;
  KtRnForwardDrawItem* items = nullptr;  // objectCount per light, in the view list's order
  uint32_t itemCapacity = 0;
  std::atomic<uint32_t> itemCount{0};
};

// Pointer-sized entries a pipeline operation gathers around a scene; appended from any job.
class KtRnLightGatherList {
public:
  // capacity entries, 16-byte aligned; none (capacity 0) when they cannot be had.
  KtRnLightGatherList(KtIAllocPool* allocator, uint32_t capacity);
  ~KtRnLightGatherList();
  KtRnLightGatherList(const KtRnLightGatherList&) = delete;
  KtRnLightGatherList& operator=(const KtRnLightGatherList&) = delete;
  // False when the list is full: the entry is dropped.
  bool append(const void* entry);
  uint32_t count() const;
  const void* const* entries() const { return m_entries; }

private:
  KtIAllocPool* m_allocator;
  uint32_t m_capacity;
  const void** m_entries;
  std::atomic<uint32_t> m_count{0};
};

class KtRnLightPlugin final : public KtRnPlugin, public KtRnObjectFactory, public KtRnFrameParticipant {
public:
  static constexpr uint32_t kBatch = 16;
  static constexpr uint32_t kJobLights = 128;
  enum Mode : uint32_t { kCullAndLight = 0, kLightSlice = 1, kCull = 2 };

  // lightCapacity forward-object slots; viewCapacity culled lights per view.
  KtRnLightPlugin(KtRnServices& services, KtIAllocPool* allocator, uint32_t lightCapacity, uint32_t viewCapacity);
  ~KtRnLightPlugin() override;
  KtRnLightPlugin(const KtRnLightPlugin&) = delete;
  KtRnLightPlugin& operator=(const KtRnLightPlugin&) = delete;

  KtErrorCode registered() const { return m_registered; }

  // KtRnPlugin
  void registerNames(KtRenderNameTables& names) override;
  // Lets go of every light and record; lights whose proxies still live stay detached until
  // their destroy command comes.
  [[nodiscard]] KtErrorCode stop() override;
  // KtRnObjectFactory
  KtRnRenderObject* create(const void* description) override;
  void destroy(KtRnRenderObject* object) override;
  // KtRnFrameParticipant
  void setViewCount(uint32_t, uint32_t) override {}
  // Views are numbered in the order of their requests within a frame.
  void submitVisibility(const KtRnVisibilityRequest& request) override;
  void endFrame() override;

  // The sun's parameters, or the default (down, white, intensity 1) when there is none.
  const KtRnLightParameters& getDirectionalLight() const;
  static const KtRnLightParameters& defaultDirectionalLight();

  // A pipeline operation brackets each scene with these: without an entry of its own in the
  // scene table, which nothing fills yet, a scene's lights are culled as a view's request.
  const void* beginScene(const KtRnVisibilityRequest& request);
  void endScene() {}

  // Sizes the per-view lists for viewCount views at the start of a frame's requests; 12 when they
  // cannot be had.
  [[nodiscard]] KtErrorCode prepareViews(uint32_t viewCount);
  // Where the light jobs' records come from; without one they run inline.
  void setJobSource(KtRnDisplayListBuffer* source) { m_jobSource = source; }
  // The forward step of the jobs; null lights nothing.
  void setForwardPass(KtRnForwardPass* pass) { m_forward = pass; }

  // The jobs' work: culls chunk's lights against frustum into view's list (and lights the
  // forward objects for mode 0), or lights a slice of the view's list (mode 1).
  void runCull(const KtRnLightChunk* chunk, const KtFrustum& frustum, uint32_t view, Mode mode);
  void runSlice(uint32_t view, uint32_t first, uint32_t count);
  // Writes the record of object lit by light; false when the shared list had no room.
  static bool writeForwardRecord(const KtRnForwardObject& object, const KtRnLightParameters& light,
                                 const KtRnForwardPass& pass, KtRnForwardDrawItem& item);

  const KtRnLightChunk* chunks() const { return m_chunks; }
  uint32_t chunkCount() const;
  // The spot lights whose spheres the frustum holds, at most max, in chunk order.
  uint32_t collectVisibleSpots(const KtFrustum& frustum, KtRnVisibleLight* out, uint32_t max) const;
  uint32_t liveCount() const { return m_liveCount; }
  uint32_t listedCount() const { return m_listedCount; }
  const KtRnLight* directional() const { return m_directional; }
  // The culled entries of view this frame (at most its capacity).
  uint32_t viewCount(uint32_t view) const;
  const KtRnLightViewEntry* viewEntries(uint32_t view) const;
  uint32_t viewCapacity() const { return m_viewCapacity; }
  uint32_t lightMask() const { return m_lightMask; }
  KtRnLightSlotAllocator& getSlotAllocator() { return m_slots; }

private:
  struct ViewList {
    uint32_t capacity;
    KtRnLightViewEntry* base;
    std::atomic<uint32_t> count;
  };
  static void cullJob(KtJob* job, void* workspace);
  KtRnLightRecord* takeRecord(KtRnLightChunk** chunk);
  void giveRecord(KtRnLightChunk* chunk, KtRnLightRecord* record);
  void lightBatch(const KtRnLightViewEntry* entries, uint32_t count);
  void releaseViews();
  void freeLight(KtRnLight* light);

  KtRnServices& m_services;
  KtIAllocPool* m_allocator;
  KtRnLight* m_directional = nullptr;
  KtRnLight* m_all = nullptr;
  uint32_t m_nextView = 0;
  KtRnLight** m_listed = nullptr;
  uint32_t m_listedCount = 0;
  uint32_t m_listedCapacity = 0;
  KtRnLightChunk* m_chunks = nullptr;
  uint32_t m_liveCount = 0;
  KtRnLightSlotAllocator m_slots;
  uint32_t m_viewCapacity;
  uint32_t m_views = 0;
  ViewList* m_viewLists = nullptr;
  KtRnLightViewEntry* m_viewEntries = nullptr;
  KtRnDisplayListBuffer* m_jobSource = nullptr;
  KtRnForwardPass* m_forward = nullptr;
  uint32_t m_lightMask = 0;
  uint32_t m_stencilLayer = 0;
  KtErrorCode m_registered = 0;
};
