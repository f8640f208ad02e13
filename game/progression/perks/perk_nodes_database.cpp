// Loading the perk data file: the loading steps, the walk that numbers nodes in pre-order, and
// the skipping of what the file gets wrong.
#include "progression/perks/perk_nodes_database.h"

#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "base/xml/kt_xml_document.h"
#include "framework/file_groups.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/perks/perk_instants.h"
#include "storage/asset/kt_xml_asset.h"
#include "ui/utils/utils_text.h"

#include <cstring>

KT_DEFINE_TYPE(PerkNodesDatabase, "PerkNodesDatabase", &KtOtiNullClass);

// The most recently constructed database holds this pointer; the destructor clears it only while
// it still refers to the object being destroyed.
PerkNodesDatabase* PerkNodesDatabase::s_instance = nullptr;

namespace {
// Header placed at the front of each copied text's allocation. It chains the blocks through
// m_texts so that the destructor can free them without knowing their lengths.
struct TextBlock {
  TextBlock* next;
};

// The child kinds of each element, in the order they are read.
struct ChildKinds {
  const char* element;
  // Unused places are null and end the row early, as for Repeater with three kinds. Handler fills
  // all four and has no terminator, so a fifth kind needs a larger array.
  const char* kinds[4];
};
constexpr ChildKinds kChildKinds[] = {
    {"PerkClass", {"Perk"}},
    {"Perk", {"Handler", "Effect", "Repeater", "Property"}},
    {"Assist", {"Handler", "Effect", "Property", "Repeater"}},
    {"Jumpsuit", {"Handler", "Effect", "Repeater", "Property"}},
    {"Livery", {"Handler", "Effect", "Repeater", "Property"}},
    {"Handler", {"Instant", "Action", "Effect", "Filter"}},
    {"Effect", {"Handler", "Repeater", "Property"}},
    {"Repeater", {"Instant", "Action", "Filter"}},
    {"Filter", {"Instant", "Action", "Effect", "Filter"}},
};
constexpr const char* kRootKinds[] = {"PerkClass", "Assist", "Jumpsuit", "Livery"};

// Returns null for elements without a row, such as Property, Instant and Action, which hold no
// children.
const ChildKinds* childKindsOf(const char* name) {
  for (const ChildKinds& entry : kChildKinds)
    if (std::strcmp(entry.element, name) == 0) return &entry;
  return nullptr;
}

// Names the elements whose DevOp attribute is checked. Handlers, effects and the other kinds below
// a perk are loaded without that check.
bool isCatalogueKind(const char* name) {
  return std::strcmp(name, "PerkClass") == 0 || std::strcmp(name, "Perk") == 0 || std::strcmp(name, "Assist") == 0 ||
         std::strcmp(name, "Jumpsuit") == 0 || std::strcmp(name, "Livery") == 0;
}

// Never returns null, so makeNode can compare the result with strcmp and print it.
const char* typeOf(const KtIXmlTreeNode& element) {
  const char* type = element.getAttributeValue("Type");
  return type != nullptr ? type : "";
}
} // namespace

PerkNodesDatabase::PerkNodesDatabase(KtMemoryMapManager* maps, KtConfigStore* config)
    : PerkNodesDatabase(maps != nullptr ? maps->findPool("UPDATE", "PERKS_DATABASE") : nullptr,
                        maps != nullptr ? maps->findPool("UPDATE", "GAMEPLAY_SCRATCH") : nullptr, 1) {
  // Runs after the delegated constructor has already set mode 1, so a null config leaves that mode
  // in place.
  if (config != nullptr) (void)config->getInt("Game.PerkMode", m_perkMode, 1);  // a bad value keeps mode 1
}

PerkNodesDatabase::PerkNodesDatabase(KtIAllocPool* nodePool, KtIAllocPool* scratchPool, int32_t perkMode)
    : m_nodePool(nodePool), m_scratchPool(scratchPool), m_perkMode(perkMode), m_nodes(nodePool) {
  buildCatalogues();
  s_instance = this;
}

PerkNodesDatabase::~PerkNodesDatabase() {
  // The map holds plain pointers to the nodes, so it is emptied before they are destroyed.
  m_nodes.clear();
  // Walks the chain of made nodes rather than the tree, which also reaches nodes that were never
  // attached to a parent, such as skipped properties. The next link is read before the node
  // holding it is deleted.
  while (m_made != nullptr) {
    PerkBase* node = m_made;
    m_made = node->madeNext;
    ktPoolDelete(m_nodePool, node);
  }
  while (m_texts != nullptr) {
    auto* block = static_cast<TextBlock*>(m_texts);
    m_texts = block->next;
    ktPoolFree(m_nodePool, block);
  }
  ktPoolDelete(m_nodePool, m_perks);
  ktPoolDelete(m_nodePool, m_assists);
  ktPoolDelete(m_nodePool, m_jumpsuits);
  ktPoolDelete(m_nodePool, m_liveries);
  if (s_instance == this) s_instance = nullptr;
}

