// A whole UI system for element and node tests: elements and nodes made by its own factories
// from written descriptions, pins delivered with attributes, and a log of every signal emitted.
#pragma once

#include "kt_test_ui_services.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "support/kt_failing_pool.h"
#include "support/kt_value_package_writer.h"
#include "ui/kt_ui_attribute_block.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_element_description.h"
#include "ui/kt_ui_element_params.h"
#include "ui/kt_ui_factory_registry.h"
#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_node_factory.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_system.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Runs a real KtUISystem over counted pools and gives tests short ways to build elements and
// nodes, feed them pins and read back the signals. Values are first written into the shared writer
// w, then record() closes them into a package that an element or node loads from. Signals reach
// heard(), which adds a readable line to log for takeLog() to collect. What the helpers make is
// remembered and given back in the destructor, which then expects the pool to be empty.
class KtTestUISystem : public ::testing::Test {
public:
  using Entry = KtValuePackageWriter::Entry;
  using Params = std::vector<std::pair<std::string, std::string>>;

protected:
  KtTestUISystem() {
    ui = std::make_unique<KtUISystem>(&services, &gate, &gate);
    // Set before initialise, so code that asks the services for the UI system during it gets this
    // one.
    services.system = ui.get();
    EXPECT_EQ(ui->initialise(nullptr, nullptr), 0);
    EXPECT_EQ(ui->getSignalRouter()->setListener(7, KtUISignalRouter::Listener::fromMember(this, &KtTestUISystem::heard)),
              0);
  }
  // The order matters: nodes and elements go back through factories reached from ui, so ui is
  // reset after them, and the pool is checked last because ui's own allocations count too.
  // Packages are members and outlive this body, so records stay readable during shutdown and
  // unload.
  ~KtTestUISystem() override {
    for (KtUINodeBase* node : m_nodes) {
      node->shutdown();
      ui->findNodeFactory(node->getTypeCode())->destroy(node);
    }
    for (KtUIElementBase* element : m_elements) destroy(element);
    for (uint8_t*& block : m_attributes) KtUIAttributeBlock::release(block, &services);
    ui.reset();
    EXPECT_TRUE(ktPoolIsEmpty(pool)) << "every element, node, context and list given back";
  }

  uint32_t u32(uint32_t v) { return w.value("uint32", &v); }
  uint32_t f32(float v) { return w.value("float", &v); }
  uint32_t flag(bool on) { return w.boolean(on); }
  uint32_t matrix(float tx, float ty = 0, float tz = 0) {
    // The translation sits in the last row: matrix(5) is the identity with 5 at index 12.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1};
    return w.value("matrix4", m);
  }
  // The written dictionary as a record of its own package.
  KtUINodeRecord record(std::vector<Entry> entries) {
    const uint32_t root = w.dict(entries);
    m_images.push_back(w.finish(root));
    w = KtValuePackageWriter();
    m_packages.emplace_back();
    EXPECT_EQ(m_packages.back().bind(m_images.back().data(), uint32_t(m_images.back().size())), 0);
    return KtUINodeRecord(m_packages.back().root());
  }

  // An element of the type loaded from a description at x = tx; its load's code in code.
  KtUIElementBase* loadElement(uint32_t type, uint32_t elementId, float tx, std::vector<Entry> extra,
                               const Params& params = {}, KtUIElementBase* parent = nullptr,
                               KtErrorCode* code = nullptr) {
    KtUIElementBase* element = ui->createElement(type);
    EXPECT_NE(element, nullptr);
    extra.insert(extra.begin(), {{"transform", matrix(tx)}, {"elementId", u32(elementId)}});
    KtUIElementDescription description(record(std::move(extra)));
    KtUIElementParams values(&pool);
    for (const auto& [key, value] : params) EXPECT_EQ(values.add(key.c_str(), value.c_str()), 0);
    description.params = &values;
    description.parent = parent;
    const KtErrorCode loaded = element->load(description);
    // A caller that passes code judges the result itself; otherwise a failed load fails the test.
    if (code != nullptr) *code = loaded;
    else EXPECT_EQ(loaded, 0);
    // Only parentless elements are listed for teardown, whether or not the load succeeded; a child
    // is left to its parent, so listing it too would destroy it twice.
    if (parent != nullptr) EXPECT_TRUE(parent->addChild(element, &pool));
    else m_elements.push_back(element);
    return element;
  }
  // Unloads the element's children and gives it back to its factory.
  void destroy(KtUIElementBase* element) {
    element->unload();
    ui->getElementFactories()->findFactory(element->getTypeKey())->destroy(element);
  }
  // Takes an element off the teardown list without destroying it. A test that calls destroy()
  // itself needs this as well, since destroy() leaves the list alone.
  void forget(KtUIElementBase* element) { std::erase(m_elements, element); }

