// The UI texture loader: requests on the UI thread, reading and texture creation in a frame
// callback of the game render module, decoding as a job on the worker set "save".
#include "ui/controls/ui_texture_loader.h"

#include "base/app/kt_application.h"
#include "base/app/kt_application_module.h"
#include "base/app/kt_igfx_system.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/jobs/kt_worker_map.h"
#include "base/jobs/kt_worker_set.h"
#include "base/text/kt_hash.h"
#include "framework/game_render_module.h"
#include "gfx/image/kt_texture_container.h"
#include "gfx/kt_gfx.h"
#include "storage/manager/kt_storage_manager.h"
#include "storage/manager/kt_storage_system.h"

#include <cstdio>
#include <cstring>

namespace {
// Loads pictures one at a time through a table of slots whose atomic state says which step comes
// next. getTexture fills a free slot; onFrame then starts its read, hands the bytes to execute for
// decoding, and makes the texture from the decoded image. The file buffer, image, description and
// read request exist once and belong to the slot in m_current, so the next request waits until
// finishLoad clears them. Idle timers free stale requests and failures and send unused textures
// through a release in two steps. initialise must succeed before the render module drives any of
// this, and shutdown undoes it.
UiTextureLoader* g_loader = nullptr;

// Indexed by the State value, so the order must match that enum.
const char* const kStateNames[] = {"free", "requested", "reading", "decoding", "decoded",
                                   "loaded", "failed", "to release", "releasing"};
} // namespace

UiTextureLoader* UiTextureLoader::instance() { return g_loader; }

UiTextureLoader::UiTextureLoader() { g_loader = this; }

UiTextureLoader::~UiTextureLoader() {
  shutdown();
  // A later loader may have taken the global over; only the loader it still names clears it.
  if (g_loader == this) g_loader = nullptr;
}

KtErrorCode UiTextureLoader::initialise(KtIAllocPool* uiAllocator, KtApplicationModule* module) {
  m_uiAllocator = uiAllocator;
  KtMemoryMapManager* maps = module != nullptr ? module->getMemoryMapManager() : nullptr;
  auto* storage = module != nullptr ? static_cast<KtStorageSystem*>(module->getStorageSystem()) : nullptr;
  KtIGfxSystem* gfx = module != nullptr ? module->getGfxDevice() : nullptr;
  KtWorkerMap* workers = module != nullptr ? module->getWorkerMap() : nullptr;
  // Each lookup passes null along, so the single check below covers a missing module as well as a
  // missing service.
  initialiseWith(maps != nullptr ? maps->findPool("UPDATE", "UI_TEXTURE") : nullptr,
                 storage != nullptr ? storage->getStorageManager() : nullptr,
                 gfx != nullptr ? gfx->getPlatformDevice() : nullptr,
                 workers != nullptr ? workers->findWorkerSet("save") : nullptr);
  KT_FAIL_IF(m_pool == nullptr || m_storage == nullptr || m_device == nullptr || m_workers == nullptr, KtErr::kFailed,
             "UiTextureLoader: no pool UI_TEXTURE, storage, graphics device or worker set save; no pictures");
  // Must be set before registerFrame, which does nothing without it. A failed initialise returns
  // above, so later requests do not register the callback either.
  m_wantsFrames = true;
  registerFrame();
  // Success is 0 here, while addFrameCallback reports it with 1.
  m_lifecycleRegistered = KtApplication::registerLifecycleListener(
                              KtApplication::LifecycleListener::fromMember(this, &UiTextureLoader::onLifecycleEvent)) == 0;
  return 0;
}

// May be called any number of times: it registers once and, if the render module is absent or
// refuses, tries again at the next request.
void UiTextureLoader::registerFrame() {
  if (m_frameRegistered || !m_wantsFrames) return;
  if (GameRenderModule* render = GameRenderModule::getInstance())
    m_frameRegistered = render->addFrameCallback(GameRenderModule::FrameCallback::fromMember(this, &UiTextureLoader::onFrame)) == 1;
}

void UiTextureLoader::initialiseWith(KtIAllocPool* pool, KtStorageManager* storage, KtGfx* device, KtWorkerSet* workers) {
  m_pool = pool, m_storage = storage, m_device = device, m_workers = workers;
}