void PerkNodesDatabase::buildCatalogues() {
  m_perks = ktPoolNew<PerkDatabase>(m_nodePool, m_nodePool);
  m_assists = ktPoolNew<AssistDatabase>(m_nodePool, m_nodePool);
  m_jumpsuits = ktPoolNew<JumpsuitDatabase>(m_nodePool, m_nodePool);
  m_liveries = ktPoolNew<LiveryDatabase>(m_nodePool, m_nodePool);
  // Only warns here; parse refuses to run while a catalogue is null, and makeNode relies on that
  // when it adds a class to m_perks.
  if (m_perks == nullptr || m_assists == nullptr || m_jumpsuits == nullptr || m_liveries == nullptr)
    KtLog::warning("GAME", "Perks: no memory for the catalogues\n");
}

PerkBase* PerkNodesDatabase::findNode(uint32_t id) {
  PerkBase** found = m_nodes.find(id);
  return found != nullptr ? *found : nullptr;
}

KtErrorCode PerkNodesDatabase::registerNode(PerkBase* node) {
  const KtErrorCode code = m_nodes.insert(node->id, node);
  if (code != 0) KtLog::warning("GAME", "Perks: node %u is not registered (%s)\n", node->id, KtError::name(code));
  noteFailure(code);
  return code;
}

void PerkNodesDatabase::unregisterNode(PerkBase* node) {
  auto* found = m_nodes.findNode(node->id);
  // The stored pointer is compared as well as the id, so a node whose own registration failed
  // cannot remove another node held under the same id.
  if (found != nullptr && found->element().value == node) m_nodes.erase(found);
}

// Copies text into the node pool so that it outlives the XML document, which parse deletes when it
// finishes. The text must not be null. One allocation holds header, characters and terminator:
// "abc" takes sizeof(TextBlock) + 4 bytes. Without memory the result is an empty literal and
// m_outOfMemory makes parse report the failure.
const char* PerkNodesDatabase::copyText(const char* text) {
  const uint32_t length = static_cast<uint32_t>(std::strlen(text));
  void* block = m_nodePool != nullptr ? m_nodePool->allocateAligned(static_cast<uint32_t>(sizeof(TextBlock)) + length + 1, 8) : nullptr;
  if (block == nullptr) return m_outOfMemory = true, "";
  static_cast<TextBlock*>(block)->next = static_cast<TextBlock*>(m_texts);
  m_texts = block;
  char* copy = static_cast<char*>(block) + sizeof(TextBlock);
  std::memcpy(copy, text, length + 1);
  return copy;
}

// Mode 0 accepts DevOp 1 and 2, mode 1 accepts only 2.
bool PerkNodesDatabase::devOpAllows(uint32_t devOp) const {
  // other modes and DevOp values fall outside the table: skipped
  if (m_perkMode == 0) return devOp == 1 || devOp == 2;
  if (m_perkMode == 1) return devOp == 2;
  return false;
}

bool PerkNodesDatabase::elementAllowed(const KtIXmlTreeNode& element) const {
  // Stays 0 when the attribute is absent or has no digits, and no mode accepts 0, so such an
  // element is skipped without a warning.
  uint32_t devOp = 0;
  (void)PerkAttributes::readUInt(element, "DevOp", devOp);
  if (devOp > 3) KtLog::warning("GAME", "Perks: the %s with DevOp %u is skipped\n", element.getName(), devOp);
  return devOpAllows(devOp);
}

// Advances at most one step per call and returns 1 once finished, so the caller repeats it until
// then. With null groups the waits pass at once: four calls return 0 and the fifth returns 1.
int32_t PerkNodesDatabase::load(FileGroupSystem* groups) {
  switch (m_loadStep) {
    case 0:
      if (groups != nullptr) groups->loadBatch(kFileGroup);
      m_loadStep = 1;
      return 0;
    case 1:
      if (groups == nullptr || groups->getBatchState(kFileGroup) == FileGroupSystem::kBatchLoaded) m_loadStep = 2;
      return 0;
    case 2:
      // A failed parse is logged but does not stop the sequence; the batch is still unloaded and
      // load still ends with 1.
      if (KtErrorCode code = parseAsset()) KtLog::outputArgs("GAME", "Perks: the perk data did not load (%s)\n", KtError::name(code));
      if (groups != nullptr) groups->unloadBatch(kFileGroup);
      m_loadStep = 3;
      return 0;
    case 3:
      if (groups == nullptr || groups->getBatchState(kFileGroup) == FileGroupSystem::kBatchUnloaded) m_loadStep = 4;
      return 0;
    default: return 1;
  }
}