  // A node of the type code from a record with the given keys, registered and loaded.
  template <class T>
  T* node(const std::string& name, uint32_t id, std::vector<Entry> extra = {}) {
    m_names[KtHash::djb2(name.c_str())] = name;
    m_nodeNames[id] = name;
    auto* made = static_cast<T*>(ui->createNode(T::kTypeCode));
    EXPECT_NE(made, nullptr);
    made->init(ui->getSignalRouter(), ui->getNodeFactories(), ui->getDataRegistry());
    // Spells the type code as text, lowest byte first, with a closing zero: 0x444f4e54 becomes
    // "TNOD".
    const char type[5] = {char(T::kTypeCode), char(T::kTypeCode >> 8), char(T::kTypeCode >> 16),
                          char(T::kTypeCode >> 24), 0};
    extra.insert(extra.begin(), {{"type", w.text(type)}, {"id", u32(id)}});
    EXPECT_EQ(made->loadProperties(record(std::move(extra))), 0);
    // Registered before onLoaded, so the router already knows the node when that runs.
    ui->getSignalRouter()->registerNode(made);
    EXPECT_EQ(made->onLoaded(), 0);
    m_nodes.push_back(made);
    return made;
  }
  // Delivers pin to the node as wiring would, with u32 attributes when given.
  void pin(KtUINodeBase* node, const char* name, std::vector<std::pair<const char*, uint32_t>> attributes = {}) {
    // Learning the name lets the log show it as text should the node emit a signal with the same
    // hash. The node stands in as both sender and source, and the dispatch delivers what its
    // handling queued.
    learn({name});
    KtUIConnection connection;
    connection.setTarget(node->getId(), KtHash::djb2(name));
    if (!attributes.empty()) connection.attributes = attributeBlock(attributes);
    node->handleSignal(connection, node, node, 0);
    ui->getSignalRouter()->dispatch();
  }
  uint8_t* attributeBlock(const std::vector<std::pair<const char*, uint32_t>>& values) {
    std::vector<uint32_t> keys;
    std::vector<uint8_t> kinds;
    const auto u32Kind = uint8_t(KtUIAttributeBlock::kindOf(fourCC("ui32")));
    for (const auto& v : values) keys.push_back(KtHash::djb2(v.first)), kinds.push_back(u32Kind);
    // The entry is added first so that build fills the listed pointer directly; the destructor
    // releases it, and the block stays usable until then. Building lays out the keys and kinds,
    // and the values are written in a second pass.
    m_attributes.push_back(nullptr);
    uint8_t*& block = m_attributes.back();
    EXPECT_EQ(KtUIAttributeBlock::build(block, &services, keys.data(), kinds.data(), uint32_t(keys.size())), 0);
    for (const auto& v : values) KtUIAttributeBlock::write(KtUIAttributeBlock::find(block, KtHash::djb2(v.first)), &v.second);
    return block;
  }
  // One UI update's worth of node work: each listed node updated, then the signals delivered.
  void update(std::initializer_list<KtUINodeBase*> nodes, float dt) {
    KtUIFrameRecord frame;
    frame.frameTime = dt;
    // Nodes are updated in the order listed, and the single dispatch comes after the last of them.
    for (KtUINodeBase* n : nodes) n->update(frame);
    ui->getSignalRouter()->dispatch();
  }
  void learn(std::initializer_list<const char*> signals) {
    for (const char* n : signals) m_names[KtHash::djb2(n)] = n;
  }
  // Joins the lines with spaces, as in "a>shown b>focused", and empties the log, so the next call
  // returns only newer signals.
  std::string takeLog() {
    std::string joined;
    for (const std::string& line : log) joined += (joined.empty() ? "" : " ") + line;
    log.clear();
    return joined;
  }
  // Packs four characters with the first in the lowest byte, so "ui32" gives 0x32336975. The array
  // of five admits the closing zero, and the uint8_t casts stop negative chars from spilling into
  // higher bytes.
  static constexpr uint32_t fourCC(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
           uint32_t(uint8_t(c[3])) << 24;
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  // Refusals are armed on the gate, so the pool's counts stay whole for the final check.
  KtFailingPool gate{static_cast<KtIAllocPool&>(pool)};
  KtTestUIServices services{&gate};
  std::unique_ptr<KtUISystem> ui;
  KtValuePackageWriter w;
  std::vector<std::string> log;  // "node>signal" for every signal emitted

private:
  // A hash or id with no learned name is logged as a decimal number, so an unexpected signal still
  // shows up in the log.
  bool heard(KtUINodeBase* sender, KtUIEventEntry*, uint32_t hash) {
    auto name = m_names.find(hash);
    auto who = m_nodeNames.find(sender->getId());
    log.push_back((who != m_nodeNames.end() ? who->second : std::to_string(sender->getId())) + ">" +
                  (name != m_names.end() ? name->second : std::to_string(hash)));
    return false;
  }

  std::deque<std::vector<uint8_t>> m_images;
  std::deque<KtValuePackage> m_packages;
  std::vector<KtUIElementBase*> m_elements;
  std::vector<KtUINodeBase*> m_nodes;
  std::deque<uint8_t*> m_attributes;
  std::map<uint32_t, std::string> m_names;
  std::map<uint32_t, std::string> m_nodeNames;
};