// The order matters: the frame callback goes first so that it starts no new work, then the job and
// the read are waited for, then their buffers are freed, and textures are destroyed while m_device
// is still set. A second call, as from the destructor, finds the flags and pointers cleared.
void UiTextureLoader::shutdown() {
  m_wantsFrames = false;
  if (m_frameRegistered) {
    if (GameRenderModule* render = GameRenderModule::getInstance())
      (void)render->removeFrameCallback(GameRenderModule::FrameCallback::fromMember(this, &UiTextureLoader::onFrame));
    m_frameRegistered = false;
  }
  if (m_lifecycleRegistered) {
    (void)KtApplication::unregisterLifecycleListener(
        KtApplication::LifecycleListener::fromMember(this, &UiTextureLoader::onLifecycleEvent));
    m_lifecycleRegistered = false;
  }
  // the worker may still hold the current slot; nothing is freed under it
  awaitIdle();
  // The read fills m_file from the pool, so it has to end before freeBuffers gives that memory
  // back.
  if (m_read) (void)m_read->wait(KtWaitable::kForever);
  m_read = KtFileRequestRef();
  freeBuffers();
  m_current = m_releasing = nullptr;
  // a shut-down loader holds no textures: the device may go first
  for (Slot& slot : m_slots) {
    destroyTexture(slot);
    slot.state.store(kFree, std::memory_order_release);
  }
  m_uiAllocator = m_pool = nullptr;
  m_storage = nullptr, m_device = nullptr, m_workers = nullptr;
}

void UiTextureLoader::fileNameOf(const char* file, char (&out)[256]) {
  std::snprintf(out, sizeof(out), "%s", file != nullptr ? file : "");
  // Five bytes are the four characters and the terminator; they always fit, since the match has at
  // least that many left.
  if (char* tga = std::strstr(out, ".tga")) std::memcpy(tga, ".vyr", 5);
}

void UiTextureLoader::setState(Slot& slot, uint32_t state) {
  // The exchange publishes the slot's other fields to a thread that loads the state with acquire,
  // and yields the old state for the log line.
  const uint32_t was = slot.state.exchange(state, std::memory_order_acq_rel);
  if (was != state && (!slot.retry || KtLog::frameTraces()))
    KtLog::outputArgs("GAME", "UiTextureLoader: slot %d %s -> %s (%s)\n", int(&slot - m_slots), kStateNames[was],
                      kStateNames[state], slot.path);
}

// Pictures are told apart by their two hashes alone. Free slots are skipped because their hashes
// are left over from earlier use; any other state matches, so a picture that is failed or being
// released is not requested a second time.
UiTextureLoader::Slot* UiTextureLoader::find(uint32_t folderHash, uint32_t fileHash) {
  for (Slot& slot : m_slots)
    if (slot.state.load(std::memory_order_acquire) != kFree && slot.folderHash == folderHash && slot.fileHash == fileHash)
      return &slot;
  return nullptr;
}

const KtGfxTexture2D* UiTextureLoader::getTexture(const char* folder, const char* file) {
  if (folder == nullptr || file == nullptr) return nullptr;
  char name[256];
  fileNameOf(file, name);
  const uint32_t folderHash = KtHash::djb2(folder);
  const uint32_t fileHash = KtHash::djb2(name);
  Slot* slot = find(folderHash, fileHash);
  if (slot == nullptr) {
    request(folderHash, fileHash, folder, name);
    return nullptr;
  }
  const uint32_t state = slot->state.load(std::memory_order_acquire);
  // A failed slot's timer is not reset here, so its retry delay runs out even when a control asks
  // every frame. A slot marked for release gives null, so its texture is not handed out again
  // before it is destroyed.
  if (state != kRequested && state != kReading && state != kLoaded) return nullptr;
  slot->idleTimer = 0.0f;
  return state == kLoaded ? slot->texture : nullptr;
}

bool UiTextureLoader::hasFailed(const char* folder, const char* file) {
  if (folder == nullptr || file == nullptr) return false;
  char name[256];
  fileNameOf(file, name);
  const Slot* slot = find(KtHash::djb2(folder), KtHash::djb2(name));
  return slot != nullptr && slot->state.load(std::memory_order_acquire) == kFailed;
}

