// The category groups and their registry.
#include "framework/network/net_message_category_registry.h"

#include "base/core/kt_log.h"

#include <new>

namespace {
// Only one registry exists at a time: the process's.
NetMessageCategoryRegistry* g_categoryRegistry = nullptr;

// One row of the group table. count must match the ids listed: the rest of the array is zero, and
// a larger count would register id 0 for the group. A row has room for 16 ids; the longest here
// uses 15.
struct CategoryGroupEntry {
  uint32_t category;
  const char* name;
  uint8_t ids[NetMessageCategoryHandler::kMaxIds];
  uint32_t count;
};

// Every category with a group and the ids its group holds; the other categories have none.
constexpr CategoryGroupEntry kCategoryGroups[] = {
    {3, "KartPhysicsNetMessages", {12, 13, 14, 15}, 4},
    {4, "PowerupNetMessages", {16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 29, 31, 32, 33, 34}, 15},
    {5, "StarPickupNetMessages", {35, 36, 37, 38, 39, 40, 41}, 7},
    {6, "PurchaseGateNetMessages", {42, 43, 44, 45, 46}, 5},
    {7, "ShortcutGateNetMessages", {47, 48, 49}, 3},
    {8, "PointsGateNetMessages", {52, 53, 54, 55, 56}, 5},
    {12, "WorldObjectSpawnNetMessages", {76, 77, 78, 79, 80}, 5},
    {13, "ContactRuleNetMessages", {82, 83, 84, 85, 88}, 5},
    {16, "PerkNetMessages", {91, 92, 93, 94, 95, 97, 96}, 7},
    {17, "MoverNetMessages", {98, 99, 100, 101, 102, 103}, 6},
    {19, "VisualScriptNetMessages", {106, 107, 108, 109}, 4},
    {20, "KartStateNetMessages", {1, 3, 9, 10, 11}, 5},
};

// The group of a category, null when it has none (or when it cannot be made).
NetMessageCategoryHandler* makeCategoryGroup(NetworkMessageRouter& router, uint32_t category) {
  for (const CategoryGroupEntry& entry : kCategoryGroups)
    if (entry.category == category)
      return new (std::nothrow) NetMessageCategoryHandler(router, category, entry.name, entry.ids, entry.count);
  // A category without a row and a failed allocation both end as null, so callers need only one
  // check.
  return nullptr;
}
} // namespace

// The ids are copied, at most kMaxIds of them, so the caller's array may go away afterwards. The
// name is kept as a pointer and must outlive the group.
NetMessageCategoryHandler::NetMessageCategoryHandler(NetworkMessageRouter& router, uint32_t category, const char* name,
                                                     const uint8_t* ids, uint32_t count)
    : m_router(router), m_category(category), m_name(name), m_count(count < kMaxIds ? count : kMaxIds) {
  for (uint32_t i = 0; i < m_count; ++i) m_ids[i] = ids[i];
}

// In a destructor the call reaches this class's own version, not an override. After the registry's
// teardown no id is held any more, so this second pass leaves the router alone.
NetMessageCategoryHandler::~NetMessageCategoryHandler() { unregisterHandlers(); }

// The slot found here indexes m_ids, m_held and m_bound alike. In the group of category 3, id 14
// sits in slot 2; an id of another group gives -1.
int32_t NetMessageCategoryHandler::slotOf(uint32_t id) const {
  for (uint32_t i = 0; i < m_count; ++i)
    if (m_ids[i] == id) return static_cast<int32_t>(i);
  return -1;
}

// An id that is listed but was refused by the router answers false, which makes the registry's
// bind and unbind go to the router for it.
bool NetMessageCategoryHandler::holds(uint32_t id) const {
  const int32_t slot = slotOf(id);
  return slot >= 0 && m_held[slot];
}

KtErrorCode NetMessageCategoryHandler::registerHandlers() {
  KtErrorCode result = 0;
  // Every id gets this same handler; onMessage tells them apart by the id in the message.
  const Handler handler = Handler::fromMember(this, &NetMessageCategoryHandler::onMessage);
  for (uint32_t i = 0; i < m_count; ++i) {
    // A repeated call tries only the ids still missing, since the router would refuse those the
    // group already has.
    if (m_held[i]) continue;
    const KtErrorCode code = m_router.registerHandler(m_ids[i], handler);
    m_held[i] = code == 0;
    // The first error is kept and the loop goes on, so one refused id does not cost the group the
    // others.
    if (code != 0 && result == 0) result = code;
  }
  return result;
}

