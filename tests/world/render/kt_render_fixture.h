// Render-side test support: a renderer with the recording render side, the render component factories registered
// with the world fixture's definitions, components made and initialised directly, GMDH images.
#pragma once

#include "world/kt_component_init_context.h"
#include "world/kt_world_fixture.h"
#include "render/kt_renderer.h"
#include "world/render/standin/kt_render_command_recorder.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

class KtDSTAsset;

// Hands out the assets a test placed by identifier.
class KtTestAssetResolver : public KtComponentAssetResolver {
public:
  KtTestAssetResolver() : KtComponentAssetResolver(nullptr) {}
  KtDSTAsset* findAsset(KtAssetGuid guid) override {
    auto it = assets.find(guid.toU64());
    return it == assets.end() ? nullptr : it->second;
  }
  std::map<uint64_t, KtDSTAsset*> assets;
};

class KtRenderTest : public KtWorldTest {
protected:
  KtRenderTest();
  ~KtRenderTest() override;

  // A component of the registered type, named name, initialised from values (a <values> body).
  // Its code goes to code; the component is kept for tear-down.
  KtGameComponent* make(const char* type, const std::string& values, KtErrorCode& code,
                        KtGameComponentHierarchy* parent = nullptr, const char* tmpl = "T");
  // The commands of one proxy in order.
  std::vector<uint32_t> commandsOf(uint32_t proxy) const;
  template <class T>
  T valuesAs(const KtRenderCommand& c) const {
    T out{};
    std::memcpy(&out, channel.valuesOf(c), sizeof(T) < c.size ? sizeof(T) : c.size);
    return out;
  }

  static KtRendererParams rendererParams(KtIAllocPool* pool);

  KtRenderer renderer;
  // What the proxies' render objects were told; queries run the renderer's pending commands.
  KtRenderCommandRecorder channel;
  KtTestAssetResolver resolver;
  std::vector<KtGameComponent*> made;
};

// A value line of a <values> body.
std::string ktValue(const char* name, const char* type, const std::string& value);

// A GMDH image: nodes {name, model guid, first child, child count} with translation locals.
struct KtTestNode {
  const char* name;
  uint64_t guid;
  uint32_t first;
  uint32_t count;
  float x = 0.0f;
};
std::vector<uint8_t> ktGmdhImage(const std::vector<KtTestNode>& nodes, const std::vector<const char*>& bones = {});