void UiTextureLoader::request(uint32_t folderHash, uint32_t fileHash, const char* folder, const char* file) {
  // the render module takes callbacks only once it is initialised, which may come after the UI's
  registerFrame();
  for (Slot& slot : m_slots) {
    if (slot.state.load(std::memory_order_acquire) != kFree) continue;
    slot.idleTimer = 0.0f;
    slot.folderHash = folderHash, slot.fileHash = fileHash;
    // No separator is added, so the folder must bring its own: "ui/" and "a.vyr" give "ui/a.vyr".
    std::snprintf(slot.path, sizeof(slot.path), "%s%s", folder, file);
    slot.texture = nullptr;
    // The cast comes before the shift, which would not fit in 32 bits. Folder hash 1 and file hash
    // 2 give 0x0000000100000002, the same form finishLoad stores.
    const uint64_t key = uint64_t{folderHash} << 32 | fileHash;
    slot.retry = false;
    for (const std::atomic<uint64_t>& failed : m_failed) slot.retry = slot.retry || failed.load(std::memory_order_acquire) == key;
    // Has to come last: once the state reads requested, the render side may use every field filled
    // above.
    setState(slot, kRequested);
    return;
  }
  // all taken: the loaded picture idle longest makes room, and the caller asks again
  Slot* oldest = nullptr;
  for (Slot& slot : m_slots)
    if (slot.state.load(std::memory_order_acquire) == kLoaded && (oldest == nullptr || slot.idleTimer > oldest->idleTimer))
      oldest = &slot;
  // The new picture is not queued. The slot becomes free only after releaseStep has marked and
  // then destroyed the old texture, so the caller's repeated asking is what gets it loaded.
  if (oldest != nullptr) setState(*oldest, kToRelease);
}

// Both records are reset after the free, so a repeated call frees nothing twice.
void UiTextureLoader::freeBuffers() {
  if (m_pool != nullptr && m_image.data != nullptr) (void)m_pool->deallocate(const_cast<void*>(m_image.data));
  if (m_pool != nullptr && m_file.data != nullptr) (void)m_pool->deallocate(m_file.data);
  m_image = KtGfxInitialData();
  m_file = KtStorageBuffer();
}

void UiTextureLoader::finishLoad(Slot& slot, uint32_t state) {
  freeBuffers();
  m_read = KtFileRequestRef();
  m_current = nullptr;
  // Only a first failure is noted, in a ring of eight: the ninth has 8 % 8 = 0 and replaces the
  // oldest. Entries are not removed on success, so a noted picture stays quiet in the log until it
  // is overwritten.
  if (state == kFailed && !slot.retry)
    m_failed[m_failedNext.fetch_add(1, std::memory_order_relaxed) % kFailedKept].store(
        uint64_t{slot.folderHash} << 32 | slot.fileHash, std::memory_order_release);
  setState(slot, state);
}

// Does at most one thing per frame: start a read, poll it, or create a texture. A picture
// therefore needs at least three frames: read started, decoding begun, texture made.
void UiTextureLoader::loadStep() {
  if (m_current == nullptr) {
    // Requests are served in slot order, not in the order they were made.
    for (Slot& slot : m_slots) {
      if (slot.state.load(std::memory_order_acquire) != kRequested) continue;
      m_current = &slot;
      m_file = KtStorageBuffer();
      m_storage->readFile(m_read, slot.path, m_pool, &m_file, 0, 0, 2, 0, 16);
      if (!m_read) {
        slot.idleTimer = 0.0f;
        finishLoad(slot, kFailed);
        return;
      }
      setState(slot, kReading);
      return;
    }
    return;
  }
  Slot& slot = *m_current;
  const uint32_t state = slot.state.load(std::memory_order_acquire);
  // While decoding, the file buffer, image and description belong to the worker.
  if (state == kDecoding) return;
  if (state == kDecoded) {
    // finishLoad frees the image straight after, so the device must be done with that memory when
    // this call returns.
    slot.texture = m_device->createTexture2D(&m_desc, &m_image);
    if (slot.texture == nullptr) KtLog::outputArgs("GAME", "UiTextureLoader: no texture for %s\n", slot.path);
    slot.idleTimer = 0.0f;
    finishLoad(slot, slot.texture != nullptr ? kLoaded : kFailed);
    return;
  }
  if (!m_read->isDone()) return;
  if (m_read->getStatus() != 0 || m_file.data == nullptr) {
    if (!slot.retry || KtLog::frameTraces())
      KtLog::outputArgs("GAME", "UiTextureLoader: %s could not be read (%d)\n", slot.path, m_read->getStatus());
    // Restarted so that the retry delay counts from the failure, not from the last time the
    // picture was asked for.
    slot.idleTimer = 0.0f;
    finishLoad(slot, kFailed);
    return;
  }
  m_file.size = m_read->getBytes();
  // Set before the job is submitted: the worker may finish first, and setting it afterwards would
  // overwrite decoded and leave the slot stuck.
  setState(slot, kDecoding);
  if (m_workers == nullptr || m_workers->submitJob(this) != 0) execute(nullptr);  // no worker: decode here
}

