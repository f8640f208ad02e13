// The world objects of the running world: build, activate, archive to a blob, revive, destroy,
// and the saved form of them all ("wobs", "arch", "woin", "wobj" chunks).
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "world/kt_component_init_context.h"
#include "world/kt_property_store.h"

#include <cstdint>

class KtArchiveReader;
class KtArchiveWriter;
class KtGameComponentHierarchy;
class KtGameObjectDefinitions;
class KtIAllocPool;

class KtWorldObjectRecord : public KtPropertyObject {
public:
  static constexpr uint32_t kPersist = 1;
  static constexpr uint32_t kArchive = 2;
  static constexpr uint32_t kArchived = 4;
  static constexpr uint32_t kActive = 0x10;
  static constexpr uint32_t kNetwork = 0x20;

  KtErrorCode publishProperties(KtPropertyStore& store, KtPropertyPath path, uint32_t requestedHash) override;
  // The definition's instance name; "" while archived.
  const char* getName() const;

  KtWorldObjectId id;
  uint32_t flags = 0;
  // Not archived: the definition and the root; archived: the blob.
  KtComponentInitContext* definition = nullptr;
  KtGameComponentHierarchy* root = nullptr;
  uint8_t* blob = nullptr;
  uint32_t blobSize = 0;
};

class KtWorldObjectStore {
public:
  static constexpr uint32_t kArchiveBuffer = 2048;
  static constexpr uint32_t kModeNormal = 0;
  static constexpr uint32_t kModeLoading = 1;

  KtWorldObjectStore(KtIAllocPool* allocator, KtGameObjectDefinitions* definitions, KtPropertyStore* propertyStore);
  ~KtWorldObjectStore();
  KtWorldObjectStore(const KtWorldObjectStore&) = delete;
  KtWorldObjectStore& operator=(const KtWorldObjectStore&) = delete;

  // Builds the object; pending while loading or deferred, else registered and activated.
  [[nodiscard]] KtErrorCode create(const KtWorldObjectId& id, KtComponentInitContext& def, KtWorldObjectRecord*& out,
                                   uint32_t deferred);
  [[nodiscard]] KtErrorCode destroy(KtWorldObjectRecord* record);
  // Keeps the state in a blob of exactly its size and destroys the components.
  [[nodiscard]] KtErrorCode archive(KtWorldObjectRecord* record);
  [[nodiscard]] KtErrorCode revive(KtWorldObjectRecord* record, KtComponentInitContext& def, uint32_t deferred);
  [[nodiscard]] KtErrorCode restoreObject(KtWorldObjectRecord* record, KtArchiveReader& in);
  [[nodiscard]] KtErrorCode activatePending(KtWorldObjectRecord* record);

  KtWorldObjectRecord* findActiveById(const KtWorldObjectId& id) const;
  // The same answer for unique ids, looking first at slot (where the caller found it last), then
  // everywhere; slot is set to where it was found. Checks made every frame stay O(1).
  KtWorldObjectRecord* findActiveById(const KtWorldObjectId& id, uint32_t& slot) const;
  KtWorldObjectRecord* findArchivedById(const KtWorldObjectId& id) const;
  KtWorldObjectRecord* findPendingById(const KtWorldObjectId& id) const;
  // Whether the record is one of the live or pending objects; it is compared, never read.
  bool holds(const KtWorldObjectRecord* record) const;
  // The active or pending record built from def; null when none.
  KtWorldObjectRecord* findByDefinition(const KtComponentInitContext* def) const;
  // Case is ignored; pending and archived records are never answered.
  KtWorldObjectRecord* findActiveByName(const char* name) const;
  [[nodiscard]] KtErrorCode listActive(KtVector<KtWorldObjectRecord*>& out) const;

  [[nodiscard]] KtErrorCode save(KtArchiveWriter& out);
  [[nodiscard]] KtErrorCode load(KtArchiveReader& in);
  KtErrorCode destroyAll();
  KtErrorCode resetForLoad();

  uint32_t getMode() const { return m_mode; }
  uint32_t activeCount() const { return m_active.count(); }
  uint32_t pendingCount() const { return m_pending.count(); }
  uint32_t archivedCount() const { return m_archived.count(); }

private:
  using List = KtVector<KtWorldObjectRecord*>;
  KtErrorCode removeFrom(List& list, KtWorldObjectRecord* record);
  KtErrorCode append(List& list, KtWorldObjectRecord* record);
  KtErrorCode activateRecord(KtWorldObjectRecord* record);
  KtErrorCode deactivateRecord(KtWorldObjectRecord* record);
  KtErrorCode writeState(KtWorldObjectRecord* record, KtArchiveWriter& out);
  KtErrorCode readState(KtWorldObjectRecord* record, KtArchiveReader& in);
  KtErrorCode writeList(KtArchiveWriter& out, const List& list);
  KtErrorCode loadArchived(KtArchiveReader& in);
  KtErrorCode loadLive(KtArchiveReader& in);
  KtErrorCode archiveState(KtWorldObjectRecord* record, uint8_t*& blob, uint32_t& size);
  void freeRecord(KtWorldObjectRecord* record);

  KtIAllocPool* m_allocator;
  KtGameObjectDefinitions* m_definitions;
  KtPropertyStore* m_propertyStore;
  uint32_t m_mode = kModeNormal;
  List m_active;
  List m_pending;
  List m_archived;
};
