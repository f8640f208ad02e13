// Test support for the input system: a scripted library whose instances connect and disconnect
// on demand and whose controls read set values, and map documents loaded from text.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_text_reader.h"
#include "logic/input/kt_input_binding.h"
#include "logic/input/kt_input_library.h"
#include "logic/input/kt_input_system.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

inline KtInternedName nameOf(const char* text) { return KtInternedName::intern(text); }

// The list of connected indices drives everything: connect() and disconnect() change it and then
// notify, while enumeration and control values read it. Polling and notifications therefore agree,
// even for a listener that enumerates from inside its callback.
class ScriptedLibrary : public KtInputLibrary {
public:
  ScriptedLibrary(const char* name, const char* device) : m_name(nameOf(name)), m_device(nameOf(device)) {}
  // The connection notifier is kept even when setNotifiersResult scripts a failure; device events
  // are ignored.
  KtErrorCode setNotifiers(const KtInputDeviceEventNotifier&, const KtInputConnectionNotifier& connections) override {
    m_connections = connections;
    return setNotifiersResult;
  }
  KtErrorCode shutdown() override { return 0; }
  KtErrorCode update(double) override { return 0; }
  KtInternedName getName() const override { return m_name; }
  KtErrorCode enumerateControlSets(KtVector<KtInputControlId>& out) override {
    // Cleared before the scripted failure, so a failed enumeration leaves an empty list rather
    // than an old one.
    out.clear();
    if (failEnumerate) return KtErr::kFailed;
    for (int32_t i : m_connected)
      if (KtErrorCode rc = out.append(setOf(i)); rc != 0) return rc;
    return 0;
  }
  // A disconnected set reads -1, which differs from the 0 of a connected control with no value
  // set. Values are looked up by control name alone, so all connected indices share them.
  float getControlValue(const KtInputControlId& set, const KtInputBinding& binding) override {
    if (!isConnected(set.index)) return -1.0f;
    auto it = values.find(binding.control.c_str());
    return it != values.end() ? it->second : 0.0f;
  }
  int32_t isKnownControl(const KtInputControlId&, const KtInputBinding& binding) override {
    // rfind from position 0 matches only at the start: "x_a" is known, "pad_x_a" is not.
    return binding.control.isValid() && std::string(binding.control.c_str()).rfind("x_", 0) == 0 ? 1 : 0;
  }
  KtErrorCode listControls(const KtInputControlId&, KtVector<KtInternedName>&) override { return 0; }

  KtInputControlId setOf(int32_t index) const { return KtInputControlId{m_name, m_device, index}; }
  bool isConnected(int32_t index) const {
    for (int32_t i : m_connected)
      if (i == index) return true;
    return false;
  }
  void connect(int32_t index) {
    // Duplicates are not checked: connecting index 0 twice enumerates it twice, and one disconnect
    // removes both entries.
    m_connected.push_back(index);
    // Until setNotifiers() has supplied a notifier, the change is only recorded and can be found
    // by enumeration.
    if (!m_connections.isEmpty()) m_connections(1, setOf(index));
  }
  void disconnect(int32_t index) {
    std::erase(m_connected, index);
    if (!m_connections.isEmpty()) m_connections(0, setOf(index));
  }

  std::map<std::string, float> values;  // by control name ("x_..." controls are known)
  KtErrorCode setNotifiersResult = 0;
  bool failEnumerate = false;

private:
  KtInternedName m_name;
  KtInternedName m_device;
  std::vector<int32_t> m_connected;
  KtInputConnectionNotifier m_connections;
};

// Tests hand the result to addLibrary() and keep the raw pointer to script connections and values.
inline ScriptedLibrary* makeLibrary(const char* name, const char* device) {
  return ktPoolNew<ScriptedLibrary>(&KtMemorySystem::getDefault(), name, device);
}

// Reads text through the text reader into the system's maps (module or asset path).
inline KtErrorCode loadMaps(KtInputSystem& system, const std::string& text, bool notify = false, uint32_t* index = nullptr) {
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlTextReader reader(&stream, &KtMemorySystem::getDefault(), 768);
  uint32_t ignored = 0;
  // The index is passed on only with notify set; otherwise the caller's variable stays untouched.
  // The local takes its place when the caller gave none.
  return notify ? system.loadActionMapsNotify(reader, index != nullptr ? *index : ignored) : system.loadActionMaps(reader);
}

// One map serving device at priority with actions of "x_" controls: {action, control}.
inline std::string mapText(const char* name, const char* device, const char* priority,
                           const std::vector<std::pair<const char*, const char*>>& actions) {
  // Names are inserted without escaping, so they must not contain quotes or other XML special
  // characters. A null priority leaves the attribute out, which makes a map that fails to parse.
  std::string text = std::string("<ActionMap actionMapName=\"") + name + "\" deviceName=\"" + device + "\"";
  if (priority != nullptr) text += std::string(" priority=\"") + priority + "\"";
  text += ">";
  for (const auto& [action, control] : actions)
    text += std::string("<Action actionName=\"") + action + "\"><Axis axisName=\"" + control + "\"/></Action>";
  return text + "</ActionMap>";
}