KtErrorCode PerkNodesDatabase::parseAsset() {
  KtDSTAsset* found = m_finder != nullptr ? m_finder(m_finderContext, Utils::md5NameHash(kAssetName)) : nullptr;
  // The type is checked before the static_cast below, which would not detect another kind of
  // asset.
  if (found == nullptr || !KtObjectTypeInfo::isA(found->getType(), &KtXmlAsset::s_typeInfo))
    return KT_FAIL(KtErr::kNotFound, "Perks: no XML asset %s", kAssetName);
  // The reference taken here is held until the reader has been ended, and is released on success
  // and failure alike.
  auto* asset = static_cast<KtXmlAsset*>(found);
  (void)asset->addRef();
  (void)asset->stream.rewind();  // a memory stream always rewinds
  const KtErrorCode code = parse(asset->reader);
  (void)asset->reader.end();  // a begun reader refuses to begin again
  (void)asset->release();
  return code;
}

KtErrorCode PerkNodesDatabase::parse(KtIXmlReader& reader) {
  KT_FAIL_IF(m_scratchPool == nullptr || m_nodePool == nullptr || m_perks == nullptr || m_assists == nullptr ||
                 m_jumpsuits == nullptr || m_liveries == nullptr,
             KtErr::kNoMemory, "Perks: no pools for the perk data");
  // The document lives in the scratch pool only for this call; whatever the nodes keep must be
  // copied out of it, as copyText does.
  KtXmlDocument* document = ktPoolNew<KtXmlDocument>(m_scratchPool, m_scratchPool, reader, kStringPoolSize);
  KT_FAIL_IF(document == nullptr, KtErr::kNoMemory, "Perks: no memory for the perk data document");
  KtErrorCode code = document->getLoadResult();
  const KtIXmlTreeNode* root = code == 0 ? document->getRootElement() : nullptr;
  if (code != 0) KtLog::warning("GAME", "Perks: the perk data is not readable XML (%s)\n", KtError::name(code));
  // Scans the root's children once per kind, so every PerkClass is numbered before the first
  // Assist, wherever they stand in the file.
  for (const char* kind : kRootKinds)
    for (const KtIXmlTreeNode* child = root != nullptr ? root->getFirstChild() : nullptr; child != nullptr; child = child->getNextSibling())
      if (child->getNodeType() == KtIXmlTreeNode::kElement && std::strcmp(child->getName(), kind) == 0 && elementAllowed(*child))
        (void)loadElement(*child, nullptr, 0);
  ktPoolDelete(m_scratchPool, document);
  // Running out of node memory does not stop the walk, so it is reported here, and only when
  // reading the XML gave no earlier error. Nodes made up to that point remain.
  if (m_outOfMemory && code == 0) code = KT_FAIL(KtErr::kNoMemory, "Perks: the perk data did not fit its pool");
  return code;
}

template <class T>
T* PerkNodesDatabase::make() {
  T* node = ktPoolNew<T>(m_nodePool);
  if (node == nullptr) return m_outOfMemory = true, nullptr;
  // Linked in as soon as it exists, so the destructor owns the node whatever happens to it later
  // in loading.
  node->madeNext = m_made;
  m_made = node;
  return node;
}

