// Reading placement files into the placement layers, and the load's file choice.
#include "race/placement/world_object_placement_system.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_container.h"
#include "base/value/kt_value_map.h"
#include "base/value/kt_value_type.h"
#include "base/xml/kt_i_xml_reader.h"
#include "base/xml/kt_xml_attribute_binding.h"
#include "framework/game_module.h"
#include "framework/launch_service_stand_ins.h"
#include "framework/message_system.h"

#include <cstdio>
#include <cstring>
#include <string>

// Turns up to two placement files, one for the race mode and one for the performance tier, into
// objects held by the layer systems. prepareLoad picks the files and loadPlacements then reads
// them twice: first for the declared counts that size the layers, then for the instances. Control
// runs down from readFile through readLayer and readInstance to offer, with one XML reader whose
// open element has to match at each level. The override maps the layers ask to keep are owned here
// until unload, which also runs on the world-unload message and at shutdown.
KT_DEFINE_TYPE(WorldObjectPlacementSystem, "WorldObjectPlacementSystem", &RaceGameSubsystem::s_typeInfo);

namespace {
using Entry = KtXmlAttributeBindingEntry;
// The position in this table is the layer number: readLayer searches it for the file's text, and
// offer compares the result with each system's layerType.
const char* const kLayerNames[kWOPSLayerCount] = {"Object", "DataPoint"};
WorldObjectPlacementSystem* g_placement = nullptr;

KtIAllocPool* orDefault(KtIAllocPool* heap) { return heap != nullptr ? heap : &KtMemorySystem::getDefault(); }

// The next child element of the open one, entered; 83 when none is left.
KtErrorCode nextElement(KtIXmlReader& reader, const char*& name) {
  // On failure name is left as it was, so callers test the code before they look at it. An element
  // without text gives an empty string, which keeps the callers' strcmp valid.
  KtXmlReaderNode node;
  if (KtErrorCode code = reader.findNodeOfType(node, KtXmlReaderNode::kElement)) return code;
  name = node.text != nullptr ? node.text : "";
  return 0;
}

// The engine's 16-byte id from its text; a text that is not one leaves the id zero.
void readUniqueId(const char* text, uint8_t (&out)[16]) {
  // The lookup runs once, on the first call, and its result is kept, so the value type has to be
  // registered before the first instance is read.
  static const KtValueType* const type = KtValueType::findByName(KtShortName("worldobjectid"));
  if (text == nullptr || type == nullptr) return;
  KtOwnedValue value(*type);
  if (value.fromText(text) == 0) std::memcpy(out, value.getConstData(), sizeof(out));
  else KtLog::warning("GAME", "WOPS: unique id \"%s\" is not one\n", text);
}
} // namespace

// Both layers and the kept list draw on m_heap, which is therefore resolved and initialised before
// them. layerSystems holds addresses of this object's own members, and the newest system made is
// the one get() returns.
WorldObjectPlacementSystem::WorldObjectPlacementSystem(KtIAllocPool* heap)
    : m_heap(orDefault(heap)), m_objects(m_heap, nullptr), m_dataPoints(m_heap),
      layerSystems{&m_objects, &m_dataPoints}, keptOverrides(m_heap) {
  (void)keptOverrides.setCapacity(0, WOPSGameObjectSystem::kMaxObjects);  // sets only the bound
  g_placement = this;
}

// Goes through destroyKept even after a shutdown, when the list is already empty. The global is
// cleared only if it still points here, so destroying an older system does not unhook a newer one.
WorldObjectPlacementSystem::~WorldObjectPlacementSystem() {
  destroyKept();
  if (g_placement == this) g_placement = nullptr;
}

GameSubsystem* WorldObjectPlacementSystem::make(KtIAllocPool* heap) { return ktPoolNew<WorldObjectPlacementSystem>(heap, heap); }

WorldObjectPlacementSystem* WorldObjectPlacementSystem::get() { return g_placement; }

KtErrorCode WorldObjectPlacementSystem::initialise() {
  // A control put in place through setObjectControl stays. Otherwise the game's control has to
  // reach the object layer before the layers start below.
  if (!m_controlSet && owner != nullptr) {
    m_worldControl = RaceWorldObjectControl(owner->getKtWorldObjectControlModule());
    m_objects.setControl(&m_worldControl);
  }
  for (WOPSSystemBase* layer : layerSystems)
    KT_FAIL_IF(!layer->initialise(), KtErr::kMissingObject, "WorldObjectPlacementSystem: a layer did not start");
  MessageSystem* bus = MessageSystem::get();
  // A non-zero hash marks a live subscription, so a second initialise does not subscribe again. A
  // failed subscription costs only the automatic unload, hence a warning and not an error.
  if (bus != nullptr && unloadDelegate.hash == 0 && bus->subscribe("WORLD_UNLOAD_BEGIN", &unloadDelegate) != 0)
    KtLog::warning("GAME", "WorldObjectPlacementSystem: world unloads will not be heard\n");
  return 0;
}

