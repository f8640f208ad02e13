// The test track's clip slab in the karts' fixture: the slab's keys and clip (slide_keys,
// slide_clip) published in the movers' asset manager, played by an animation module of the
// fixture's own, and a one-bone pose ("slab") standing in for the model the fixture does not draw.
#pragma once

#include "logic/animation/anim_fixture.h"
#include "logic/animation/kt_anim_module.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "storage/asset/kt_dst_asset_type_registry.h"

#include <string>
#include <utility>
#include <vector>

class KtGameComponentHierarchy;
class KtGameObjectDefinitions;

class KartTestClipSlab {
public:
  KartTestClipSlab();
  // The module and the clip's assets (read from the track's files); false when one is refused.
  bool load(KtDSTAssetManager& assets, KtGameObjectDefinitions& defs, const std::string& keys, const std::string& keysPackage,
            const std::string& clipPackage);
  // The clip movers among roots play on the stand-in pose; how many.
  int bind(const std::vector<KtGameComponentHierarchy*>& roots);
  // The animation module's frame: the clips advance by dt.
  void animate(float dt);
  // The module shut down and the assets withdrawn (after the movers were destroyed).
  void unload(KtDSTAssetManager& assets);

  KtAnimModule module;
  KtTestPose pose{{"slab"}};

private:
  KtDSTAssetTypeRegistry m_registry;
  std::vector<std::string> m_images;  // the assets read them in place
  std::vector<std::pair<KtAssetGuid, KtDSTAsset*>> m_made;
  bool m_loaded = false;
};

// The track's removed "Model" components of the clip slab's template (the fixture has no
// render models): the template text without them.
std::string kartTestWithoutSlabModel(std::string text);