void NetMessageCategoryHandler::unregisterHandlers() {
  for (uint32_t i = 0; i < m_count; ++i) {
    // A refused id belongs to another holder, whose handler must stay on the router.
    if (m_held[i]) m_router.unregisterHandler(m_ids[i]);
    m_held[i] = false;
    // The systems' bindings go as well, so after a new registerHandlers each system has to bind
    // again.
    m_bound[i] = Handler();
  }
}

KtErrorCode NetMessageCategoryHandler::bind(uint32_t id, const Handler& handler) {
  const int32_t slot = slotOf(id);
  KT_FAIL_IF(slot < 0 || handler.isEmpty(), KtErr::kInvalid, "%s: bad handler for message %u", m_name, id);
  // A binding is never replaced silently: a system taking over an id needs an unbind first.
  KT_FAIL_IF(!m_bound[slot].isEmpty(), KtErr::kAlreadyExists, "%s: message %u has a handler", m_name, id);
  m_bound[slot] = handler;
  return 0;
}

// Only the binding is dropped. The group keeps the id on the router, and its messages are skipped
// until the next bind.
void NetMessageCategoryHandler::unbind(uint32_t id) {
  const int32_t slot = slotOf(id);
  if (slot >= 0) m_bound[slot] = Handler();
}

void NetMessageCategoryHandler::onMessage(const NetworkMessage& message) {
  const int32_t slot = slotOf(message.id);
  // No system of this race takes the id: the message is skipped.
  if (slot >= 0 && !m_bound[slot].isEmpty()) m_bound[slot](message);
}

NetMessageCategoryRegistry::NetMessageCategoryRegistry(NetworkMessaging& messaging) : m_router(messaging.router()) {
  // One registry at a time: a second one stays empty.
  if (g_categoryRegistry != nullptr) {
    KtLog::outputArgs("NETWORK", "NetMessageCategoryRegistry: the groups exist already\n");
    return;
  }
  // Claimed only past the check above, so this pointer names the registry that owns the groups.
  g_categoryRegistry = this;
  for (uint32_t category = 0; category < kCategories; ++category) {
    NetMessageCategoryHandler* group = makeCategoryGroup(m_router, category);
    m_groups[category] = group;
    // A group with refused ids is still kept and serves the ids it did get.
    if (group != nullptr && group->registerHandlers() != 0)
      KtLog::outputArgs("NETWORK", "NetMessageCategoryRegistry: %s holds some of its messages elsewhere\n", group->name());
  }
}

NetMessageCategoryRegistry::~NetMessageCategoryRegistry() {
  // The reference lets the loop clear the array's own entry after the delete.
  for (NetMessageCategoryHandler*& group : m_groups) {
    if (group == nullptr) continue;
    // Called while the object is still whole, so that an override in a derived group runs too.
    group->unregisterHandlers();
    delete group;
    group = nullptr;
  }
  // A second registry that stayed empty must not clear the pointer to the one in use.
  if (g_categoryRegistry == this) g_categoryRegistry = nullptr;
}

void NetMessageCategoryRegistry::update(float dt) {
  for (NetMessageCategoryHandler* group : m_groups)
    if (group != nullptr) group->update(dt);
}

// Asks holds rather than the id table, so a group whose id was refused is passed over.
NetMessageCategoryHandler* NetMessageCategoryRegistry::groupOf(uint32_t id) const {
  for (NetMessageCategoryHandler* group : m_groups)
    if (group != nullptr && group->holds(id)) return group;
  return nullptr;
}

NetMessageCategoryRegistry* NetMessageCategoryRegistry::of(const NetworkMessageRouter& router) {
  // Routers are compared by address: a registry built on one router is not used for another.
  return g_categoryRegistry != nullptr && &g_categoryRegistry->m_router == &router ? g_categoryRegistry : nullptr;
}

// With a registry on this router, id 14 goes to the group of category 3 if that group holds it,
// while id 2, which is in no group, goes straight to the router.
KtErrorCode NetMessageCategoryRegistry::bind(NetworkMessageRouter& router, uint32_t id, const Handler& handler) {
  NetMessageCategoryRegistry* registry = of(router);
  NetMessageCategoryHandler* group = registry != nullptr ? registry->groupOf(id) : nullptr;
  return group != nullptr ? group->bind(id, handler) : router.registerHandler(id, handler);
}

// The route is chosen anew on each call, so the registry should exist at unbind just as it did at
// bind; otherwise the call reaches the router instead of the group.
void NetMessageCategoryRegistry::unbind(NetworkMessageRouter& router, uint32_t id) {
  NetMessageCategoryRegistry* registry = of(router);
  NetMessageCategoryHandler* group = registry != nullptr ? registry->groupOf(id) : nullptr;
  if (group != nullptr) group->unbind(id);
  else router.unregisterHandler(id);
}