KtErrorCode WorldObjectPlacementSystem::shutdown() {
  MessageSystem* bus = MessageSystem::get();
  if (unloadDelegate.hash != 0 && bus != nullptr) bus->unsubscribe(unloadDelegate.hash, &unloadDelegate);
  // Cleared even when there was no bus to tell, so that a later initialise subscribes afresh.
  unloadDelegate.hash = 0;
  // Objects go while the layers are still running; only then are the layers shut down.
  unload();
  for (WOPSSystemBase* layer : layerSystems) layer->shutdown();
  return 0;
}

const char* WorldObjectPlacementSystem::placementModeName(const char* raceMode) {
  if (raceMode == nullptr) return "";
  // The names are compared by hash, so case counts: "boss" is not "Boss" and comes back unchanged.
  // Apart from the two mapped modes the caller's own pointer is returned, valid only as long as
  // the caller's text.
  const uint32_t hash = KtHash::djb2(raceMode);
  return hash == KtHash::djb2("Boss") || hash == KtHash::djb2("Challenge") ? "Race" : raceMode;
}

const char* WorldObjectPlacementSystem::tierName(uint32_t tier) {
  static const char* const kTiers[] = {"low", "medium", "high", "veryhigh"};
  return kTiers[tier < 3 ? tier : 3];
}

void WorldObjectPlacementSystem::groupName(char* out, uint32_t size, const char* baseName, const char* fileName, bool perf) {
  // Cuts the name to size, terminator included. Base "harbour" and file "high" with perf set give
  // "wops_harbour_perf_high".
  std::snprintf(out, size, perf ? "wops_%s_perf_%s" : "wops_%s_%s", baseName, fileName);
}

void WorldObjectPlacementSystem::assetName(char* out, uint32_t size, const char* baseName, const char* fileName, bool perf) {
  std::snprintf(out, size,
                perf ? "vaid://vyr_package/wops/%s/wops_%s_perf_%s.genericxml" : "vaid://vyr_package/wops/%s/wops_%s_%s.genericxml",
                baseName, baseName, fileName);
}

// Slot 0 is the race mode's file and slot 1 the tier's, which is why i == 1 selects the perf
// names. Each slot's flag is cleared first, so nothing found for an earlier load carries over.
// Without a known callback no file is found.
bool WorldObjectPlacementSystem::prepareLoad(const LoadRequest& request, GroupKnown known, void* context) {
  const char* const files[kMaxFiles] = {request.raceModeFileName, request.perfFileName};
  const char* base = request.baseName != nullptr ? request.baseName : "";
  for (uint32_t i = 0; i < kMaxFiles; ++i) {
    m_found[i] = false;
    if (files[i] == nullptr) continue;  // no "WOPS" values for the mode, no group for the tier
    groupName(m_groups[i], kNameSize, base, files[i], i == 1);
    assetName(m_assets[i], kNameSize, base, files[i], i == 1);
    m_found[i] = known != nullptr && known(context, m_groups[i]);
  }
  return getGroupCount() > 0;
}

const char* WorldObjectPlacementSystem::getGroup(uint32_t i) const {
  // i counts down only on found slots, because the && skips the decrement for the others. With
  // only the tier's file found, getGroup(0) passes slot 0 with i still 0 and returns slot 1;
  // getGroup(1) returns null.
  for (uint32_t f = 0; f < kMaxFiles; ++f)
    if (m_found[f] && i-- == 0) return m_groups[f];
  return nullptr;
}

uint32_t WorldObjectPlacementSystem::readDeclaredCount(KtIXmlReader& reader) {
  // Any failure here, from a missing root to an unreadable count, gives 0, and loadPlacements
  // skips a file whose count is 0.
  reader.reset();
  KtXmlReaderNode node;
  if (reader.begin() != 0 || reader.findNode(node, KtXmlReaderNode::kElement, "GameMode") != 0) return 0;
  uint32_t count = 0;
  KtXmlAttributeBinding<1> binding;
  binding.entries[0] = {Entry::kUInt32, "WorldObjectCount", &count, 0, 0};
  binding.count = 1;
  return binding.read(reader, nullptr) == 0 ? count : 0;
}

