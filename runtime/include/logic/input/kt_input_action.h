// A named game intention with up to five bindings; its value is the largest of theirs and it is
// down, pressed or released when any binding is.
#pragma once

#include "base/containers/kt_vector.h"
#include "logic/input/kt_input_binding.h"

class KtIAllocPool;

class KtInputAction {
public:
  static constexpr uint32_t kMaxBindings = 5;

  KtInputAction(KtIAllocPool* pool, KtInternedName name);
  KtInputAction(const KtInputAction&) = delete;
  KtInputAction& operator=(const KtInputAction&) = delete;

  KtInternedName getName() const { return m_name; }
  uint32_t getBindingCount() const { return m_bindings.count(); }
  const KtInputBinding& getBinding(uint32_t i) const { return m_bindings[i]; }
  KtInputBinding& editBinding(uint32_t i) { return m_bindings[i]; }
  // 12 past five bindings or without memory.
  [[nodiscard]] KtErrorCode addBinding(const KtInputBinding& binding);
  void removeBindings() { m_bindings.clear(); }

  float getValue() const;
  bool isDown() const;
  bool isPressed() const;
  bool isReleased() const;
  // Updates every binding; anyDown becomes 1 when one is down.
  [[nodiscard]] KtErrorCode update(KtInputDeviceManager* devices, uint8_t& anyDown);
  // Bindings without a valid set whose control the set's library knows take it: 22 for an
  // invalid set, 14 without a device manager.
  [[nodiscard]] KtErrorCode assignControlSet(const KtInputControlId& set, KtInputDeviceManager* devices);
  // Bindings holding exactly set get the empty set; 22 for an invalid set.
  [[nodiscard]] KtErrorCode unassignControlSet(const KtInputControlId& set);
  void clearControlSets();
  // Appends each valid set of the bindings not yet in out.
  [[nodiscard]] KtErrorCode collectControlSets(KtVector<KtInputControlId>& out) const;
  // Each binding of other: an equal binding or one with the empty set takes its copy when
  // overwrite is set; without such a binding it is appended (12 past five: dropped), later
  // duplicates removed.
  [[nodiscard]] KtErrorCode merge(const KtInputAction& other, bool overwrite);
  // Reads one "Action" element; its bindings take the template set. 22 for another element,
  // 87 without "actionName".
  [[nodiscard]] KtErrorCode parse(KtIXmlReader& reader, const KtInputControlId& templateSet);

private:
  KtInternedName m_name;
  KtVector<KtInputBinding> m_bindings;
};
