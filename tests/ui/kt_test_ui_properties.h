// A property store for the UI's data tests: objects by name, properties declared on first lookup
// as the engine's store does, and handles that answer removed once their object or
// declaration has gone.
#pragma once

#include "ui/kt_ui_property_access.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

// Maps object names to their owners and hands out handles that are indexes into a list of slots,
// one slot for each accepted declaration. A lookup that finds no live slot asks the object's owner
// to declare its properties, and the owner calls back through the privately inherited registrar.
// Slots are marked removed but never erased, so a handle's index keeps its meaning, and reads
// through it answer 2 once the object or property has gone.
class KtTestUIProperties final : public KtIUIPropertyStore, private KtIUIPropertyRegistrar {
public:
  KtErrorCode registerObject(KtIUIPropertyOwner* object, const char* name) override {
    if (m_objects.count(name) != 0) return 17;
    m_objects[name] = object;
    return 0;
  }
  KtErrorCode unregisterObject(const char* name) override {
    if (m_objects.erase(name) == 0) return 2;
    // The added dot keeps names with a shared start apart: dropping "UI" marks "UI.a" but leaves
    // "UIX.a".
    for (Slot& slot : m_slots)
      if (slot.path.rfind(std::string(name) + ".", 0) == 0) slot.removed = true;
    return 0;
  }
  void withdrawProperty(const char* object, const char* name) override {
    if (Slot* slot = find(std::string(object) + "." + name)) slot->removed = true;
  }
  KtErrorCode getHandle(KtUIPropertyHandle& out, const char* path, uint32_t kind) override {
    out = KtUIPropertyHandle{0, kind, -1};
    const std::string full = path;
    const std::string object = full.substr(0, full.find('.'));
    if (find(full) == nullptr || find(full)->removed) {
      auto owner = m_objects.find(object);
      if (owner == m_objects.end()) return 2;
      // declare receives bare property names and puts this object in front of them, so it is set
      // before the owner is called.
      m_declaring = object;
      owner->second->declareProperties(*this, 0);
    }
    // Looked up again because declaring can append to m_slots, which may move the slots and leave
    // earlier pointers dangling.
    Slot* slot = find(full);
    if (slot == nullptr) return 2;
    if (slot->removed) return 1;
    ++slot->uses;
    out.slot = int32_t(slot - m_slots.data());
    return 0;
  }
  KtErrorCode releaseHandle(KtUIPropertyHandle& handle) override {
    if (!handle.isBound()) return 22;
    --m_slots[size_t(handle.slot)].uses;
    handle.slot = -1;
    return 0;
  }
  KtErrorCode getProperty(const KtUIPropertyHandle& handle, void* out, uint32_t size) override {
    Slot* slot = at(handle);
    if (slot == nullptr || size != slot->size) return 22;
    if (slot->removed) return 2;
    std::memcpy(out, slot->address, size);
    return 0;
  }
  KtErrorCode getPropertyPointer(const KtUIPropertyHandle& handle, void*& out) override {
    Slot* slot = at(handle);
    if (slot == nullptr) return 22;
    if (slot->removed) return 2;
    out = slot->address;
    return 0;
  }
  // Handles held on the property now.
  int uses(const char* path) {
    Slot* slot = find(path);
    return slot != nullptr ? slot->uses : 0;
  }

private:
  struct Slot {
    std::string path;
    void* address;
    uint32_t size;
    bool removed;
    int uses;
  };
  KtErrorCode declare(const char* name, void* address, uint32_t size, uint32_t) override {
    const std::string path = m_declaring + "." + name;
    Slot* slot = find(path);
    if (slot != nullptr && !slot->removed) return 0;  // first publication stays
    m_slots.push_back(Slot{path, address, size, false, 0});
    return 0;
  }
  // The newest slot of the path.
  Slot* find(const std::string& path) {
    // Searching from the end finds a republished path's live slot before its removed ones; handles
    // taken earlier stay on the old slot.
    for (size_t i = m_slots.size(); i-- > 0;)
      if (m_slots[i].path == path) return &m_slots[i];
    return nullptr;
  }
  Slot* at(const KtUIPropertyHandle& handle) {
    return handle.isBound() && size_t(handle.slot) < m_slots.size() ? &m_slots[size_t(handle.slot)] : nullptr;
  }

  std::map<std::string, KtIUIPropertyOwner*> m_objects;
  std::vector<Slot> m_slots;
  std::string m_declaring;
};
