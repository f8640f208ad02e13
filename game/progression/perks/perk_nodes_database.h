// All perks, play assists, outfits and liveries of the session: the perk data file loaded once
// into node graphs that every device numbers the same way, with the four catalogues over them.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"

#include <cstdint>

class AssistDatabase;
class FileGroupSystem;
class JumpsuitDatabase;
class KtConfigStore;
class KtDSTAsset;
class KtIAllocPool;
class KtIXmlReader;
class KtIXmlTreeNode;
class KtMemoryMapManager;
class LiveryDatabase;
class PerkBase;
class PerkDatabase;
class PerkNode;

class PerkNodesDatabase {
  KT_DECLARE_ROOT_TYPE()

public:
  static constexpr const char* kAssetName = "vaid://vyr_package/gamedataxml/perkdata.genericxml";
  static constexpr int32_t kFileGroup = 10;
  static constexpr uint32_t kStringPoolSize = 0x100000;
  static constexpr uint32_t kMaxDepth = 32;  // nesting past it is skipped: a file cannot exhaust the stack
  // The XML asset with that 64-bit id, or null (the storage system's asset manager in the game).
  using AssetFinder = KtDSTAsset* (*)(void* context, uint64_t assetId);

  // Reads "Game.PerkMode" (1 by default), takes the pools "PERKS_DATABASE" and
  // "GAMEPLAY_SCRATCH" of "UPDATE" and builds the catalogues; the singleton.
  PerkNodesDatabase(KtMemoryMapManager* maps, KtConfigStore* config);
  PerkNodesDatabase(KtIAllocPool* nodePool, KtIAllocPool* scratchPool, int32_t perkMode);
  // Frees every node, text and catalogue at once.
  virtual ~PerkNodesDatabase();
  PerkNodesDatabase(const PerkNodesDatabase&) = delete;
  PerkNodesDatabase& operator=(const PerkNodesDatabase&) = delete;
  static PerkNodesDatabase* get() { return s_instance; }

  void setAssetFinder(AssetFinder finder, void* context) { m_finder = finder, m_finderContext = context; }
  // One step a frame: the file group loaded, the file parsed, the group released; 1 once done.
  int32_t load(FileGroupSystem* groups);
  int32_t getLoadStep() const { return m_loadStep; }
  // Parses a perk data file (text or binary XML) into nodes; elements it cannot use are skipped
  // with a log line. 0, or the code of a document that did not load (12 without memory).
  [[nodiscard]] KtErrorCode parse(KtIXmlReader& reader);

  PerkBase* findNode(uint32_t id);
  // 0; 17 for an id already registered, 28 when the map is full.
  [[nodiscard]] KtErrorCode registerNode(PerkBase* node);
  void unregisterNode(PerkBase* node);
  uint32_t getNodeCount() const { return m_nodes.count(); }
  // A refusal for want of memory makes the load report 12 once it ends.
  void noteFailure(KtErrorCode code) {
    if (code == KtErr::kNoMemory) m_outOfMemory = true;
  }
  // A copy of text in the node pool, freed with the database ("" without memory).
  const char* copyText(const char* text);
  // Whether an element with that "DevOp" loads in this perk mode: DevOp 2 always, 1 in mode 0.
  bool devOpAllows(uint32_t devOp) const;

  int32_t getPerkMode() const { return m_perkMode; }
  PerkDatabase* getPerkDatabase() const { return m_perks; }
  AssistDatabase* getAssistDatabase() const { return m_assists; }
  JumpsuitDatabase* getJumpsuitDatabase() const { return m_jumpsuits; }
  LiveryDatabase* getLiveryDatabase() const { return m_liveries; }
  KtIAllocPool* getNodePool() const { return m_nodePool; }

private:
  void buildCatalogues();
  KtErrorCode parseAsset();
  // Makes, numbers and loads the node of an element and then its children; null when skipped.
  PerkBase* loadElement(const KtIXmlTreeNode& element, PerkNode* parent, uint32_t depth);
  PerkBase* makeNode(const KtIXmlTreeNode& element);
  void loadChildren(const KtIXmlTreeNode& element, PerkNode* node, uint32_t depth);
  bool elementAllowed(const KtIXmlTreeNode& element) const;
  template <class T>
  T* make();

  static PerkNodesDatabase* s_instance;
  KtIAllocPool* m_nodePool;
  KtIAllocPool* m_scratchPool;
  int32_t m_perkMode = 1;
  int32_t m_loadStep = 0;
  uint32_t m_nextId = 0;
  bool m_outOfMemory = false;
  KtHashMap<uint32_t, PerkBase*> m_nodes;
  PerkBase* m_made = nullptr;  // every node made, newest first
  void* m_texts = nullptr;     // every text copied, newest first
  PerkDatabase* m_perks = nullptr;
  AssistDatabase* m_assists = nullptr;
  JumpsuitDatabase* m_jumpsuits = nullptr;
  LiveryDatabase* m_liveries = nullptr;
  AssetFinder m_finder = nullptr;
  void* m_finderContext = nullptr;
};
