// Teleport exits and links.
#include "race/objects/teleport_exits.h"

#include "base/core/kt_error.h"
#include "world/kt_component_init_context.h"
#include "world/kt_world_object_component.h"
#include "world/render/kt_render_property_reader.h"

#include <cstring>

// Pairs teleport links with their exits and gives karts an exit's transform. Exits and links join
// the manager's lists when constructed and leave them when destroyed. There are two ways to an
// exit: a link compares its linkId with each exit's and caches the match, while findExit goes by
// object index.
KT_DEFINE_TYPE(TeleportExitControl, "TeleExitControl", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(TeleportExitLink, "TeleExitLink", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(TeleportComponentManager, "TeleportComponentManager", nullptr);

namespace {
TeleportComponentManager* g_teleportManager = nullptr;

// The 16 bytes of "linkId" (text, zero-padded); false when absent.
bool readLinkId(const KtComponentInitContext& ctx, char (&out)[16]) {
  // One byte more than an id can hold, so a text of 16 characters still ends in a zero for strlen.
  char text[17] = {};
  if (!KtRenderPropertyReader::readText(ctx.sources, "linkId", text, sizeof(text))) return false;
  // Ids are compared over all 16 bytes, so the tail must be zero: a text of 5 characters is
  // followed by 11 zeros. An id of the full 16 has no terminator and must not be used as a C
  // string.
  std::memset(out, 0, sizeof(out));
  std::memcpy(out, text, std::strlen(text) < sizeof(out) ? std::strlen(text) : sizeof(out));
  return true;
}
} // namespace

TeleportExitControl::TeleportExitControl(TeleportComponentManager* owner) : manager(owner) {
  if (manager != nullptr) manager->exits.add(this);
}

TeleportExitControl::~TeleportExitControl() {
  if (manager == nullptr) return;
  // Leaves the list before the links are cleared, so a later getExit cannot find this exit again.
  manager->exits.remove(this);
  // a link must not keep an exit that is gone
  manager->links.forEach([this](TeleportExitLink* link) {
    if (link->exit == this) link->exit = nullptr;
  });
}

KtErrorCode TeleportExitControl::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  int32_t id = -1;
  KT_FAIL_IF(!KtRenderPropertyReader::readInt(ctx.sources, "WOPSUniqueId", id) || id == -1, KtErr::kBadNumber,
             "TeleExitControl: no WOPSUniqueId");
  KT_FAIL_IF(!readLinkId(ctx, linkId), KtErr::kBadNumber, "TeleExitControl: no linkId");
  // Set last, so an exit that fails to initialise keeps 0xFFFF and not a half-valid index.
  objectIndex = static_cast<uint32_t>(id);
  return 0;
}

const KtMatrix4* TeleportExitControl::getTransform() const { return gameplayObjectTransform(*this); }

TeleportExitLink::TeleportExitLink(TeleportComponentManager* owner) : manager(owner) {
  if (manager != nullptr) manager->links.add(this);
}

TeleportExitLink::~TeleportExitLink() {
  if (manager != nullptr) manager->links.remove(this);
}

KtErrorCode TeleportExitLink::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  KT_FAIL_IF(!readLinkId(ctx, linkId), KtErr::kBadNumber, "TeleExitLink: no linkId");
  return 0;
}

// Searches on demand because an exit may be created after its link. A miss is not cached, so the
// next call searches again; a hit stays until that exit is destroyed, even if another with the
// same id appears.
TeleportExitControl* TeleportExitLink::getExit() {
  if (exit != nullptr || manager == nullptr) return exit;
  for (TeleportExitControl* at = manager->exits.head(); at != nullptr; at = manager->exits.next(at))
    if (std::memcmp(at->linkId, linkId, sizeof(linkId)) == 0) return exit = at;
  return nullptr;
}

TeleportComponentManager::TeleportComponentManager() {
  linkFactory.manager = exitFactory.manager = this;
  g_teleportManager = this;
}

TeleportComponentManager::~TeleportComponentManager() {
  if (g_teleportManager == this) g_teleportManager = nullptr;
}

TeleportComponentManager* TeleportComponentManager::get() { return g_teleportManager; }

// Null means either that no exit has this index or that the exit has no world object.
const KtMatrix4* TeleportComponentManager::findExitTransform(uint32_t objectIndex) const {
  const TeleportExitControl* exit = findExit(objectIndex);
  return exit != nullptr ? exit->getTransform() : nullptr;
}

TeleportExitControl* TeleportComponentManager::findExit(uint32_t objectIndex) const {
  for (TeleportExitControl* at = exits.head(); at != nullptr; at = exits.next(at))
    if (at->objectIndex == objectIndex) return at;
  return nullptr;
}
