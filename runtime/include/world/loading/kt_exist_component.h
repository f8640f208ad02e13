// Existence links between world objects: a component asks its object's exist component for a
// link to another object's id; the link resolves when both objects exist, returns to pending
// when either leaves and resolves again when it comes back. The exist component also carries
// the object's tags.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "base/value/kt_short_name.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_component.h"

class KtExistComponent;
class KtTagIndex;

// World-object ids as hash keys: lookup3 over the sixteen bytes, ordered bytewise.
template <>
struct KtHashKey<KtWorldObjectId> {
  static uint32_t hash(const KtWorldObjectId& id) {
    uint32_t h = 0;
    for (uint32_t i = 0; i < sizeof(id.bytes); i += 4)
      h ^= KtKeyHash::word(uint32_t(id.bytes[i]) | uint32_t(id.bytes[i + 1]) << 8 | uint32_t(id.bytes[i + 2]) << 16 |
                           uint32_t(id.bytes[i + 3]) << 24) + i;
    return h;
  }
  static int compare(const KtWorldObjectId& a, const KtWorldObjectId& b);
};

// Implemented by components that hear about their object's links, given out by getInterface
// for KtILinkable::s_typeInfo. The instance passed is the other object's root component.
class KtILinkable {
public:
  static KtObjectTypeInfo s_typeInfo;
  virtual ~KtILinkable() = default;
  // An outgoing link of my object now reaches target.
  [[nodiscard]] virtual KtErrorCode linkAdded(KtGameComponentHierarchy* target, const KtShortName& name) = 0;
  // Another object's link now reaches my object.
  [[nodiscard]] virtual KtErrorCode incomingLinkAdded(KtILinkable* source, const KtShortName& name) = 0;
  [[nodiscard]] virtual KtErrorCode linkRemoved(KtGameComponentHierarchy* target, const KtShortName& name) = 0;
  [[nodiscard]] virtual KtErrorCode incomingLinkRemoved(KtILinkable* source, const KtShortName& name) = 0;
};

// The links of all objects, owned by the world-object module; one registered exist component
// per world-object id.
class KtExistLinkTable {
public:
  explicit KtExistLinkTable(KtIAllocPool* pool);
  // Reports 48 for each list that is not empty.
  ~KtExistLinkTable();
  KtExistLinkTable(const KtExistLinkTable&) = delete;
  KtExistLinkTable& operator=(const KtExistLinkTable&) = delete;

  // Adds a pending link and resolves what can be; 12 when it finds no room.
  [[nodiscard]] KtErrorCode addLink(const KtWorldObjectId& owner, const KtWorldObjectId& target, const KtShortName& name);
  // Removes every equal pending and resolved link, telling both sides of resolved ones.
  [[nodiscard]] KtErrorCode removeLink(const KtWorldObjectId& owner, const KtWorldObjectId& target,
                                       const KtShortName& name);
  // 17 when another component already has the id (this one stays unregistered).
  [[nodiscard]] KtErrorCode registerComponent(KtExistComponent* component);
  // Resolved links of the component go back to pending; 2 when it was not registered.
  [[nodiscard]] KtErrorCode unregisterComponent(KtExistComponent* component);
  [[nodiscard]] KtErrorCode resolvePending();

  uint32_t pendingCount() const { return m_pending.count(); }
  uint32_t resolvedCount() const { return m_resolved.count(); }
  uint32_t registeredCount() const { return m_registered.count(); }

private:
  struct Pending {
    KtWorldObjectId owner;
    KtWorldObjectId target;
    KtShortName name;
  };
  struct Resolved {
    KtExistComponent* owner;
    KtExistComponent* target;
    KtShortName name;
  };

  KtExistComponent* findRegistered(const KtWorldObjectId& id) const;
  [[nodiscard]] KtErrorCode resolveOne(uint32_t index, KtExistComponent* owner, KtExistComponent* target, bool& stop);

  KtIAllocPool* m_pool;
  KtVector<KtExistComponent*> m_registered;
  // The registered components by id: a world of thousands of objects registers each in
  // constant time instead of a walk of everyone registered.
  mutable KtHashMap<KtWorldObjectId, KtExistComponent*> m_byId;  // mutable: its look-up is not const
  KtVector<Pending> m_pending;
  KtVector<Resolved> m_resolved;
};

class KtExistComponent : public KtGameComponent, public KtILinkable {
  KT_DECLARE_TYPE()

public:
  KtExistComponent(KtExistLinkTable* table, KtTagIndex* names, KtIAllocPool* pool);

  void* getInterface(const KtObjectTypeInfo* interfaceType) override;
  // Takes the id from the definition and a non-zero "tag" property as the first tag.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override;
  // Unregisters, then tells every source of an incoming link that it is gone.
  KtErrorCode deactivate() override;

  // Forwarded to every other component of the object that is linkable.
  KtErrorCode linkAdded(KtGameComponentHierarchy* target, const KtShortName& name) override;
  // 17 (nothing else done) when the same source and name are already recorded.
  KtErrorCode incomingLinkAdded(KtILinkable* source, const KtShortName& name) override;
  KtErrorCode linkRemoved(KtGameComponentHierarchy* target, const KtShortName& name) override;
  // 2 when no such incoming link was recorded.
  KtErrorCode incomingLinkRemoved(KtILinkable* source, const KtShortName& name) override;

  [[nodiscard]] KtErrorCode addExistLink(const KtWorldObjectId& target, const KtShortName& name);
  [[nodiscard]] KtErrorCode removeExistLink(const KtWorldObjectId& target, const KtShortName& name);
  const KtWorldObjectId& getId() const { return m_id; }
  // The object's root component (the "instance"); null while the component is not attached.
  KtGameComponentHierarchy* getInstance() const;

  uint32_t internTag(const KtShortName& name) const;
  // 12 when the list cannot grow; a present tag is not added twice.
  [[nodiscard]] KtErrorCode addTag(const KtShortName& name);
  KtErrorCode removeTag(const KtShortName& name);
  bool hasTag(uint32_t tag) const;
  uint32_t incomingCount() const { return m_incoming.count(); }

private:
  struct Incoming {
    KtILinkable* source;
    KtShortName name;
  };
  // Calls op on every other linkable component of the instance; the last failure, 14 without one.
  template <class Op>
  KtErrorCode forward(Op op);

  KtExistLinkTable* m_table;
  KtTagIndex* m_names;
  KtWorldObjectId m_id;
  KtVector<Incoming> m_incoming;
  KtVector<uint32_t> m_tags;
};

// Makes exist components over the module's link table and name index.
class KtExistComponentFactory : public KtGameComponentFactory {
public:
  KtExistComponentFactory() : KtGameComponentFactory(KtExistComponent::s_typeInfo) {}
  // Null without a link table or owner pool, or when the pool refuses.
  KtGameComponent* createComponent() override;

  KtExistLinkTable* table = nullptr;
  KtTagIndex* names = nullptr;
};
