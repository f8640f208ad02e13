// The component "NetComponent": marks a world object as network-synchronised, gathers the
// synchronisable and predictable parts of its sibling components, and packs rotations for
// network messages into the 32-bit word of `KtNetOrientation`.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/time/kt_timer.h"
#include "world/kt_game_component.h"

struct KtBitStream;
struct KtQuaternion;
class KtINetSynchronisable;

// Implemented by components whose state a peer predicts between updates (type "INetPredictable").
class KtINetPredictable {
public:
  static KtObjectTypeInfo s_typeInfo;
  virtual ~KtINetPredictable() = default;
};

// Whether the game runs networked; the module that registers the net factory owns it.
struct KtNetworkState {
  bool networked = false;
};

class KtNetComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  // What the component keeps of its object while synchronised.
  struct SyncRecord {
    explicit SyncRecord(KtIAllocPool* pool) : synchronisables(pool), predictables(pool) {}
    KtVector<KtINetSynchronisable*> synchronisables;
    KtVector<KtINetPredictable*> predictables;
    KtTimer timers[2];
    bool localControl = false;
  };

  KtNetComponent(bool syncEnabled, KtIAllocPool* syncAllocator) : m_syncEnabled(syncEnabled), m_syncAllocator(syncAllocator) {}
  ~KtNetComponent() override;

  // Reads "syncWorldObject" (87 without it); when synchronised, makes the record from the
  // siblings (a refused record turns synchronisation off, 12 reported, and initialise goes on).
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  [[nodiscard]] KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;

  // True without a record or when this peer controls the object.
  static bool isLocallyControlled(const KtNetComponent* component);
  // The rotation word of `KtNetOrientation`, for the net component's users.
  static uint32_t packQuaternion(const KtQuaternion& q);
  static KtQuaternion unpackQuaternion(uint32_t word);
  static bool writeQuaternion(KtBitStream& writer, const KtQuaternion& q);
  // False, and the rotation of word 0 ((1, 0, 0, 0)), when the tag or the word does not read.
  static bool readQuaternion(KtBitStream& reader, KtQuaternion& out);

  bool isSyncEnabled() const { return m_syncEnabled; }
  bool isActive() const { return m_active; }
  uint8_t getSyncWorldObject() const { return m_syncWorldObject; }
  const SyncRecord* getSyncRecord() const { return m_sync; }

private:
  void releaseRecord();
  void gatherSiblings();

  bool m_syncEnabled;
  bool m_active = false;
  uint8_t m_syncWorldObject = 0;
  KtIAllocPool* m_syncAllocator;
  SyncRecord* m_sync = nullptr;
};

// The factory, with the two words the registering module sets.
class KtNetComponentFactory : public KtGameComponentFactory {
public:
  KtNetComponentFactory() : KtGameComponentFactory(KtNetComponent::s_typeInfo) {}
  KtGameComponent* createComponent() override;

  KtIAllocPool* syncAllocator = nullptr;
  const KtNetworkState* networkState = nullptr;
};
