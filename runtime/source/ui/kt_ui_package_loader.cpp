// Screen and element package loaders. Codes: 3 a required field is absent, 14 a field has
// another type, 5 a structural fault (no object, no list, no factory, nesting too deep), 88 a
// loader that did not start, 87 a node or element that asked to be left out.
#include "ui/kt_ui_package_loader.h"

#include "base/core/kt_log.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_element_description.h"
#include "ui/kt_ui_element_override.h"
#include "ui/kt_ui_element_params.h"
#include "ui/kt_ui_factory_registry.h"
#include "ui/kt_ui_node_base.h"
#include "ui/kt_ui_node_factory.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_system.h"

#include <cstring>

namespace {
constexpr KtErrorCode kBadShape = KtErr::kIoError;
constexpr KtErrorCode kNotStarted = KtErr::kFailed;

// A list item that must itself be a list (a node record): its section, or 5.
KtErrorCode openListItem(const KtValuePackageSection& list, uint32_t index, KtValuePackageSection& out) {
  uint32_t word = 0;
  // Both tests are needed: a plain value has no section to open, and openSection() is reached only
  // with the kPresent bit set.
  if (KtValuePackage::getListHandle(list, index, word) != 0 || (word & KtValuePackage::kPresent) == 0) return kBadShape;
  return KtValuePackage::getItemListSection(list.package->openSection(word), out) == 0 ? 0 : kBadShape;
}

// A required list field: 3 absent, 14 when it is something else.
KtErrorCode requireList(const KtUINodeRecord& record, const char* key, KtValuePackageSection& out) {
  return record.openList(key, out);
}

// Declared ahead because readNodeTree() and readChildren() call each other, one level deeper each
// time.
KtErrorCode readNodeTree(KtUISystem& ui, const KtValuePackageSection& list, uint32_t index, KtUINodeBase*& out,
                         uint32_t depth);

// Step 6 of a node's read: each child read, 87 destroyed and passed over, another error ends it.
KtErrorCode readChildren(KtUISystem& ui, KtUINodeBase& node, const KtValuePackageSection& children, uint32_t depth) {
  for (uint32_t i = 0; i < KtUINodeRecord::countOf(children); ++i) {
    // Starts null for each child; readNodeTree() sets it only when it returns 0, so a skipped
    // child leaves nothing to release.
    KtUINodeBase* child = nullptr;
    const KtErrorCode code = readNodeTree(ui, children, i, child, depth + 1);
    if (code == KtUIPackage::kLeaveOut) continue;
    if (code != 0) return code;
    // A child the parent refused belongs to nobody yet, so it is destroyed here. The parent itself
    // is destroyed by the readNodeTree() call that made it.
    if (KtErrorCode added = node.addChild(child)) {
      KtUIPackage::destroyNodeTree(ui, child);
      return added;
    }
  }
  return 0;
}

// Builds one node and, through readChildren(), everything below it. On success the caller owns
// out; on any error the node made here has already been destroyed and out is null.
KtErrorCode readNodeTree(KtUISystem& ui, const KtValuePackageSection& list, uint32_t index, KtUINodeBase*& out,
                         uint32_t depth) {
  out = nullptr;
  // The recursion follows the data, so the depth is checked before anything is opened or created.
  // The top node has depth 0, which allows exactly kMaxNodeDepth levels.
  KT_FAIL_IF(depth >= KtUIPackage::kMaxNodeDepth, kBadShape, "UI package: nodes nested deeper than %u",
             KtUIPackage::kMaxNodeDepth);
  KtValuePackageSection record;
  // A node record is a list with fixed places: properties at 0, children at 1, commands at 2,
  // events at 3. Items past the fourth are ignored.
  KT_FAIL_IF(openListItem(list, index, record) != 0 || KtUINodeRecord::countOf(record) < 4, kBadShape,
             "UI package: node record %u is no list of four items", index);
  KtUINodeRecord properties;
  KtValuePackageSection children;
  // Commands and events are opened into the properties record, so loadProperties() receives them
  // with the fields. An empty list is fine, but a missing one fails the node.
  KT_FAIL_IF(KtUINodeRecord::itemOf(record, 0, properties) != 0 || openListItem(record, 1, children) != 0 ||
                 openListItem(record, 2, properties.commandList) != 0 ||
                 openListItem(record, 3, properties.eventList) != 0,
             kBadShape, "UI package: node record %u has no properties, children, commands or events", index);
  // createNode()'s result is used only if it really is a KtUINodeBase; a failed cast and a null
  // result both end as kBadShape.
  KtUINodeBase* node = dynamic_cast<KtUINodeBase*>(ui.createNode(properties.typeCode));
  KT_FAIL_IF(node == nullptr, kBadShape, "UI package: no node can be made for type 0x%08x", properties.typeCode);
  properties.typeCode = node->getTypeCode();  // an unknown type reads as the label standing in
  // The node gets the router, factories and data registry before its properties, so
  // loadProperties() can already use them.
  node->init(ui.getSignalRouter(), ui.getNodeFactories(), ui.getDataRegistry());
  KtErrorCode code = node->loadProperties(properties);
  if (code == 0) {
    // Registration comes after the node's own properties have loaded and before its children are
    // read, so a parent is registered ahead of its descendants. The router is optional.
    if (KtUISignalRouter* router = ui.getSignalRouter()) router->registerNode(node);
    code = readChildren(ui, *node, children, depth);
  }
  // loadProperties() may also answer kLeaveOut. The node is destroyed like a failed one, its
  // children are never read, and the code tells readChildren() to go on with the next sibling.
  if (code != 0) {
    KtUIPackage::destroyNodeTree(ui, node);
    return code;
  }
  out = node;
  return 0;
}

// The four tint fields, all or nothing: each channel through a float round trip, kept as a byte.
void readTint(const KtUINodeRecord& object, KtUIElementOverride& record) {
  static const char* const kChannels[] = {"tintred", "tintgreen", "tintblue", "tintalpha"};
  uint32_t values[4] = {};
  for (uint32_t i = 0; i < 4; ++i)
    if (object.readU32(kChannels[i], values[i]) != 0) return;
  // A channel of 300 is held at 255, becomes 1.0 and is stored as 255. The conversion to an
  // integer cuts off any fraction.
  for (uint32_t i = 0; i < 4; ++i)
    // a channel past 255 is bad data: held at 255, as its float could not be converted back
    record.tint[i] = static_cast<uint8_t>(static_cast<uint32_t>(float(values[i] < 255u ? values[i] : 255u) / 255.0f * 255.0f));
  record.flags |= KtUIElementOverride::kTint;
}

// Works like readTint(): all three values or none. Being read as numbers, they may be stored as
// floats or integers.
void readColourAdjust(const KtUINodeRecord& object, KtUIElementOverride& record) {
  double hsv[3] = {};
  static const char* const kKeys[] = {"hue", "saturation", "value"};
  for (uint32_t i = 0; i < 3; ++i)
    if (object.readNumber(kKeys[i], hsv[i]) != 0) return;
  for (uint32_t i = 0; i < 3; ++i) record.colourAdjust[i] = float(hsv[i]);
  record.colourAdjust[3] = 0;
  record.flags |= KtUIElementOverride::kColourAdjust;
}

// Reads one override and then its children. Only "name" is required; each other field sets its
// flag when it can be read and is passed over otherwise, so the flags tell which parts of the
// record mean anything.
KtErrorCode readOverrideAt(KtUISystem& ui, const KtUINodeRecord& object, uint32_t depth) {
  KT_FAIL_IF(depth >= KtUIPackage::kMaxOverrideDepth, kBadShape, "UI package: overrides nested deeper than %u",
             KtUIPackage::kMaxOverrideDepth);
  char name[256];
  if (KtErrorCode code = object.readText("name", name, sizeof(name))) return code;
  KtUIElementOverride record;
  readTint(object, record);
  // A GUID stored as a four-byte integer is accepted too, because readU64() widens it.
  if (object.readU64("textureGuid", record.textureGuid) == 0) record.flags |= KtUIElementOverride::kTexture;
  char input[256];
  // An empty input name counts as absent and sets no flag.
  if (object.readText("rtTexInput", input, sizeof(input)) == 0 && input[0] != 0) {
    record.flags |= KtUIElementOverride::kRenderTargetInput;
    record.renderTargetInput = input;  // cut to 63 characters
  }
  // Fills the matrix as 16 consecutive floats starting at the first column, so the field must be a
  // 64-byte element.
  if (object.readFloats("transform", &record.transform.col[0].x, 16) == 0)
    record.flags |= KtUIElementOverride::kTransform;
  readColourAdjust(object, record);
  (void)ui.getOverrides().setOverride(name, record);
  KtValuePackageSection children;
  // A leaf override may leave out "children", and a field that is no list is treated the same way.
  if (object.openList("children", children) != 0) return 0;
  for (uint32_t i = 0; i < KtUINodeRecord::countOf(children); ++i) {
    KtUINodeRecord child;
    KT_FAIL_IF(KtUINodeRecord::itemOf(children, i, child) != 0, kBadShape, "UI package: override child %u is no object", i);
    // A child's error stops its later siblings, but this override and those already read stay set.
    if (KtErrorCode code = readOverrideAt(ui, child, depth + 1)) return code;
  }
  return 0;
}

// "params": a list of objects, each with string "name" and "value"; anything else is 5.
KtErrorCode readParams(const KtUINodeRecord& object, KtUIElementParams& params) {
  KtValuePackageSection list;
  // The list itself is required even when it has no entries; an empty one gives an element without
  // parameters.
  KT_FAIL_IF(object.openList("params", list) != 0, kBadShape, "UI package: element without a \"params\" list");
  for (uint32_t i = 0; i < KtUINodeRecord::countOf(list); ++i) {
    KtUINodeRecord item;
    char name[128];
    char value[KtUIElementParams::kValueCapacity];
    // The tests run left to right, so name and value are read only from an item that opened as an
    // object.
    KT_FAIL_IF(KtUINodeRecord::itemOf(list, i, item) != 0 || item.readText("name", name, sizeof(name)) != 0 ||
                   item.readText("value", value, sizeof(value)) != 0,
               kBadShape, "UI package: element parameter %u is no name and value", i);
    if (params.add(name, value) != 0) return kBadShape;
  }
  return 0;
}

// Present lists must be lists; absent ones are fine.
bool optionalList(const KtUINodeRecord& object, const char* key) {
  KtValuePackageSection list;
  const KtErrorCode code = object.openList(key, list);
  return code == 0 || code == KtErr::kNoSuchEntry;
}
} // namespace

