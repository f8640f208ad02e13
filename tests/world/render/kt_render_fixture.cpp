// The render test fixture.
#include "world/render/kt_render_fixture.h"

#include "world/kt_game_object_definitions.h"
#include "world/render/kt_render_component_factories.h"

// Runs world components against a renderer whose render side records commands instead of drawing.
// The constructor attaches the recording channel before the factories are registered, because
// registration takes the renderer's channel; make then builds a component from a values body, and
// commandsOf reads back what one proxy was told. The destructor takes this down in reverse.
// ktValue and ktGmdhImage are independent of the fixture and only produce input text and bytes.
KtRendererParams KtRenderTest::rendererParams(KtIAllocPool* pool) {
  KtRendererParams params;
  params.allocator = pool;
  return params;
}

KtRenderTest::KtRenderTest() : renderer(rendererParams(&pool())), channel(&pool(), true) {
  EXPECT_EQ(channel.attach(renderer), 0);
  EXPECT_EQ(KtRenderComponentFactories::registerAll(defs, &pool(), 16, *renderer.channel()), 0);
}

KtRenderTest::~KtRenderTest() {
  // Newest first, while the factories are still registered: each component is destroyed by the
  // factory found under its type's short name.
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    KtGameComponentFactory* factory = defs.findComponentFactory((*it)->getType()->shortName);
    if (factory != nullptr) (void)factory->destroyComponent(*it);
  }
  KtRenderComponentFactories::unregisterAll(&defs);
  renderer.processCommands();  // the proxies' destroys reach the recording side before it goes
}

KtGameComponent* KtRenderTest::make(const char* type, const std::string& values, KtErrorCode& code,
                                    KtGameComponentHierarchy* parent, const char* tmpl) {
  char typeName[16] = {};
  // At most 15 characters are copied into the zeroed buffer, so the name stays terminated.
  std::strncpy(typeName, type, sizeof(typeName) - 1);
  KtGameComponentFactory* factory = defs.findComponentFactory(typeName);
  EXPECT_NE(factory, nullptr) << type;
  if (factory == nullptr) return nullptr;
  KtGameComponent* component = factory->createComponent();
  component->name = KtShortName("c");
  component->parent = parent;
  // The number handed over is one more than the components made so far: the first gets 1, and the
  // 256th wraps to 0.
  KtComponentInitContext* def =
      makeDefinition("object", tmpl, static_cast<uint8_t>(made.size() + 1), "<values name=\"c\">" + values + "</values>");
  code = component->initialise(*def, resolver);
  // Kept even when initialise failed, so tear-down also destroys components that a test expects to
  // fail.
  made.push_back(component);
  return component;
}

std::vector<uint32_t> KtRenderTest::commandsOf(uint32_t proxy) const {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < channel.count(); ++i)
    if (channel.at(i).proxy == proxy) out.push_back(channel.at(i).command);
  return out;
}

std::string ktValue(const char* name, const char* type, const std::string& value) {
  return std::string("<value name=\"") + name + "\" type=\"" + type + "\" value=\"" + value + "\"/>";
}

std::vector<uint8_t> ktGmdhImage(const std::vector<KtTestNode>& nodes, const std::vector<const char*>& bones) {
  const uint32_t t0 = 12;
  // Each table is a 4-byte count followed by its entries, so with one node the bone table starts
  // at 12 + 4 + 112 = 128.
  const uint32_t t1 = t0 + 4 + static_cast<uint32_t>(nodes.size()) * 112;
  std::vector<uint8_t> out(t1 + 4 + bones.size() * 168, 0);
  std::memcpy(&out[4], &t0, 4);
  std::memcpy(&out[8], &t1, 4);
  const uint32_t n = static_cast<uint32_t>(nodes.size());
  std::memcpy(&out[t0], &n, 4);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* e = &out[t0 + 4 + i * 112];
    std::strncpy(reinterpret_cast<char*>(e), nodes[i].name, 31);
    std::memcpy(e + 32, &nodes[i].guid, 8);
    // Element 12 is the x of the fourth column, so the local only translates along X.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, nodes[i].x, 0, 0, 1};
    std::memcpy(e + 40, m, 64);
    std::memcpy(e + 104, &nodes[i].first, 4);
    std::memcpy(e + 108, &nodes[i].count, 4);
  }
  const uint32_t b = static_cast<uint32_t>(bones.size());
  std::memcpy(&out[t1], &b, 4);
  // Only the names are filled in; the rest of a bone entry stays zero, and tests that need child
  // ranges write them into the image.
  for (uint32_t i = 0; i < b; ++i) std::strncpy(reinterpret_cast<char*>(&out[t1 + 4 + i * 168]), bones[i], 31);
  return out;
}