KtErrorCode WorldObjectPlacementSystem::loadPlacements(PlacementFileSource& files) {
  // The launch names the types this load skips (the gates outside a race that has them): once.
  for (const std::string& type : WorldObjectPlacement::s_excluded) {
    m_objects.excludeTemplate(type.c_str());
    KtLog::outputArgs("GAME", "WOPS: the launch excludes %s\n", type.c_str());
  }
  WorldObjectPlacement::reset();
  uint64_t ids[kMaxFiles] = {};
  uint32_t counts[kMaxFiles] = {};
  uint32_t total = 0;
  // First pass: only the root's count is read. Each file is closed again and reopened for the
  // second pass, since the layers have to be prepared with the total of both before the first
  // instance arrives.
  for (uint32_t f = 0; f < kMaxFiles; ++f) {
    if (!m_found[f]) continue;
    ids[f] = KtHash::md5Id64(m_assets[f]);
    KtIXmlReader* reader = files.open(ids[f]);
    if (reader == nullptr) continue;  // the race runs without them
    counts[f] = readDeclaredCount(*reader);
    files.close(ids[f]);
    // the counts size the index table: a file may not push it past its bound
    if (counts[f] > WOPSGameObjectSystem::kMaxObjects - total) {
      (void)KT_FAIL(KtErr::kOutOfRange, "WOPS: %s declares %u objects, more than %u", m_assets[f], counts[f],
                    WOPSGameObjectSystem::kMaxObjects);
      counts[f] = 0;
    }
    total += counts[f];
  }
  for (WOPSSystemBase* layer : layerSystems)
    if (!layer->prepare(total)) return KtError::setLast(KtErr::kNoMemory);
  // Second pass: a failing file does not stop the next one, and the first error is the one
  // returned.
  KtErrorCode result = 0;
  uint32_t base = 0;
  for (uint32_t f = 0; f < kMaxFiles; ++f) {
    if (counts[f] == 0) continue;
    KtIXmlReader* reader = files.open(ids[f]);
    if (reader == nullptr) continue;
    const KtErrorCode code = readFile(*reader, base, counts[f]);
    files.close(ids[f]);
    if (code != 0 && result == 0) result = code;
    // Moves on by the declared count even if the file failed halfway, so the next file's indices
    // do not depend on how much was read. If the first file declares 40, wopsid 3 in the second
    // becomes index 43.
    base += counts[f];
  }
  // Runs after a failed file too, so that the objects already made are finalised.
  for (WOPSSystemBase* layer : layerSystems) (void)layer->finalise();
  return result;
}

KtErrorCode WorldObjectPlacementSystem::readFile(KtIXmlReader& reader, uint32_t base, uint32_t declared) {
  reader.reset();
  KtXmlReaderNode node;
  KT_FAIL_IF(reader.begin() != 0 || reader.findNode(node, KtXmlReaderNode::kElement, "GameMode") != 0, KtErr::kIoError,
             "WOPS: no GameMode element");
  uint32_t layers = 0;
  KtXmlAttributeBinding<1> binding;
  binding.entries[0] = {Entry::kUInt32, "LayerCount", &layers, 0, 0};
  binding.count = 1;
  if (KtErrorCode code = binding.read(reader, nullptr)) return code;
  // One budget for the whole file, passed by reference through the layers. Once it is used up, the
  // remaining layers are not opened.
  uint32_t remaining = declared;
  for (uint32_t i = 0; i < layers && remaining > 0; ++i) {
    const char* name = nullptr;
    if (nextElement(reader, name) != 0) break;  // fewer layers than said: what came is placed
    KT_FAIL_IF(std::strcmp(name, "AssignedLayer") != 0, KtErr::kIoError, "WOPS: %s where a layer belongs", name);
    if (KtErrorCode code = readLayer(reader, base, remaining)) return code;
    // Steps back out to GameMode; without it the next search would start inside the layer just
    // read.
    if (KtErrorCode code = reader.leaveNode()) return code;
  }
  return 0;
}

// Reads one layer's instances against the file's shared budget. If a file declares 10 and has two
// layers of 6, the first leaves 4; the second places 4, then warns and returns success, so what
// was read stands.
KtErrorCode WorldObjectPlacementSystem::readLayer(KtIXmlReader& reader, uint32_t base, uint32_t& remaining) {
  uint32_t count = 0;
  char type[32] = {};
  KtXmlAttributeBinding<2> binding;
  binding.entries[0] = {Entry::kUInt32, "WorldObjectCount", &count, 0, 0};
  binding.entries[1] = {Entry::kTextBuffer, "LayerType", type, 0, sizeof(type)};
  binding.count = 2;
  if (KtErrorCode code = binding.read(reader, nullptr)) return code;
  // Ends at kWOPSLayerCount when no name matches, and that value is refused below before it can be
  // used as a layer.
  uint32_t layer = 0;
  while (layer < kWOPSLayerCount && std::strcmp(type, kLayerNames[layer]) != 0) ++layer;
  KT_FAIL_IF(layer == kWOPSLayerCount, KtErr::kBadNumber, "WOPS: unknown layer type \"%s\"", type);
  // the file's count was what the table was sized for: instances past it are not read
  for (uint32_t i = 0; i < count; ++i) {
    if (remaining == 0) {
      KtLog::warning("GAME", "WOPS: more instances than the file declares, the rest skipped\n");
      return 0;
    }
    --remaining;
    if (KtErrorCode code = readInstance(reader, layer, base)) return code;
  }
  return 0;
}