KtErrorCode KtUIPackage::readNodeRecord(KtUISystem& ui, const KtValuePackageSection& list, uint32_t index,
                                        KtUINodeBase*& out) {
  return readNodeTree(ui, list, index, out, 0);
}

// Entry point for one top-level override; its children are reached from depth 0 upwards.
KtErrorCode KtUIPackage::readOverride(KtUISystem& ui, const KtUINodeRecord& object) {
  return readOverrideAt(ui, object, 0);
}

// Accepts null, which lets the element loader's destructor call it whether or not a root is left.
// unload() runs while the element is still whole, and the factory found by its type key then
// destroys it.
void KtUIPackage::destroyElementTree(KtUISystem& ui, KtUIElementBase* root) {
  if (root == nullptr) return;
  root->unload();
  KtUIElementFactoryRegistry* factories = ui.getElementFactories();
  if (KtUIElementFactory* factory = factories != nullptr ? factories->findFactory(root->getTypeKey()) : nullptr)
    factory->destroy(root);
}

void KtUIPackage::destroyNodeTree(KtUISystem& ui, KtUINodeBase* node) {
  if (node == nullptr) return;
  // shutdown() comes before the factory lookup and destroy(), as the node must still be alive for
  // both calls.
  node->shutdown();
  if (KtUINodeFactory* factory = ui.findNodeFactory(node->getTypeCode())) factory->destroy(node);
}

