// Teleport exits and the links that find them: a gate that sells a teleport carries a link, the
// exit point elsewhere on the track carries an exit, and both name the same "linkId".
#pragma once

#include "kart/teleport_exit_finder.h"
#include "race/objects/gameplay_component_factory.h"
#include "race/objects/gameplay_lists.h"

#include <cstdint>

struct KtMatrix4;
class TeleportComponentManager;
class TeleportExitLink;

// "TeleExitControl": an exit point (its object's transform), listed with the manager.
class TeleportExitControl : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit TeleportExitControl(TeleportComponentManager* owner);
  // Leaves the exits list and every link that cached it.
  ~TeleportExitControl() override;
  // "WOPSUniqueId" and "linkId"; 87 when either is missing (or the id is -1).
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // The exit point and orientation; null without a world object.
  const KtMatrix4* getTransform() const;

  TeleportComponentManager* manager;
  GameplayLink<TeleportExitControl> exitsLink;
  char linkId[16] = {};
  uint32_t objectIndex = 0xFFFFu;
};

// "TeleExitLink": finds the exit of its "linkId" on first use and keeps it.
class TeleportExitLink : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit TeleportExitLink(TeleportComponentManager* owner);
  ~TeleportExitLink() override;
  // "linkId"; 87 when missing.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // The cached exit, else the newest exit of the same id (then cached); null when none yet.
  TeleportExitControl* getExit();

  TeleportComponentManager* manager;
  GameplayLink<TeleportExitLink> linksLink;
  char linkId[16] = {};
  TeleportExitControl* exit = nullptr;
};

class TeleportComponentManager : public TeleportExitFinder {
  KT_DECLARE_ROOT_TYPE()

public:
  TeleportComponentManager();
  ~TeleportComponentManager();
  static TeleportComponentManager* get();
  // The exit placed with that object index; null when none.
  TeleportExitControl* findExit(uint32_t objectIndex) const;
  // The found exit's transform, for the karts.
  const KtMatrix4* findExitTransform(uint32_t objectIndex) const override;

  KtIAllocPool* linkHeap = nullptr;
  KtIAllocPool* exitHeap = nullptr;
  GameplayRegistryList<TeleportExitControl, &TeleportExitControl::exitsLink> exits;
  // The links, so that a destroyed exit can be forgotten by those that cached it.
  GameplayRegistryList<TeleportExitLink, &TeleportExitLink::linksLink> links;
  GameplayComponentFactory<TeleportExitLink, TeleportComponentManager> linkFactory;
  GameplayComponentFactory<TeleportExitControl, TeleportComponentManager> exitFactory;
};
