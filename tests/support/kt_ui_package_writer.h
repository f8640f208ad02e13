// Builds UI screen packages ("UIDF") and element packages ("UILD") for tests: node records,
// element objects with their parameters, overrides, and the two package roots.
#pragma once

#include "support/kt_value_package_writer.h"
#include "ui/kt_ui_element_base.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class KtUIPackageWriter {
public:
  using Entry = KtValuePackageWriter::Entry;
  using Params = std::vector<std::pair<std::string, std::string>>;

  uint32_t u32(uint32_t v) { return w.value("uint32", &v); }
  uint32_t u64(uint64_t v) { return w.value("uint64", &v); }
  uint32_t f32(float v) { return w.value("float", &v); }
  uint32_t text(const std::string& s) { return w.text(s); }
  uint32_t matrix(float tx = 0) {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, 0, 0, 1};
    return w.value("matrix4", m);
  }
  static uint32_t code(const char (&letters)[5]) {
    return uint32_t(uint8_t(letters[0])) | uint32_t(uint8_t(letters[1])) << 8 | uint32_t(uint8_t(letters[2])) << 16 |
           uint32_t(uint8_t(letters[3])) << 24;
  }

  // A node record: its properties (name, type, id and the extras), children and event wiring.
  uint32_t node(const char (&type)[5], uint32_t id, std::vector<uint32_t> children = {}, std::vector<Entry> extra = {},
                std::vector<uint32_t> events = {}) {
    extra.push_back({"name", w.text("node" + std::to_string(id))});
    extra.push_back({"type", u32(code(type))});
    extra.push_back({"id", u32(id)});
    return w.list({w.dict(extra), w.list(children), w.list({}), w.list(events)});
  }
  // An event entry: the signal eventHash sends pin to node toObject.
  uint32_t event(uint32_t eventHash, uint32_t toObject, uint32_t pin) {
    const uint32_t link = w.dict({{"to_pin", u32(pin)}, {"to_object", u32(toObject)}, {"attributes", w.dict({})}});
    return w.dict({{"event", u32(eventHash)}, {"signals", w.list({link})}});
  }
  // The root of a screen package; an empty name leaves "PackageName" out.
  uint32_t screenPackage(const std::string& name, std::vector<uint32_t> screens, std::vector<uint32_t> stages) {
    std::vector<Entry> entries = {{"Screens", w.list(screens)}, {"Stages", w.list(stages)}};
    if (!name.empty()) entries.push_back({"PackageName", w.text(name)});
    return w.dict(entries);
  }
  // An element object with every required field; extra entries are added (or override by order),
  // but a "transform" or "elementId" among them takes the place of the generated one.
  uint32_t element(uint32_t typeId, const std::string& name, const Params& params, std::vector<uint32_t> children = {},
                   std::vector<Entry> extra = {}, bool withParams = true) {
    std::vector<uint32_t> items;
    for (const auto& [key, value] : params) items.push_back(w.dict({{"name", w.text(key)}, {"value", w.text(value)}}));
    // Without an id of its own an element joins no element set: a made-up id could be one that a
    // control elsewhere names, which would then show or hide it.
    std::vector<Entry> entries = {{"typeID", u32(typeId)}, {"typeName", w.text("T")}, {"name", w.text(name)},
                                  {"children", w.list(children)}, {"transform", matrix()}, {"elementId", u32(KtUIElementBase::kNoElementId)}};
    if (withParams) entries.push_back({"params", w.list(items)});
    for (const Entry& e : extra) {
      if (e.first == "transform") entries[4] = e;
      else if (e.first == "elementId") entries[5] = e;
      else entries.push_back(e);
    }
    return w.dict(entries);
  }
  // The root of an element package.
  uint32_t elementPackage(uint32_t typeId, std::vector<uint32_t> children, std::vector<uint32_t> overrides = {}) {
    std::vector<Entry> entries;
    if (!overrides.empty()) entries.push_back({"overrides", w.list(overrides)});
    entries.push_back({"typeID", u32(typeId)});
    entries.push_back({"name", w.text("root")});
    entries.push_back({"children", w.list(children)});
    entries.push_back({"transform", matrix(3)});
    return w.dict(entries);
  }
  // Every section written so far goes into each image, so roots built together (a table of
  // cases) each finish into a whole package.
  std::vector<uint8_t> finish(uint32_t root) { return w.finish(root); }

  KtValuePackageWriter w;
};