// Checks the package's outer fields and gets its id, but reads no screens. It returns kMoreToLoad
// when step() has work to do, and 0 when there are no screens and finish() can follow at once.
KtErrorCode KtUIScreenPackageLoader::start(uint32_t* outPackageId) {
  // A missing package becomes an empty section, so it fails the root check below instead of being
  // dereferenced.
  const KtUINodeRecord root(m_package != nullptr ? m_package->root() : KtValuePackageSection{});
  KT_FAIL_IF(root.isEmpty(), kBadShape, "UI screen package: no root object");
  if (KtErrorCode code = requireList(root, "Screens", m_screens))
    return KT_FAIL(code, "UI screen package: no \"Screens\" list (%d)", code);
  if (KtErrorCode code = requireList(root, "Stages", m_stages))
    return KT_FAIL(code, "UI screen package: no \"Stages\" list (%d)", code);
  char name[256];
  if (KtErrorCode code = root.readText("PackageName", name, sizeof(name)))
    return KT_FAIL(code, "UI screen package: no \"PackageName\" (%d)", code);
  m_packageId = m_ui->getPackageId(name);
  KT_FAIL_IF(m_packageId == 0, kNotStarted, "UI screen package %.64s: no package id", name);
  // Set only after every check has passed. After a failed start, step() and finish() both return
  // kNotStarted and touch nothing.
  m_ready = true;
  m_nextScreen = 0;
  if (outPackageId != nullptr) *outPackageId = m_packageId;
  return KtUINodeRecord::countOf(m_screens) != 0 ? KtUIPackage::kMoreToLoad : 0;
}

