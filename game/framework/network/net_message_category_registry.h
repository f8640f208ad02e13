// The message category groups: a group owns its category's message ids on a router and hands each
// received message to the handler its owning system bound for that id. The registry creates every
// group once, so the ids are registered once whichever systems of a race run.
#pragma once

#include "framework/network/network_messaging.h"

#include <cstdint>

class NetMessageCategoryHandler {
public:
  using Handler = NetworkMessageRouter::Handler;
  static constexpr uint32_t kMaxIds = 16;

  NetMessageCategoryHandler(NetworkMessageRouter& router, uint32_t category, const char* name, const uint8_t* ids,
                            uint32_t count);
  virtual ~NetMessageCategoryHandler();
  // Per-frame work; a group of its own does nothing.
  virtual void update(float dt) { (void)dt; }
  // Takes every id of the group with the router; an id the router refuses (a handler is there
  // already) stays with whoever holds it. 0 when every id was taken.
  virtual KtErrorCode registerHandlers();
  virtual void unregisterHandlers();

  uint32_t category() const { return m_category; }
  const char* name() const { return m_name; }
  uint32_t idCount() const { return m_count; }
  uint32_t idAt(uint32_t i) const { return m_ids[i]; }
  // The id belongs to the group and the group holds it on the router.
  bool holds(uint32_t id) const;
  // The owning system's handler of one of the group's ids: 22 for another id or an empty
  // handler, 17 when one is bound already.
  [[nodiscard]] KtErrorCode bind(uint32_t id, const Handler& handler);
  void unbind(uint32_t id);

private:
  int32_t slotOf(uint32_t id) const;
  void onMessage(const NetworkMessage& message);

  NetworkMessageRouter& m_router;
  uint32_t m_category;
  const char* m_name;
  uint8_t m_ids[kMaxIds] = {};
  uint32_t m_count = 0;
  bool m_held[kMaxIds] = {};
  Handler m_bound[kMaxIds];
};

class NetMessageCategoryRegistry {
public:
  static constexpr uint32_t kCategories = 27;
  using Handler = NetworkMessageRouter::Handler;

  // Creates the group of every category that has one, in category order, and registers it.
  explicit NetMessageCategoryRegistry(NetworkMessaging& messaging);
  // Unregisters and destroys the groups in category order.
  ~NetMessageCategoryRegistry();
  NetMessageCategoryRegistry(const NetMessageCategoryRegistry&) = delete;
  NetMessageCategoryRegistry& operator=(const NetMessageCategoryRegistry&) = delete;

  void update(float dt);
  // Null for a category without a group (or past the last).
  NetMessageCategoryHandler* group(uint32_t category) const { return category < kCategories ? m_groups[category] : nullptr; }
  // The group holding id on the router, null when none does.
  NetMessageCategoryHandler* groupOf(uint32_t id) const;
  // The registry of a router, null when it has none (one registry exists at a time).
  static NetMessageCategoryRegistry* of(const NetworkMessageRouter& router);

  // How a system takes its message ids: through the group that holds the id when the router has
  // a registry, else with the router itself.
  [[nodiscard]] static KtErrorCode bind(NetworkMessageRouter& router, uint32_t id, const Handler& handler);
  static void unbind(NetworkMessageRouter& router, uint32_t id);

private:
  NetworkMessageRouter& m_router;
  NetMessageCategoryHandler* m_groups[kCategories] = {};
};
