// The gamer pictures of the players in the race: one slot per player index, each with a texture
// on the render side, and a queue that fetches one picture at a time. Local players count through
// the platform's users, network players while the session lists their peer. This platform's
// identities carry no picture, so the textures stay empty; the slots and the queue still run.
#pragma once

#include "framework/game_subsystem.h"

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "online/kt_platform_identity.h"
#include "render/kt_i_rn_interface.h"
#include "render/kt_rn_object_factory.h"

#include <cstdint>

class KtGfx;
class KtGfxSamplerState;
class KtGfxTexture2D;
class KtIAllocPool;
class KtPlatformUserManager;
class KtRnCommandChannel;
class KtRnServices;
class NetworkSession;
class Player;

enum GamerPicSlotState : uint32_t {
  kGamerPicIdle = 0,
  kGamerPicWanted = 1,
  kGamerPicQueued = 2,  // or being fetched
  kGamerPicFetched = 3,
  kGamerPicFailed = 4,
  kGamerPicDisabled = 5,
};

// A picture for the render side (commands 2 and 3): width x height rows of 32-bit pixels.
struct GamerPicPicture {
  using Done = KtDelegate<void(KtGfxTexture2D*, KtGfxSamplerState*)>;
  uint32_t width = 0;
  uint32_t height = 0;
  const uint32_t* rows = nullptr;
  Done done;
};

// A slot's texture: its render proxy takes the type of GamerPicTextureInterface.
class GamerPicTexture : public KtIRnInterface {
public:
  static constexpr uint32_t kUploadCreate = 2;
  static constexpr uint32_t kUploadUpdate = 3;
  explicit GamerPicTexture(KtRnCommandChannel* channel);
};

// Render side: the texture of one slot, made or refilled from the pictures it is sent.
class GamerPicTextureUpload : public KtRnRenderObject {
public:
  explicit GamerPicTextureUpload(KtGfx* device) : m_device(device) {}
  ~GamerPicTextureUpload() override;
  void execute(const KtRnCommandHeader* header, const void* payload) override;
  KtGfxTexture2D* texture() const { return m_texture; }

private:
  void upload(const GamerPicPicture& picture);
  KtGfx* m_device;
  KtGfxTexture2D* m_texture = nullptr;
  KtGfxSamplerState* m_sampler = nullptr;
};

// Keeps the uploads it made: those whose destroy comes after the factory was unregistered (the
// slots release their textures as the system is destroyed, after its shutdown) go with it.
class GamerPicTextureUploadFactory : public KtRnObjectFactory {
public:
  GamerPicTextureUploadFactory(KtIAllocPool* allocator, KtGfx* device);
  ~GamerPicTextureUploadFactory() override;
  GamerPicTextureUploadFactory(const GamerPicTextureUploadFactory&) = delete;
  GamerPicTextureUploadFactory& operator=(const GamerPicTextureUploadFactory&) = delete;
  // Null (logged) without room.
  KtRnRenderObject* create(const void* description) override;
  void destroy(KtRnRenderObject* object) override;
  uint32_t liveCount() const { return m_live.count(); }

private:
  KtIAllocPool* m_allocator;
  KtGfx* m_device;
  KtVector<GamerPicTextureUpload*> m_live;
};

// One fetch at a time: the platform fills the buffer and moves the stage to 2.
struct GamerPicFetchTask {
  static constexpr uint32_t kBufferSize = 16384;
  enum Stage : uint32_t { kIdle = 0, kStarted = 1, kPictureAvailable = 2 };
  using Done = KtDelegate<void(uint32_t result, uint32_t playerIndex)>;
  bool active = false;
  bool cancelled = false;
  KtPlatformIdentity target;
  uint32_t slot = 0;
  Done done;  // empty here
  GamerPicPicture picture;  // its rows point into buffer once the platform has filled it
  uint8_t buffer[kBufferSize] = {};
  uint32_t stage = kIdle;
};

class GamerPicFetcher {
public:
  static constexpr uint32_t kInitialCapacity = 12;
  struct Request {
    KtPlatformIdentity identity;
    uint32_t slot;
  };
  // Registers the upload factory for the pictures' type with services (none: no uploads).
  GamerPicFetcher(KtIAllocPool* allocator, KtGfx* device, KtRnServices* services);
  ~GamerPicFetcher();
  GamerPicFetcher(const GamerPicFetcher&) = delete;
  GamerPicFetcher& operator=(const GamerPicFetcher&) = delete;

  // Nothing when a request of an equal identity waits or is current; 12 when the list cannot grow.
  [[nodiscard]] KtErrorCode queue(const KtPlatformIdentity& identity, uint32_t slot);
  void cancel(const KtPlatformIdentity& identity);
  // The task's own step, then the next request when the task is free. Finished fetches set
  // their slot's state in states.
  void step(uint32_t* states, const uint32_t* playerIndices, uint32_t slotCount);

  uint32_t waitingCount() const { return m_requests.count(); }
  const Request* current() const { return m_hasCurrent ? &m_current : nullptr; }
  GamerPicFetchTask& task() { return m_task; }

private:
  void finish(uint32_t result, uint32_t* states, const uint32_t* playerIndices, uint32_t slotCount);

  KtVector<Request> m_requests;
  Request m_current;
  bool m_hasCurrent = false;
  GamerPicFetchTask m_task;
  GamerPicTextureUploadFactory m_factory;
  KtRnServices* m_services;
};

class GamerPicTextureInterface : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kSlotCount = 13;
  struct Slot {
    KtPlatformIdentity identity;
    uint32_t state = kGamerPicIdle;
    GamerPicTexture* texture = nullptr;
    uint32_t playerIndex = 0;
  };

  // The slots' textures through channel (none without one).
  explicit GamerPicTextureInterface(KtRnCommandChannel* channel);
  ~GamerPicTextureInterface() override;
  // GameModule's maker: the renderer's command channel.
  static GameSubsystem* make(KtIAllocPool* heap);

  // 12 without the pool "VYR_NETWORK" of "APPLICATION" or room there for the fetcher; slot 12
  // is disabled.
  [[nodiscard]] KtErrorCode initialise() override;
  // The slot rules over the players system's players, then one step of the queue.
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // The slot rules over these players: users and session are where the players are looked up.
  void applySlotRules(Player* const* players, uint32_t count, KtPlatformUserManager* users, const NetworkSession* session);
  // initialise's work on a pool, device and render services of the caller's (tests): the
  // fetcher made (12 without pool or room), slot 12 disabled, the system enabled.
  [[nodiscard]] KtErrorCode start(KtIAllocPool* allocator, KtGfx* device, KtRnServices* services);
  void stepFetcher();

  // A platform with pictures gives each slot the identity of its player before it is queued.
  void setSlotIdentity(uint32_t i, const KtPlatformIdentity& identity) {
    if (i < kSlotCount) m_slots[i].identity = identity;
  }
  const Slot& slot(uint32_t i) const { return m_slots[i]; }
  GamerPicFetcher* fetcher() const { return m_fetcher; }

private:
  bool counts(const Player& player, KtPlatformUserManager* users, const NetworkSession* session) const;
  void destroyFetcher();

  Slot m_slots[kSlotCount];
  alignas(GamerPicTexture) unsigned char m_textureStorage[kSlotCount][sizeof(GamerPicTexture)];
  GamerPicFetcher* m_fetcher = nullptr;
  KtIAllocPool* m_allocator = nullptr;
};