// Loads one screen per call, so the caller can spread a package over several frames. kMoreToLoad
// means call again; any other code ends the stepping.
KtErrorCode KtUIScreenPackageLoader::step() {
  if (!m_ready) return kNotStarted;
  KtUINodeBase* screen = nullptr;
  // The index moves on before the result is known, so no screen is read twice.
  const KtErrorCode code = KtUIPackage::readNodeRecord(*m_ui, m_screens, m_nextScreen++, screen);
  if (code != 0) return code;
  // The screen is not listed yet, so one that refuses its loaded state is destroyed here.
  if (KtErrorCode loaded = screen->onLoaded()) {
    KtUIPackage::destroyNodeTree(*m_ui, screen);
    return loaded;
  }
  // The package id is set before the screen is listed, because removeScreensOf() finds a package's
  // screens by it alone.
  screen->setPackageId(m_packageId);
  (void)m_ui->addScreen(screen);
  return m_nextScreen < KtUINodeRecord::countOf(m_screens) ? KtUIPackage::kMoreToLoad : 0;
}

// Reads all the stages in a single call, unlike the screens. An error ends the loop, but stages
// added before it stay listed.
KtErrorCode KtUIScreenPackageLoader::finish() {
  if (!m_ready) return kNotStarted;
  for (uint32_t i = 0; i < KtUINodeRecord::countOf(m_stages); ++i) {
    KtUINodeBase* stage = nullptr;
    const KtErrorCode code = KtUIPackage::readNodeRecord(*m_ui, m_stages, i, stage);
    if (code == KtUIPackage::kLeaveOut) continue;
    if (code != 0) return code;
    // A stage is a root of the package as a screen is: its tree's loaded states go out now.
    (void)stage->onLoaded();
    stage->setPackageId(m_packageId);
    (void)m_ui->addStage(stage);
  }
  return 0;
}

// Destroys a tree that finish() has not handed over, such as that of a failed or cancelled load.
// After a successful finish() m_root is null and nothing happens.
KtUIElementPackageLoader::~KtUIElementPackageLoader() { KtUIPackage::destroyElementTree(*m_ui, m_root); }

// Queues a list's elements under their parent. The stack gives document order, depth first: for A
// and B, A is popped first and its children are pushed above B, so they load before B. An item
// that finds no room is logged and skipped.
void KtUIElementPackageLoader::pushChildren(const KtValuePackageSection& list, KtUIElementBase* parent) {
  // Last first, so that the first child is on top.
  for (uint32_t i = KtUINodeRecord::countOf(list); i-- > 0;)
    if (m_stack.append(Pending{list, i, parent}) != 0)
      (void)KT_FAIL(KtErr::kNoMemory, "UI element package: no room for pending element %u", i);
}

KtErrorCode KtUIElementPackageLoader::start(uint32_t* outWord) {
  const KtUINodeRecord root(m_package != nullptr ? m_package->root() : KtValuePackageSection{});
  KT_FAIL_IF(root.isEmpty(), kBadShape, "UI element package: no root object");
  // Says only that a root object exists. If a later check fails, m_root stays null and finish()
  // returns null.
  m_ready = true;
  KtValuePackageSection overrides;
  // Overrides are set before any element is created, so they are in place while the tree loads.
  // The list is optional.
  if (root.openList("overrides", overrides) == 0)
    for (uint32_t i = 0; i < KtUINodeRecord::countOf(overrides); ++i) {
      KtUINodeRecord item;
      if (KtUINodeRecord::itemOf(overrides, i, item) != 0) {
        (void)KT_FAIL(kBadShape, "UI element package: override %u is no object", i);
        // An item that is no object ends the overrides, but not the package.
        break;
      }
      (void)KtUIPackage::readOverride(*m_ui, item);  // one bad override leaves the others
    }
  uint32_t typeId = 0;
  char name[256];
  KtValuePackageSection children;
  if (KtErrorCode code = root.readU32("typeID", typeId)) return KT_FAIL(code, "UI element package: no root \"typeID\"");
  if (KtErrorCode code = root.readText("name", name, sizeof(name))) return KT_FAIL(code, "UI element package: no \"name\"");
  KtErrorCode code = root.openList("children", children);
  // An absent list keeps its own code; every other failure here is reported as a structural fault.
  if (code != 0) return KT_FAIL(code == KtErr::kNoSuchEntry ? code : kBadShape, "UI element package: no \"children\" list");
  KtMatrix4 transform;
  code = root.readFloats("transform", &transform.col[0].x, 16);
  if (code != 0) return KT_FAIL(code, "UI element package: no root \"transform\"");
  m_root = m_ui->createElement(typeId);
  KT_FAIL_IF(m_root == nullptr, kBadShape, "UI element package: no element type 0x%08x", typeId);
  // The root gets no load() call: only its type and transform are used, while the elements below
  // it go through readElement().
  m_root->resetLayoutMatrix();
  m_root->setLayoutMatrix(transform, 0);
  pushChildren(children, m_root);
  if (outWord != nullptr) *outWord = 0;
  // A root without children is already complete, so the caller can go straight to finish().
  return m_stack.isEmpty() ? 0 : KtUIPackage::kMoreToLoad;
}

