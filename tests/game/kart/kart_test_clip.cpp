// The clip slab's animation in the karts' fixture.
#include "kart_test_clip.h"

#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_memory_system.h"
#include "camera_audio/world_animation/animation_mover_component.h"
#include "logic/animation/kt_anim_assets.h"
#include "world/kt_game_object_instances.h"

namespace {
constexpr uint64_t kSlideKeysId = 0x4B5491, kSlideClipId = 0x4B5492;  // the track writer's
// The registry, the module and both assets use this one heap, so destroy gives each asset back to
// the heap that load took it from.
KtIAllocPool* clipHeap() { return &KtMemorySystem::getDefault(); }
} // namespace

KartTestClipSlab::KartTestClipSlab() : m_registry(clipHeap()) {}

// On false, what was already set up stays recorded, so unload still has to be called and undoes
// just that part.
bool KartTestClipSlab::load(KtDSTAssetManager& assets, KtGameObjectDefinitions& defs, const std::string& keys,
                            const std::string& keysPackage, const std::string& clipPackage) {
  KtAnimModule::Setup setup;
  setup.pool = clipHeap();
  setup.registry = &m_registry;
  setup.assets = &assets;
  setup.definitions = &defs;
  if (module.initialiseWith(setup) != 0) return false;
  // Set before the assets are read, so that unload shuts the module down even when an asset is
  // refused below.
  m_loaded = true;
  // The table below points at these elements and the assets go on reading their bytes, so the
  // vector must not change until unload has destroyed the assets.
  m_images = {keysPackage, keys, clipPackage};
  const struct {
    KtAnimAssets::Kind kind;
    uint64_t guid;
    std::string* package;
    std::string* data;
  } parts[] = {{KtAnimAssets::kPacket, kSlideKeysId, &m_images[0], &m_images[1]},
               {KtAnimAssets::kClip, kSlideClipId, &m_images[2], nullptr}};
  for (const auto& p : parts) {
    KtErrorCode code = 0;
    const KtDSTDataBuffer data = p.data != nullptr ? KtDSTDataBuffer{p.data->data(), uint32_t(p.data->size())} : KtDSTDataBuffer{};
    KtDSTAsset* asset = KtAnimAssets::load(p.kind, clipHeap(), &assets, KtDSTDataBuffer{p.package->data(), uint32_t(p.package->size())},
                                           data, code);
    if (asset == nullptr) return false;
    const KtAssetGuid id = KtAssetGuid::fromU64(p.guid);
    // An asset the manager refuses never reaches m_made, so it has to be destroyed here or unload
    // would miss it.
    if (assets.addAsset(&id, KtAnimAssets::typeCode(p.kind), asset, nullptr) != 0) {
      KtAnimAssets::destroy(asset, clipHeap());
      return false;
    }
    m_made.emplace_back(id, asset);
  }
  return true;
}

int KartTestClipSlab::bind(const std::vector<KtGameComponentHierarchy*>& roots) {
  int bound = 0;
  for (KtGameComponentHierarchy* root : roots) {
    auto* mover = static_cast<AnimationMoverComponent*>(KtGameObjectInstance::findComponent(root, &AnimationMoverComponent::s_typeInfo));
    if (mover == nullptr) continue;
    mover->poseSource = &pose;
    // The players keep a pointer to the member pose, so this object has to outlive the movers
    // bound to it.
    mover->player.attach(&pose, false, nullptr, mover->getName());
    ++bound;
  }
  return bound;
}

void KartTestClipSlab::animate(float dt) {
  if (!m_loaded) return;
  KtFrameTime time;
  time.realDelta = dt;
  (void)module.update(time);
  // Waits for the update's jobs, so a test can read the pose as soon as animate returns.
  module.getPlayerList().waitForJobs();
}

void KartTestClipSlab::unload(KtDSTAssetManager& assets) {
  if (m_loaded) (void)module.shutdown();
  m_loaded = false;
  // Withdrawn in reverse, the clip before its packet. Clearing the list afterwards lets unload be
  // called again without effect.
  for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) {
    KtDSTAssetManager::Entry entry;
    (void)assets.removeAsset(&it->first, entry);
    KtAnimAssets::destroy(it->second, clipHeap());
  }
  m_made.clear();
}

std::string kartTestWithoutSlabModel(std::string text) {
  for (const std::string& part :
       {std::string("<component name=\"model\" type=\"Model\"/>"), std::string("      <values name=\"model\">\n")}) {
    const size_t at = text.find(part);
    if (at == std::string::npos) continue;
    // The component element is cut by its own length; the values block starts with spaces, not
    // '<', and is cut through its closing tag.
    const size_t end = part[0] == '<' ? at + part.size() : text.find("</values>\n", at) + std::string("</values>\n").size();
    text.erase(at, end - at);
  }
  const size_t clip = text.find("<template name=\"MoverClip\">");
  // The search starts at the MoverClip template, so another template's count of 5 before it is
  // left alone.
  const size_t size = clip == std::string::npos ? clip : text.find("<components size=\"5\">", clip);
  if (size != std::string::npos) text.replace(size, std::string("<components size=\"5\">").size(), "<components size=\"4\">");
  return text;
}