// Picks the class from the element name and, for some kinds, the Type attribute. A null result
// means either no memory or an unknown type; loadElement then skips the whole subtree.
PerkBase* PerkNodesDatabase::makeNode(const KtIXmlTreeNode& element) {
  const char* name = element.getName();
  const char* type = typeOf(element);
  auto is = [](const char* a, const char* b) { return std::strcmp(a, b) == 0; };
  if (is(name, "PerkClass")) {
    PerkClass* perkClass = make<PerkClass>();
    // The class enters the catalogue before its attributes are read, so at this point its id is
    // still 0.
    if (perkClass != nullptr) m_perks->addClass(perkClass);
    return perkClass;
  }
  if (is(name, "Perk")) return make<PerkDescription>();
  if (is(name, "Assist")) return make<AssistDescription>();
  if (is(name, "Jumpsuit")) return make<JumpsuitDescription>();
  if (is(name, "Livery")) return make<LiveryDescription>();
  if (is(name, "Handler")) return make<PerkHandler>();
  if (is(name, "Effect")) return make<PerkEffect>();
  if (is(name, "Repeater")) return make<PerkRepeater>();
  if (is(name, "Filter")) {
    if (is(type, "Dice")) return make<PerkFilterDice>();
    if (is(type, "Flag")) return make<PerkFilterFlag>();
    if (is(type, "Property")) return make<PerkFilterProperty>();
  } else if (is(name, "Action")) {
    if (is(type, "EffectCancel")) return make<PerkActionCancel>();
    if (is(type, "StackKick")) return make<PerkActionKick>();
    if (is(type, "EffectStop")) return make<PerkActionPause>();
    if (is(type, "EffectPlay")) return make<PerkActionPlay>();
    if (is(type, "EffectReset")) return make<PerkActionReset>();
    if (is(type, "StackSet")) return make<PerkActionSetStack>();
  } else if (is(name, "Instant")) {
    // Instants are created by PerkInstants instead of make, so the memory flag and the teardown
    // chain are handled by hand here.
    PerkInstant* instant = PerkInstants::make(type, m_nodePool);
    if (instant == nullptr) return m_outOfMemory = true, nullptr;
    // Compares the exact type, so only the plain instant matches and not one derived from it. The
    // node is kept despite the warning.
    if (instant->getType() == &PerkInstant::s_typeInfo) KtLog::warning("GAME", "Perks: an Instant of type \"%s\" does nothing\n", type);
    instant->madeNext = m_made;
    m_made = instant;
    return instant;
  } else if (is(name, "Property")) {
    if (is(type, "Flag")) return make<PerkPropertyFlag>();
    if (is(type, "Value")) return make<PerkPropertyValueDefault>();
    // Any other Type, including an absent one, becomes a stack property without a warning.
    return make<PerkPropertyValueStack>();
  }
  // an unknown Action or Filter comes with its subtree
  KtLog::warning("GAME", "Perks: the %s of type \"%s\" is skipped with what it holds\n", name, type);
  return nullptr;
}

PerkBase* PerkNodesDatabase::loadElement(const KtIXmlTreeNode& element, PerkNode* parent, uint32_t depth) {
  // Roots are depth 0, so levels 0 to kMaxDepth - 1 are loaded; this also bounds the recursion
  // between loadElement and loadChildren.
  if (depth >= kMaxDepth) {
    KtLog::warning("GAME", "Perks: the %s nested deeper than %u is skipped\n", element.getName(), kMaxDepth);
    return nullptr;
  }
  PerkBase* node = makeNode(element);
  if (node == nullptr) return nullptr;
  // The id is taken only once a node exists, so elements makeNode rejects use no number, while a
  // property dropped below leaves a gap. The node is not attached yet, so its load cannot rely on
  // parent.
  node->load(element, ++m_nextId, *this);
  // a property whose code is not in its table would index past the flags or slots
  if (const auto* property = dynamic_cast<const PerkProperty*>(node); property != nullptr && !property->isUsable()) {
    KtLog::warning("GAME", "Perks: property %u names no known flag or value and is skipped\n", node->id);
    node->unregister(*this);
    return nullptr;
  }
  // Attached before its children are read, so ancestors are already linked while descendants load.
  if (parent != nullptr) parent->append(node);
  if (auto* withChildren = dynamic_cast<PerkNode*>(node)) loadChildren(element, withChildren, depth + 1);
  return node;
}

void PerkNodesDatabase::loadChildren(const KtIXmlTreeNode& element, PerkNode* node, uint32_t depth) {
  const ChildKinds* kinds = childKindsOf(element.getName());
  if (kinds == nullptr) return;  // filters' children are read by their element name below
  // One pass over the children per kind gives table order, not file order. If a Handler has id 5
  // and lists an Effect before an Instant, the Instant gets 6 and the Effect 7.
  for (const char* kind : kinds->kinds) {
    if (kind == nullptr) break;
    for (const KtIXmlTreeNode* child = element.getFirstChild(); child != nullptr; child = child->getNextSibling()) {
      if (child->getNodeType() != KtIXmlTreeNode::kElement || std::strcmp(child->getName(), kind) != 0) continue;
      // Among the kinds in the table this concerns only Perk inside PerkClass; the root kinds were
      // checked in parse.
      if (isCatalogueKind(kind) && !elementAllowed(*child)) continue;
      (void)loadElement(*child, node, depth);
    }
  }
}
