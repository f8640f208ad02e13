// A small UI world for node and wiring tests: a router over a checked pool, a factory of
// recording nodes, node records written as value packages, and a log of every signal seen.
#pragma once

#include "kt_test_ui_services.h"
#include "ui/kt_component_pool.h"
#include "ui/kt_ui_factory_registry.h"
#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_signal_router.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "support/kt_failing_pool.h"
#include "support/kt_value_package_writer.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class KtTestUITree;

// A node that writes "name<pin" for every signal it receives into its world's log.
class KtTestUINode : public KtUINodeBase {
public:
  static constexpr uint32_t kCode = 0x444f4e54u;  // "TNOD"
  explicit KtTestUINode(KtIUIServices* provider) : KtUINodeBase(provider, kCode) {}
  void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                    uint32_t cause) override;
  bool handleInput(const KtUIFrameRecord& frame) override {
    ++inputs;
    return KtUINodeBase::handleInput(frame);
  }
  void update(const KtUIFrameRecord& frame) override {
    ++updates;
    KtUINodeBase::update(frame);
  }
  KtTestUITree* world = nullptr;
  int inputs = 0;
  int updates = 0;
};

class KtTestUITree : public ::testing::Test {
public:
  using Entry = KtValuePackageWriter::Entry;

  // The names the log uses for hashes and ids.
  std::string nameOf(uint32_t hash) const {
    auto it = m_names.find(hash);
    return it != m_names.end() ? it->second : std::to_string(hash);
  }
  std::string nodeName(const KtUINodeBase* node) const {
    auto it = m_nodeNames.find(node->getId());
    return it != m_nodeNames.end() ? it->second : std::to_string(node->getId());
  }
  void note(const std::string& line) { log.push_back(line); }
  // Names the log shows for these signal hashes and for a node id.
  void learn(std::initializer_list<const char*> signals) {
    for (const char* n : signals) m_names[KtHash::djb2(n)] = n;
  }
  void learnNode(uint32_t id, const std::string& name) { m_nodeNames[id] = name; }

protected:
  KtTestUITree() {
    for (const char* n : {"focus", "unfocus", "enable", "disable", "show", "hide", "parentShow", "parentHide",
                          "parentEnable", "parentDisable", "highlight", "unhighlight", "autoHighlight",
                          "autoUnhighlight", "nav_up", "nav_down", "enabled", "disabled", "shown", "hidden",
                          "highlighted", "unhighlighted", "focused", "unfocused", "focusFirstAvailable", "go",
                          "ping", "pong", "relay"})
      m_names[KtHash::djb2(n)] = n;
    makeRouter(KtUISignalRouter::PoolSizes{64, 32, 128});
    factories = std::make_unique<KtUINodeFactoryRegistry>(&services);
    auto* factory = ktPoolNew<KtComponentPool<KtTestUINode>>(&gate, &services, KtTestUINode::kCode, 16u);
    EXPECT_EQ(factories->registerFactory(factory), 0);
  }
  // A new router with pools of these sizes, before any node is made.
  void makeRouter(const KtUISignalRouter::PoolSizes& sizes) {
    router.reset();
    router = std::make_unique<KtUISignalRouter>(&services, sizes);
    // Every signal is seen by this listener before its connections.
    EXPECT_EQ(router->setListener(7, KtUISignalRouter::Listener::fromMember(this, &KtTestUITree::listen)), 0);
  }
  ~KtTestUITree() override {
    for (KtUINodeBase* root : roots) {
      root->shutdown();
      factories->findFactory(KtTestUINode::kCode)->destroy(root);
    }
    factories.reset();
    router.reset();
    EXPECT_TRUE(ktPoolIsEmpty(pool));
  }

  bool listen(KtUINodeBase* sender, KtUIEventEntry*, uint32_t hash) {
    note(nodeName(sender) + ">" + nameOf(hash));
    return false;
  }

  uint32_t u32(uint32_t v) { return writer().value("uint32", &v); }
  uint32_t flag(bool on) { return writer().boolean(on); }
  KtValuePackageWriter& writer() { return m_writer; }

  // The record of one node, its own writer's package kept alive by the fixture.
  KtUINodeRecord record(uint32_t id, std::vector<Entry> extra, const char* type = "TNOD") {
    extra.insert(extra.begin(), {{"type", m_writer.text(type)}, {"id", u32(id)}});
    const uint32_t root = m_writer.dict(extra);
    m_images.push_back(m_writer.finish(root));
    m_writer = KtValuePackageWriter();
    m_packages.emplace_back();
    EXPECT_EQ(m_packages.back().bind(m_images.back().data(), uint32_t(m_images.back().size())), 0);
    return KtUINodeRecord(m_packages.back().root());
  }
  // A node loaded from a record with the given keys, registered with the router.
  KtTestUINode* node(const std::string& name, uint32_t id, std::vector<Entry> extra = {}) {
    m_names[KtHash::djb2(name.c_str())] = name;
    m_nodeNames[id] = name;
    auto* made = static_cast<KtTestUINode*>(factories->findFactory(KtTestUINode::kCode)->create());
    made->world = this;
    made->init(router.get(), factories.get());
    EXPECT_EQ(made->loadProperties(record(id, std::move(extra))), 0);
    router->registerNode(made);
    return made;
  }
  // A root that the fixture shuts down and destroys, with its children under it.
  KtTestUINode* root(const std::string& name, uint32_t id, std::vector<Entry> extra = {}) {
    KtTestUINode* made = node(name, id, std::move(extra));
    roots.push_back(made);
    return made;
  }
  KtTestUINode* child(KtUINodeBase* parent, const std::string& name, uint32_t id, std::vector<Entry> extra = {}) {
    KtTestUINode* made = node(name, id, std::move(extra));
    EXPECT_EQ(parent->addChild(made), 0);
    return made;
  }
  // A "signals" list item {to_pin, to_object, attributes}.
  uint32_t connection(const char* pin, uint32_t toObject, std::vector<Entry> attributes = {}) {
    return m_writer.dict({{"to_pin", u32(KtHash::djb2(pin))},
                          {"to_object", u32(toObject)},
                          {"attributes", m_writer.dict(attributes)}});
  }
  // An "events" or "commands" list of one entry.
  uint32_t wiring(const char* key, const char* signal, std::vector<uint32_t> connections) {
    m_names[KtHash::djb2(signal)] = signal;
    return m_writer.list({m_writer.dict({{key, u32(KtHash::djb2(signal))}, {"signals", m_writer.list(connections)}})});
  }
  std::string takeLog() {
    std::string joined;
    for (const std::string& line : log) joined += (joined.empty() ? "" : " ") + line;
    log.clear();
    return joined;
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  // Refusals are armed on the gate, so the pool's counts stay whole for the final check.
  KtFailingPool gate{static_cast<KtIAllocPool&>(pool)};
  KtTestUIServices services{&gate};
  std::unique_ptr<KtUISignalRouter> router;
  std::unique_ptr<KtUINodeFactoryRegistry> factories;
  std::vector<KtUINodeBase*> roots;
  std::vector<std::string> log;

private:
  KtValuePackageWriter m_writer;
  std::deque<std::vector<uint8_t>> m_images;
  std::deque<KtValuePackage> m_packages;
  std::map<uint32_t, std::string> m_names;
  std::map<uint32_t, std::string> m_nodeNames;
};

inline void KtTestUINode::handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                                       uint32_t cause) {
  if (world != nullptr) world->note(world->nodeName(this) + "<" + world->nameOf(connection.toPin));
  KtUINodeBase::handleSignal(connection, sender, source, cause);
}
