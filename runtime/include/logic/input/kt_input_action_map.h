// Actions by name: a loaded action map (name, served devices, priority) or a player's live
// context, whose bindings are tied to connected control sets.
#pragma once

#include "base/containers/kt_vector.h"
#include "logic/input/kt_input_action.h"

class KtIAllocPool;

class KtInputActionMap {
public:
  static constexpr uint32_t kMaxDeviceNames = 6;

  KtInputActionMap(KtIAllocPool* pool, KtInputDeviceManager* devices);
  ~KtInputActionMap();
  KtInputActionMap(const KtInputActionMap&) = delete;
  KtInputActionMap& operator=(const KtInputActionMap&) = delete;

  // No actions, name, device names; priority 0.
  void clear();
  // A deep copy of other's actions, name, device names and priority; 12 without memory.
  [[nodiscard]] KtErrorCode copyFrom(const KtInputActionMap& other);

  KtInternedName getName() const { return m_name; }
  void setName(KtInternedName name) { m_name = name; }
  uint32_t getPriority() const { return m_priority; }
  void setPriority(uint32_t priority) { m_priority = priority; }
  uint32_t getDeviceNameCount() const { return m_deviceNameCount; }
  KtInternedName getDeviceName(uint32_t i) const { return m_deviceNames[i]; }
  // Whether the map serves that device.
  bool servesDevice(KtInternedName device) const;
  // Past six names: ignored.
  void addDeviceName(KtInternedName device);

  uint32_t getActionCount() const { return m_actions.count(); }
  KtInputAction* getAction(uint32_t i) const { return m_actions[i]; }
  KtInputAction* findAction(KtInternedName name) const;
  // Inserts a copy of action, or merges it into the one of that name; 12 without memory.
  [[nodiscard]] KtErrorCode addOrMerge(const KtInputAction& action, bool overwrite);
  void removeAllBindings();

  // Every action's bindings; the any-down flag is rewritten.
  [[nodiscard]] KtErrorCode update();
  bool isAnyDown() const { return m_anyDown != 0; }
  // Every action: see KtInputAction.
  void assignControlSet(const KtInputControlId& set);
  void unassignControlSet(const KtInputControlId& set);
  [[nodiscard]] KtErrorCode collectControlSets(KtVector<KtInputControlId>& out) const;

  // Reads one "ActionMap" element into the cleared map: 22 for another element, 87 without
  // attributes, name, a device name or a priority that parses; reader codes pass through.
  [[nodiscard]] KtErrorCode parse(KtIXmlReader& reader);

private:
  [[nodiscard]] KtErrorCode insertCopy(const KtInputAction& action, uint32_t at);

  KtIAllocPool* m_pool;
  KtInputDeviceManager* m_devices;
  KtVector<KtInputAction*> m_actions;  // ordered by the interned name's handle
  KtInternedName m_name;
  KtInternedName m_deviceNames[kMaxDeviceNames];
  uint32_t m_deviceNameCount = 0;
  uint32_t m_priority = 0;
  uint8_t m_anyDown = 0;
};
