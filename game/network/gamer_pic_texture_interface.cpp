// The gamer-picture slots, the fetch queue and the render-side textures.
#include "network/gamer_pic_texture_interface.h"

#include "framework/game_module.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "network/network_session.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_igfx_system.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "gfx/kt_gfx_types.h"
#include "online/kt_platform_user.h"
#include "online/kt_platform_user_manager.h"
#include "render/kt_renderer.h"
#include "render/kt_rn_command_queue.h"
#include "render/kt_rn_services.h"
#include "world/net/kt_net_modules.h"

#include <new>

// Moves the players' slots through their picture states and feeds the wanted ones to a fetcher
// that runs one fetch at a time. An update applies the slot rules first and steps the fetcher
// second, so a request listed in an update can become the current fetch within it. The fetcher
// sees the slots only as arrays that stepFetcher copies out and partly back. On the render side, a
// factory registered for this type makes the upload objects that turn picture commands into a
// device texture and sampler. Nothing is fetched until start has succeeded, and the factory lives
// and dies with the fetcher.
KT_DEFINE_TYPE(GamerPicTextureInterface, "GamerPicTextureInterface", &GameSubsystem::s_typeInfo);

GamerPicTexture::GamerPicTexture(KtRnCommandChannel* channel)
    : KtIRnInterface(channel, &GamerPicTextureInterface::s_typeInfo, nullptr, 0) {}

GamerPicTextureUpload::~GamerPicTextureUpload() {
  // Without a device upload never creates anything, so there is nothing to release.
  if (m_device == nullptr) return;
  if (m_texture != nullptr) (void)m_device->destroyTexture2D(m_texture);
  if (m_sampler != nullptr) (void)m_device->destroySamplerState(m_sampler);
}

void GamerPicTextureUpload::execute(const KtRnCommandHeader* header, const void* payload) {
  if (header == nullptr || payload == nullptr) return;
  // Both kinds carry a GamerPicPicture, which the cast below relies on, and both do the same work
  // because the texture is made anew either way.
  if (header->kind != GamerPicTexture::kUploadCreate && header->kind != GamerPicTexture::kUploadUpdate) return;
  upload(*static_cast<const GamerPicPicture*>(payload));
}

void GamerPicTextureUpload::upload(const GamerPicPicture& picture) {
  // An empty picture leaves the current texture in place and does not call done.
  if (m_device == nullptr || picture.rows == nullptr || picture.width == 0 || picture.height == 0) return;
  // this device layer shows no memory through a mapped texture: a new picture makes the texture anew
  if (m_texture != nullptr) (void)m_device->destroyTexture2D(m_texture);
  KtGfxTexture2DDesc desc;
  desc.width = picture.width;
  desc.height = picture.height;
  desc.levelCount = 1;
  desc.format = kGfxFormatBGRA8;
  KtGfxInitialData data;
  data.data = picture.rows;
  m_texture = m_device->createTexture2D(&desc, &data);
  // The sampler does not depend on the picture, so one serves all of them; if its creation failed,
  // the next picture tries again.
  if (m_sampler == nullptr) {
    KtGfxSamplerDesc sampler;
    sampler.addressU = sampler.addressV = sampler.addressW = kGfxAddressClamp;
    m_sampler = m_device->createSamplerState(&sampler);
  }
  if (m_texture == nullptr) KtLog::outputArgs("GAME", "GamerPics: the device refused a %ux%u picture\n", picture.width, picture.height);
  // Called after a refused texture as well, so the receiver must accept a null texture.
  if (!picture.done.isEmpty()) picture.done(m_texture, m_sampler);
}

GamerPicTextureUploadFactory::GamerPicTextureUploadFactory(KtIAllocPool* allocator, KtGfx* device)
    : m_allocator(allocator), m_device(device), m_live(allocator) {
  (void)m_live.setCapacity(0, KtVector<GamerPicTextureUpload*>::kUnbounded);  // no buffer yet: cannot fail
}

GamerPicTextureUploadFactory::~GamerPicTextureUploadFactory() {
  // Deleted directly and not through destroy, which would remove entries from the list while this
  // loop walks it.
  for (uint32_t i = 0; i < m_live.count(); ++i) ktPoolDelete(m_allocator, m_live[i]);
  m_live.clear();
}

KtRnRenderObject* GamerPicTextureUploadFactory::create(const void*) {
  GamerPicTextureUpload* upload = ktPoolNew<GamerPicTextureUpload>(m_allocator, m_device);
  // An upload that cannot be listed is given back at once: the list is what lets destroy and the
  // destructor find it later.
  if (upload != nullptr && m_live.append(upload) != 0) {
    ktPoolDelete(m_allocator, upload);
    upload = nullptr;
  }
  if (upload == nullptr) KtLog::outputArgs("GAME", "GamerPics: no room for a picture texture; its slot shows none\n");
  return upload;
}