// Expects the reader inside the layer and, on success, leaves it there, ready for the next
// instance. On an error the reader stays where it stopped, which is fine because every caller up
// to readFile gives up the file.
KtErrorCode WorldObjectPlacementSystem::readInstance(KtIXmlReader& reader, uint32_t layer, uint32_t base) {
  const char* name = nullptr;
  KT_FAIL_IF(nextElement(reader, name) != 0 || std::strcmp(name, "instance") != 0, KtErr::kMissingObject,
             "WOPS: an instance is missing");
  WOPSInstance instance;
  char instanceName[64] = {}, uniqueId[64] = {};
  uint32_t wopsId = 0xFFFFFFFFu;  // absent: no place in the table
  KtXmlAttributeBinding<4> binding;
  binding.entries[0] = {Entry::kTextBuffer, "name", instanceName, 0, sizeof(instanceName)};
  binding.entries[1] = {Entry::kTextBuffer, "uniqueid", uniqueId, 0, sizeof(uniqueId)};
  binding.entries[2] = {Entry::kTextBuffer, "template", instance.templateName, 0, sizeof(instance.templateName)};
  binding.entries[3] = {Entry::kUInt32, "wopsid", &wopsId, 0, 0};
  binding.count = 4;
  uint32_t seen = 0;
  const KtErrorCode bound = binding.read(reader, &seen);
  // Bits 0 and 2 stand for the name and template entries. This comes before the test of bound so
  // that a missing one is reported with its own code; uniqueid and wopsid may be absent.
  KT_FAIL_IF((seen & 0x5) != 0x5, KtErr::kMissingObject, "WOPS: an instance without name or template");
  if (bound != 0) return bound;
  KT_FAIL_IF(nextElement(reader, name) != 0 || std::strcmp(name, "overrides") != 0, KtErr::kIoError,
             "WOPS: instance %s has no overrides", instanceName);
  readUniqueId(uniqueId[0] != 0 ? uniqueId : nullptr, instance.uniqueId);
  instance.name = instanceName;
  // past the table whatever the base: the object system refuses it by its index
  const uint64_t index = static_cast<uint64_t>(wopsId) + base;
  instance.placementIndex = index > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(index);
  KtValueMap* overrides = ktPoolNew<KtValueMap>(m_heap, m_heap);
  KT_FAIL_IF(overrides == nullptr, KtErr::kNoMemory, "WOPS: no room for the overrides of %s", instanceName);
  KtErrorCode code = KtValueContainer::readXml(*overrides, reader);
  if (code == 0) {
    KtOwnedValue id(*KtValueType::findByName(KtShortName("int32")));
    // The overrides carry the index as a signed number, so an instance without a place is stored
    // as -1.
    const int32_t asInt = static_cast<int32_t>(instance.placementIndex);
    id.set(&asInt);
    (void)overrides->addValueCopy(KtShortName("WOPSUniqueId"), id);  // a file's own value of that name stays
    // Ownership of the map passes to offer, which may already have destroyed it on return; it must
    // not be touched after this call. When reading it failed, it is destroyed here instead.
    offer(layer, instance, overrides, code);
  } else {
    overrides->destroy();
  }
  // The two leaves undo the two nextElement calls above. An error set by offer skips them and ends
  // the file.
  if (code == 0) code = reader.leaveNode();  // overrides
  if (code == 0) code = reader.leaveNode();  // instance
  return code;
}

// Hands the instance to the systems of its layer and settles who owns the map: it goes on the kept
// list if a system set keep, and is destroyed otherwise. failed keeps an earlier error and is set
// only when a system refuses the instance.
void WorldObjectPlacementSystem::offer(uint32_t layer, const WOPSInstance& instance, KtValueMap* overrides, KtErrorCode& failed) {
  bool keep = false;
  for (WOPSSystemBase* system : layerSystems)
    if (system->layerType == layer && !system->addInstance(instance, overrides, keep) && failed == 0)
      failed = KtError::setLast(KtErr::kNoMemory);
  if (keep && keptOverrides.append(overrides) == 0) return;
  overrides->destroy();
}

void WorldObjectPlacementSystem::destroyKept() {
  // The list holds plain pointers, so each map is destroyed by hand. Clearing it afterwards makes
  // a repeated call harmless.
  for (uint32_t i = 0; i < keptOverrides.count(); ++i) keptOverrides[i]->destroy();
  keptOverrides.clear();
}

void WorldObjectPlacementSystem::unload() {
  // The layers unload first, because the objects in them may still use the maps destroyed next.
  for (WOPSSystemBase* layer : layerSystems) (void)layer->unload();
  destroyKept();
}