KtErrorCode KtUIElementPackageLoader::step() {
  if (!m_ready || m_failed) return kNotStarted;
  // Stepping past the end is an error, so callers stop at the first result other than kMoreToLoad.
  if (m_stack.isEmpty()) return KtError::setLast(KtErr::kNotFound);
  // Copied and popped before the read, because readElement() pushes the element's children onto
  // the same stack.
  const Pending entry = m_stack[m_stack.count() - 1];
  m_stack.truncate(m_stack.count() - 1);
  const KtErrorCode code = readElement(entry);
  // An element left out takes its subtree with it, since its children were never pushed; its
  // siblings still load. Any other error fails the whole package.
  if (code != 0 && code != KtUIPackage::kLeaveOut) {
    m_failed = true;
    // The pending entries point at parents in a tree that will now be destroyed with the loader,
    // so none may be read any more.
    m_stack.clear();
    return code;
  }
  return m_stack.isEmpty() ? 0 : KtUIPackage::kMoreToLoad;
}

// Checks every field before creating the element, so the early returns have nothing to undo. From
// createElement() on, a failure must destroy the element.
KtErrorCode KtUIElementPackageLoader::readElement(const Pending& entry) {
  KtUINodeRecord object;
  KT_FAIL_IF(KtUINodeRecord::itemOf(entry.list, entry.index, object) != 0, kBadShape,
             "UI element package: element %u is no object", entry.index);
  uint32_t typeId = 0;
  char text[256];
  if (KtErrorCode code = object.readU32("typeID", typeId)) return code;
  // "typeName" only has to be present: "name" overwrites the buffer, and that is the text the
  // message below prints.
  if (KtErrorCode code = object.readText("typeName", text, sizeof(text))) return code;
  if (KtErrorCode code = object.readText("name", text, sizeof(text))) return code;
  KtUIElementParams params(m_ui->getServices()->getUIPool());
  if (KtErrorCode code = readParams(object, params)) return code;
  KtValuePackageSection children;
  KT_FAIL_IF(object.openList("children", children) != 0 || !optionalList(object, "geoms") ||
                 !optionalList(object, "anims"),
             kBadShape, "UI element package: element %.64s without a \"children\" list, or a \"geoms\" or "
                        "\"anims\" that is no list", text);
  KtUIElementBase* element = m_ui->createElement(typeId);
  KT_FAIL_IF(element == nullptr, kBadShape, "UI element package: no element type 0x%08x", typeId);
  KtUIElementDescription description(object);
  // params is a local, so the description is good only during the load() call below.
  description.params = &params;
  description.parent = entry.parent;
  KtErrorCode code = element->load(description);
  // The element joins the tree only once it has loaded. Until addChild() succeeds the tree does
  // not own it, hence the explicit destruction below.
  if (code == 0 && !entry.parent->addChild(element, m_ui->getServices()->getUIPool())) code = KtErr::kNoMemory;
  if (code != 0) {
    KtUIPackage::destroyElementTree(*m_ui, element);
    return code;
  }
  // Children are queued last, so their parent pointer refers to an element that is already part of
  // the tree.
  pushChildren(children, element);
  return 0;
}

KtUIElementBase* KtUIElementPackageLoader::finish() {
  if (!m_ready || m_failed || m_root == nullptr) return nullptr;
  KtUIElementBase* root = m_root;
  // Ownership passes to the caller: with m_root cleared, the loader's destructor leaves the tree
  // alone.
  m_root = nullptr;
  (void)root->onLoaded();
  return root;
}