void GamerPicTextureUploadFactory::destroy(KtRnRenderObject* object) {
  // Only an object found in the list is deleted. That makes the cast below valid and leaves a null
  // or unknown pointer alone.
  for (uint32_t i = 0; i < m_live.count(); ++i) {
    if (m_live[i] != object) continue;
    m_live.remove(i);
    ktPoolDelete(m_allocator, static_cast<GamerPicTextureUpload*>(object));
    return;
  }
}

GamerPicFetcher::GamerPicFetcher(KtIAllocPool* allocator, KtGfx* device, KtRnServices* services)
    : m_requests(allocator), m_current{KtPlatformIdentity(), 0}, m_factory(allocator, device), m_services(services) {
  (void)m_requests.setCapacity(0, KtVector<Request>::kUnbounded);  // no buffer yet: cannot fail
  // without the room the first request grows the list itself
  (void)m_requests.setCapacity(kInitialCapacity, KtVector<Request>::kUnbounded);
  // Without services the queue and the fetches still run; only the texture uploads are missing.
  if (m_services == nullptr) return;
  if (KtErrorCode code = m_services->registerFactory(&GamerPicTextureInterface::s_typeInfo, &m_factory)) {
    KtLog::outputArgs("GAME", "GamerPics: no texture factory (%s); pictures stay on the update side\n", KtError::name(code));
    // Cleared so that the destructor does not unregister a factory that was never registered.
    m_services = nullptr;
  }
}

GamerPicFetcher::~GamerPicFetcher() {
  // Has to happen here in the body: m_factory is destroyed right after it, together with the
  // uploads it still holds.
  if (m_services != nullptr) m_services->unregisterFactory(&m_factory);
}

KtErrorCode GamerPicFetcher::queue(const KtPlatformIdentity& identity, uint32_t slot) {
  if (m_hasCurrent && m_current.identity.isEqual(identity)) return 0;
  for (uint32_t i = 0; i < m_requests.count(); ++i)
    if (m_requests[i].identity.isEqual(identity)) return 0;
  return m_requests.append(Request{identity, slot});
}

void GamerPicFetcher::cancel(const KtPlatformIdentity& identity) {
  if (!m_hasCurrent) {
    // Walks backwards so that removing an entry cannot make the loop skip one.
    for (uint32_t i = m_requests.count(); i-- > 0;)
      if (m_requests[i].identity.isEqual(identity)) m_requests.remove(i);
    return;
  }
  // the running fetch ends at its next finish
  if (m_current.identity.isEqual(identity)) m_task.cancelled = true;
}

void GamerPicFetcher::finish(uint32_t result, uint32_t* states, const uint32_t* playerIndices, uint32_t slotCount) {
  const uint32_t slot = m_task.slot;
  // A cancel wins over the result: the slot returns to idle, where the slot rules can pick it up
  // again. A slot number outside the arrays changes no state.
  if (slot < slotCount) states[slot] = m_task.cancelled ? kGamerPicIdle : result == 0 ? kGamerPicFetched : kGamerPicFailed;
  if (!m_task.done.isEmpty()) m_task.done(result, slot < slotCount ? playerIndices[slot] : 0);
  // From here queue accepts the same identity again and step may start another request.
  m_hasCurrent = false;
  m_current = Request{KtPlatformIdentity(), 0};
  m_task.active = false;
  m_task.cancelled = false;
  m_task.stage = GamerPicFetchTask::kIdle;
}

// Ends a fetch whose picture has arrived, then starts the request at the head of the list. Both
// can happen in one call, because finish clears active before the second test.
void GamerPicFetcher::step(uint32_t* states, const uint32_t* playerIndices, uint32_t slotCount) {
  if (m_task.active && m_task.stage == GamerPicFetchTask::kPictureAvailable && m_task.picture.rows != nullptr)
    finish(0, states, playerIndices, slotCount);
  if (m_task.active || m_requests.count() == 0) return;
  // Copied before the removal below takes the entry out of the list.
  m_current = m_requests[0];
  m_hasCurrent = true;
  m_requests.remove(0);
  m_task.active = true;
  m_task.cancelled = false;
  m_task.target = m_current.identity;
  m_task.slot = m_current.slot;
  // Drops the previous picture's rows pointer, which would otherwise still satisfy the finish test
  // above.
  m_task.picture = GamerPicPicture();
  m_task.stage = GamerPicFetchTask::kStarted;
}

GamerPicTextureInterface::GamerPicTextureInterface(KtRnCommandChannel* channel) {
  // The textures live in the object's own aligned storage and take nothing from a pool, so the
  // destructor has to call their destructors by hand.
  for (uint32_t i = 0; i < kSlotCount; ++i) m_slots[i].texture = new (m_textureStorage[i]) GamerPicTexture(channel);
}

GamerPicTextureInterface::~GamerPicTextureInterface() {
  destroyFetcher();
  for (Slot& slot : m_slots) slot.texture->~GamerPicTexture();  // posts each release
}

GameSubsystem* GamerPicTextureInterface::make(KtIAllocPool* heap) {
  return ktPoolNew<GamerPicTextureInterface>(heap, KtRenderer::commandChannel());
}

