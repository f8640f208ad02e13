// Menu pictures that are not in a UI package (portraits, kart and track pictures, perk icons),
// loaded on demand: a control asks by folder and file every frame it wants one and gets the
// texture once it is there. Requests not repeated die after 0.5 s, loaded pictures not asked
// for are released after 10 s, failed ones may be retried 10 s later; 64 slots in all.
#pragma once

#include "base/core/kt_error.h"
#include "base/jobs/kt_worker_job.h"
#include "gfx/kt_gfx_types.h"
#include "storage/manager/kt_file_request.h"

#include <atomic>
#include <cstdint>

class KtApplicationModule;
class KtGfx;
class KtGfxTexture2D;
class KtIAllocPool;
class KtStorageManager;
class KtWorkerSet;

class UiTextureLoader : public KtWorkerJob {
public:
  static constexpr int32_t kSlots = 64;
  static constexpr float kRequestLife = 0.5f;  // a request not repeated is forgotten after this
  static constexpr float kLoadedLife = 10.0f;  // a picture not asked for is released after this
  static constexpr float kRetryDelay = 10.0f;  // a failed picture answers nothing this long
  // A slot's state word is the hand-off between the requesting thread, the render side and the
  // worker: a request moves it only from free to requested, after filling the other fields.
  enum State : uint32_t { kFree, kRequested, kReading, kDecoding, kDecoded, kLoaded, kFailed, kToRelease, kReleasing };
  struct Slot {
    std::atomic<uint32_t> state{kFree};
    float idleTimer = 0.0f;
    uint32_t folderHash = 0;
    uint32_t fileHash = 0;
    char path[64] = {};
    KtGfxTexture2D* texture = nullptr;
    bool retry = false;  // a picture that failed before: its walk is logged with --log-frames only
  };

  // Null before the UI system made it and after it is destroyed.
  static UiTextureLoader* instance();
  UiTextureLoader();
  ~UiTextureLoader() override;
  UiTextureLoader(const UiTextureLoader&) = delete;
  UiTextureLoader& operator=(const UiTextureLoader&) = delete;

  // The pool "UI_TEXTURE" of "UPDATE", the storage, the graphics device and the worker set
  // "save" of the application; registers the frame callback and the lifecycle listener. 88 when
  // any of the four is missing (logged): the loader then answers nothing.
  [[nodiscard]] KtErrorCode initialise(KtIAllocPool* uiAllocator, KtApplicationModule* application);
  // The same services given directly (tests); without workers the decoding runs on the render
  // side.
  void initialiseWith(KtIAllocPool* pool, KtStorageManager* storage, KtGfx* device, KtWorkerSet* workers);
  // Waits for the worker, releases every texture and buffer and unregisters.
  void shutdown();

  // Texture once loaded, else null (the first call requests it). Asking keeps it alive. A
  // ".tga" in the name is read as ".vyr", the engine's texture files.
  const KtGfxTexture2D* getTexture(const char* folder, const char* file);
  // Whether the picture's last load failed (until its retry); asking requests nothing.
  bool hasFailed(const char* folder, const char* file);
  // Whether pictures can load at all (storage, a device and a pool; not with the null device).
  bool canLoad() const { return m_storage != nullptr && m_device != nullptr && m_pool != nullptr; }
  // Render side, once a frame: one load step, one release step, the idle timers.
  void onFrame(float dt);
  // Code 3 (background or terminate) releases every texture; the controls ask again later.
  void onLifecycleEvent(int32_t code);
  // The decoding step, on a worker of "save".
  void execute(KtWorkerThreadTask* worker) override;

  const Slot& getSlot(int32_t index) const { return m_slots[index]; }
  // The device pictures are made on; null until initialised.
  KtGfx* getDevice() const { return m_device; }
  // The name a request's file takes: ".tga" becomes ".vyr" and the name ends there.
  static void fileNameOf(const char* file, char (&out)[256]);

private:
  Slot* find(uint32_t folderHash, uint32_t fileHash);
  void request(uint32_t folderHash, uint32_t fileHash, const char* folder, const char* file);
  // Hands onFrame to the render module once it takes callbacks; until then requests wait.
  void registerFrame();
  void loadStep();
  void releaseStep();
  void tickTimers(float dt);
  void finishLoad(Slot& slot, uint32_t state);
  void freeBuffers();
  void destroyTexture(Slot& slot);
  void setState(Slot& slot, uint32_t state);

  KtIAllocPool* m_uiAllocator = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtStorageManager* m_storage = nullptr;
  KtGfx* m_device = nullptr;
  KtWorkerSet* m_workers = nullptr;
  KtStorageBuffer m_file;
  KtFileRequestRef m_read;
  KtGfxTexture2DDesc m_desc;
  KtGfxInitialData m_image;
  Slot m_slots[kSlots];
  // The last pictures that failed, folder hash above file hash: their retries log nothing new.
  static constexpr uint32_t kFailedKept = 8;
  std::atomic<uint64_t> m_failed[kFailedKept] = {};
  std::atomic<uint32_t> m_failedNext{0};
  Slot* m_current = nullptr;
  Slot* m_releasing = nullptr;
  bool m_frameRegistered = false;
  bool m_wantsFrames = false;  // set by initialise: tests that drive onFrame themselves leave it
  bool m_lifecycleRegistered = false;
};