void UiTextureLoader::execute(KtWorkerThreadTask*) {
  Slot* slot = m_current;
  if (slot == nullptr) return;
  m_desc = KtGfxTexture2DDesc();
  m_image = KtGfxInitialData();
  KtMemoryBlock block;
  block.data = m_file.data;
  block.size = static_cast<uint32_t>(m_file.size);
  // The block's size has 32 bits. A file of 0x100000001 bytes would be passed as 1 byte, so larger
  // files are refused before the decoder sees them.
  if (m_file.size <= 0xFFFFFFFFu && KtTextureContainer::load(*m_device, block, *m_pool, m_image, m_desc) == 1) {
    // The buffers stay allocated here, as loadStep still needs the image; it frees them once the
    // texture is made.
    setState(*slot, kDecoded);
    return;
  }
  if (!slot->retry || KtLog::frameTraces()) KtLog::outputArgs("GAME", "UiTextureLoader: %s is not a texture\n", slot->path);
  slot->texture = nullptr;
  slot->idleTimer = 0.0f;
  finishLoad(*slot, kFailed);
}

void UiTextureLoader::destroyTexture(Slot& slot) {
  if (slot.texture != nullptr && m_device != nullptr) (void)m_device->destroyTexture2D(slot.texture);
  slot.texture = nullptr;
}

// Each picture takes two calls, one to mark it and one to destroy it, so three waiting pictures
// take six frames. A texture pointer handed out earlier thus outlives the frame in which its slot
// is marked.
void UiTextureLoader::releaseStep() {
  if (m_releasing != nullptr) {
    destroyTexture(*m_releasing);
    setState(*m_releasing, kFree);
    m_releasing = nullptr;
    return;
  }
  for (Slot& slot : m_slots) {
    if (slot.state.load(std::memory_order_acquire) != kToRelease) continue;
    m_releasing = &slot;
    setState(slot, kReleasing);  // destroyed on the next frame
    return;
  }
}

// Reading and decoding slots are not timed, so a load once started runs to its end even if nobody
// asks any more. The comparisons use the state read at the top, so a slot changes at most once per
// call.
void UiTextureLoader::tickTimers(float dt) {
  for (Slot& slot : m_slots) {
    const uint32_t state = slot.state.load(std::memory_order_acquire);
    if (state != kRequested && state != kFailed && state != kLoaded) continue;
    slot.idleTimer += dt;
    if (state == kRequested && slot.idleTimer > kRequestLife) setState(slot, kFree);
    if (state == kFailed && slot.idleTimer > kRetryDelay) setState(slot, kFree);
    if (state == kLoaded && slot.idleTimer > kLoadedLife) setState(slot, kToRelease);
  }
}

void UiTextureLoader::onFrame(float dt) {
  if (m_storage == nullptr || m_device == nullptr || m_pool == nullptr) return;
  loadStep();
  releaseStep();
  // Runs after releaseStep, so a picture that expires in frame N is marked as releasing in N + 1
  // and destroyed in N + 2 at the earliest.
  tickTimers(dt);
}

void UiTextureLoader::onLifecycleEvent(int32_t code) {
  if (code != 3) return;
  // Slots that are reading, decoding, decoded or releasing are passed over, because m_current or
  // m_releasing still points at them; the following frame steps carry them on.
  for (Slot& slot : m_slots) {
    const uint32_t state = slot.state.load(std::memory_order_acquire);
    if (state == kRequested || state == kFailed) setState(slot, kFree);
    if (state == kLoaded || state == kToRelease) {
      destroyTexture(slot);
      setState(slot, kFree);
    }
  }
}