KtErrorCode GamerPicTextureInterface::start(KtIAllocPool* allocator, KtGfx* device, KtRnServices* services) {
  // A repeated start replaces the old fetcher. It must go before m_allocator changes, since it has
  // to return to the pool it came from.
  destroyFetcher();
  KT_FAIL_IF(allocator == nullptr, KtErr::kNoMemory, "GamerPics: no pool VYR_NETWORK in APPLICATION");
  m_fetcher = ktPoolNew<GamerPicFetcher>(allocator, allocator, device, services);
  KT_FAIL_IF(m_fetcher == nullptr, KtErr::kNoMemory, "GamerPics: no room for the picture fetcher");
  m_allocator = allocator;
  m_slots[kSlotCount - 1].state = kGamerPicDisabled;  // only slots 0-11 serve players
  enabled = 1;
  return 0;
}

void GamerPicTextureInterface::destroyFetcher() {
  if (m_fetcher != nullptr) ktPoolDelete(m_allocator, m_fetcher);
  // Makes a second call harmless: both shutdown and the destructor come through here.
  m_fetcher = nullptr;
}

KtErrorCode GamerPicTextureInterface::initialise() {
  // Each lookup passes a null on to the next. A missing pool is refused by start, while a missing
  // device only means that upload creates nothing.
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("APPLICATION", "VYR_NETWORK") : nullptr;
  KtGfx* device = application != nullptr && application->getGfxDevice() != nullptr ? application->getGfxDevice()->getPlatformDevice() : nullptr;
  return start(pool, device, KtRenderer::currentServices());
}

KtErrorCode GamerPicTextureInterface::update(float) {
  if (PlayersSystem* players = PlayersSystem::get()) {
    Player* list[PlayersSystem::kMaxPlayers];
    uint32_t count = 0;
    // Null players are left out, so the list stays dense and never grows past its array.
    for (uint32_t n = 0; n < players->getPlayerCount() && count < PlayersSystem::kMaxPlayers; ++n)
      if (Player* player = players->getPlayer(n)) list[count++] = player;
    // Without a presence module no local player counts, while network players are still checked
    // against the session. Without a players system the slots keep their states and only the queue
    // steps.
    KtPresenceModule* presence = owner != nullptr ? owner->getKtPresenceModule() : nullptr;
    applySlotRules(list, count, presence != nullptr ? presence->getUserManager() : nullptr, NetworkSession::get());
  }
  stepFetcher();
  return 0;
}

KtErrorCode GamerPicTextureInterface::shutdown() {
  destroyFetcher();
  return 0;
}

bool GamerPicTextureInterface::counts(const Player& player, KtPlatformUserManager* users, const NetworkSession* session) const {
  // Once the peer is no longer listed the rules skip this player, and its slot stays in the state
  // it had.
  if (player.remote != 0) return session != nullptr && session->findPeerById(player.networkId) != nullptr;
  KtPlatformUser* user = users != nullptr && player.userIndex >= 0 ? users->getUser(player.userIndex) : nullptr;
  if (user == nullptr) return false;
  // read as a platform with pictures would, but kept nowhere: nothing assigns a slot's identity
  KtPlatformIdentity identity;
  user->getIdentity(identity);
  return true;
}

void GamerPicTextureInterface::applySlotRules(Player* const* players, uint32_t count, KtPlatformUserManager* users,
                                              const NetworkSession* session) {
  for (uint32_t i = 0; i < count; ++i) {
    const Player* player = players[i];
    if (player == nullptr || player->allIndex >= kSlotCount || !counts(*player, users, session)) continue;
    Slot& slot = m_slots[player->allIndex];
    // A slot takes one step per call. An idle slot of player 3 becomes wanted with playerIndex 3
    // in the first update, and its request is listed in the second if its identity holds no ready
    // picture.
    if (slot.state == kGamerPicIdle) {
      slot.state = kGamerPicWanted;
      slot.playerIndex = player->allIndex;
    } else if (slot.identity.isPictureReady()) {
      if (m_fetcher != nullptr) m_fetcher->cancel(slot.identity);
      slot.state = kGamerPicIdle;
    } else if (slot.state == kGamerPicWanted && m_fetcher != nullptr) {
      // a request that cannot be listed leaves the slot wanted: the next update asks again
      if (m_fetcher->queue(slot.identity, player->allIndex) == 0) slot.state = kGamerPicQueued;
    }
  }
}

void GamerPicTextureInterface::stepFetcher() {
  if (m_fetcher == nullptr) return;
  uint32_t states[kSlotCount], indices[kSlotCount];
  // The fetcher works on plain arrays and knows nothing of Slot. Only the states are copied back,
  // as step cannot change the indices.
  for (uint32_t i = 0; i < kSlotCount; ++i) states[i] = m_slots[i].state, indices[i] = m_slots[i].playerIndex;
  m_fetcher->step(states, indices, kSlotCount);
  for (uint32_t i = 0; i < kSlotCount; ++i) m_slots[i].state = states[i];
}
