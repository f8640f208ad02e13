// Builds "EVGT" event-graph assets: the value package (variables, node classes, node records
// with their port tables) and the connection table after it. Ids are given out as ports are
// named: input ids in order of first use, output ids as word offsets of their lists in the
// table, variables laid out in the data block in the order declared.
#pragma once

#include "base/value/kt_value.h"
#include "support/kt_value_package_writer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class KtEventGraphBuilder {
public:
  struct Image {
    std::vector<uint8_t> data;  // the package image, then the connection table
    uint32_t tableOffset = 0;   // the info block's one word
    std::vector<uint8_t> info() const {
      std::vector<uint8_t> out(4);
      std::memcpy(out.data(), &tableOffset, 4);
      return out;
    }
  };

  // type: int, float, bool, text (an "sstring"), objectid (32 hex digits). The byte offset; -1
  // for an unknown type or value.
  int32_t variable(const std::string& name, const std::string& type, const std::string& value) {
    const char* kind = kindOf(type);
    const KtValueType* t = kind != nullptr ? KtValueType::findByName(KtShortName(kind)) : nullptr;
    if (t == nullptr) return -1;
    const uint32_t align = t->getAlignment() != 0 ? t->getAlignment() : 1;
    m_dataSize = (m_dataSize + align - 1) / align * align;
    const int32_t offset = int32_t(m_dataSize);
    m_dataSize += t->getStorageSize();
    uint32_t handle = 0;
    if (!typedValue(type, value, handle)) return -1;
    m_vars[name] = offset;
    m_varIds.push_back(m_w.int32(offset));
    m_varValues.push_back(handle);
    m_varTypes.push_back(m_w.text(kind));
    return offset;
  }
  void node(const std::string& label, const std::string& className) {
    m_nodes[label] = Node{className, {}, {}, {}};
    m_order.push_back(label);
  }
  // A per-node constant in the record's "values" table; false for an unknown type or value.
  bool value(const std::string& label, const std::string& key, const std::string& type, const std::string& text) {
    uint32_t handle = 0;
    if (m_nodes.count(label) == 0 || !typedValue(type, text, handle)) return false;
    m_nodes[label].values.emplace_back(key, handle);
    return true;
  }
  // The node's input port; its id.
  int32_t input(const std::string& label, const std::string& port) {
    Node& n = m_nodes[label];
    for (const auto& [name, id] : n.inputs)
      if (name == port) return id;
    n.inputs.emplace_back(port, m_inputCount);
    return int32_t(m_inputCount++);
  }
  void output(const std::string& label, const std::string& port) { outputIndex(label, port); }
  // Binds the data port to a declared variable; false when there is none.
  bool data(const std::string& label, const std::string& port, const std::string& var) {
    auto v = m_vars.find(var);
    if (v == m_vars.end() || m_nodes.count(label) == 0) return false;
    m_nodes[label].data.emplace_back(port, v->second);
    return true;
  }
  // Binds the data port to a byte offset of the block directly (any alignment).
  void dataAt(const std::string& label, const std::string& port, int32_t offset) {
    m_nodes[label].data.emplace_back(port, offset);
  }
  void wire(const std::string& from, const std::string& out, const std::string& to, const std::string& in) {
    const uint32_t o = outputIndex(from, out);
    m_outputs[o].targets.push_back(uint32_t(input(to, in)));
  }
  // An output's id as the last build gave it; -1 when it was not named.
  int32_t outputId(const std::string& label, const std::string& port) const {
    for (uint32_t i = 0; i < m_outputs.size() && i < m_outputIds.size(); ++i)
      if (m_outputs[i].label == label && m_outputs[i].port == port) return int32_t(m_outputIds[i]);
    return -1;
  }
  int32_t variableOffset(const std::string& var) const {
    auto v = m_vars.find(var);
    return v == m_vars.end() ? -1 : v->second;
  }

  Image build() {
    // Output lists in the order named; an output's id is where its list starts.
    std::vector<uint32_t> table;
    std::vector<uint32_t> outputIds;
    for (const Output& o : m_outputs) {
      outputIds.push_back(uint32_t(table.size()));
      table.push_back(uint32_t(o.targets.size()));
      table.insert(table.end(), o.targets.begin(), o.targets.end());
    }
    if (table.empty()) table.push_back(0);
    m_outputIds = outputIds;
    // Classes in order of first use, each with its records in declaration order.
    std::vector<std::pair<std::string, std::vector<uint32_t>>> classes;
    uint32_t nodeCount = 0;
    for (const std::string& label : m_order) {
      const Node& n = m_nodes[label];
      std::vector<std::pair<std::string, int32_t>> outs;
      for (uint32_t i = 0; i < m_outputs.size(); ++i)
        if (m_outputs[i].label == label) outs.emplace_back(m_outputs[i].port, int32_t(outputIds[i]));
      uint32_t in, inIds, out, outIds, dn, dIds;
      tables(n.inputs, in, inIds);
      tables(outs, out, outIds);
      tables(n.data, dn, dIds);
      std::vector<KtValuePackageWriter::Entry> entries = {{"inputnames", in}, {"inputids", inIds},
                                                          {"outputnames", out}, {"outputids", outIds},
                                                          {"datanames", dn}, {"dataids", dIds}};
      if (!n.values.empty()) entries.emplace_back("values", m_w.dict(n.values));
      const uint32_t record = m_w.dict(entries);
      ++nodeCount;
      auto c = classes.begin();
      while (c != classes.end() && c->first != n.className) ++c;
      if (c == classes.end())
        classes.emplace_back(n.className, std::vector<uint32_t>{record});
      else
        c->second.push_back(record);
    }
    std::vector<uint32_t> factories;
    for (const auto& [name, records] : classes)
      factories.push_back(m_w.dict({{"name", m_w.text(name)}, {"nodes", m_w.list(records)}}));
    uint32_t inputs = m_inputCount, dataSize = m_dataSize == 0 ? 4 : m_dataSize, count = nodeCount;
    Image image;
    image.data = m_w.finish(m_w.dict({{"inputcount", m_w.value("uint32", &inputs)},
                                      {"datasize", m_w.value("uint32", &dataSize)},
                                      {"varids", m_w.list(m_varIds)},
                                      {"varvalues", m_w.list(m_varValues)},
                                      {"vartypes", m_w.list(m_varTypes)},
                                      {"nodecount", m_w.value("uint32", &count)},
                                      {"factories", m_w.list(factories)}}));
    image.tableOffset = uint32_t(image.data.size());
    image.data.resize(image.tableOffset + 4 * table.size());
    std::memcpy(image.data.data() + image.tableOffset, table.data(), 4 * table.size());
    return image;
  }

  // The text description, a line each ('#' starts a comment, '_' in a name or text is a space and
  // '__' an underscore):
  //   var <name> <int|float|bool|text|objectid> <value>
  //   node <label> <class>
  //   value <label> <key> <type> <value>
  //   data <label> <port> <variable>
  //   input <label> <port>   /   output <label> <port>
  //   wire <label> <output> <label> <input>
  // False with the line at fault in error.
  bool parse(const std::string& text, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    for (uint32_t number = 1; std::getline(lines, line); ++number) {
      if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string word; words >> word;) {
        std::string spaced;
        for (size_t i = 0; i < word.size(); ++i) {
          const bool doubled = word[i] == '_' && i + 1 < word.size() && word[i + 1] == '_';
          spaced += word[i] != '_' ? word[i] : doubled ? '_' : ' ';
          i += doubled ? 1 : 0;
        }
        w.push_back(spaced);
      }
      if (w.empty()) continue;
      bool ok = false;
      if (w[0] == "var" && w.size() == 4)
        ok = variable(w[1], w[2], w[3]) >= 0;
      else if (w[0] == "node" && w.size() == 3)
        ok = (node(w[1], w[2]), true);
      else if (w[0] == "value" && w.size() == 5)
        ok = value(w[1], w[2], w[3], w[4]);
      else if (w[0] == "data" && w.size() == 4)
        ok = data(w[1], w[2], w[3]);
      else if (w[0] == "input" && w.size() == 3)
        ok = known(w[1]) && input(w[1], w[2]) >= 0;
      else if (w[0] == "output" && w.size() == 3)
        ok = known(w[1]) && (output(w[1], w[2]), true);
      else if (w[0] == "wire" && w.size() == 5)
        ok = known(w[1]) && known(w[3]) && (wire(w[1], w[2], w[3], w[4]), true);
      if (!ok) {
        error = "line " + std::to_string(number) + ": " + line;
        return false;
      }
    }
    return true;
  }

private:
  struct Node {
    std::string className;
    std::vector<std::pair<std::string, int32_t>> inputs, data;
    std::vector<KtValuePackageWriter::Entry> values;
  };
  struct Output {
    std::string label, port;
    std::vector<uint32_t> targets;
  };

  bool known(const std::string& label) const { return m_nodes.count(label) != 0; }
  uint32_t outputIndex(const std::string& label, const std::string& port) {
    for (uint32_t i = 0; i < m_outputs.size(); ++i)
      if (m_outputs[i].label == label && m_outputs[i].port == port) return i;
    m_outputs.push_back(Output{label, port, {}});
    return uint32_t(m_outputs.size() - 1);
  }
  static const char* kindOf(const std::string& type) {
    if (type == "int") return "int32";
    if (type == "float") return "float";
    if (type == "bool") return "bool";
    if (type == "text") return "sstring";
    if (type == "objectid") return "worldobjectid";
    return nullptr;
  }
  bool typedValue(const std::string& type, const std::string& text, uint32_t& handle) {
    if (type == "int") {
      const int32_t v = int32_t(std::strtol(text.c_str(), nullptr, 0));
      handle = m_w.value("int32", &v);
    } else if (type == "float") {
      const float v = std::strtof(text.c_str(), nullptr);
      handle = m_w.value("float", &v);
    } else if (type == "bool") {
      handle = m_w.boolean(text == "1" || text == "true");
    } else if (type == "text") {
      handle = m_w.text(text == "-" ? "" : text);
    } else if (type == "objectid") {
      // Read as the instances document reads an object's "uniqueid".
      uint8_t id[16] = {};
      KtValueRef ref(*KtValueType::findByName(KtShortName("worldobjectid")), id);
      if (text.size() != 32 || ref.fromText(text.c_str()) != 0) return false;
      handle = m_w.value("worldobjectid", id);
    } else {
      return false;
    }
    return true;
  }
  void tables(const std::vector<std::pair<std::string, int32_t>>& ports, uint32_t& names, uint32_t& ids) {
    std::vector<uint32_t> n, i;
    for (const auto& [name, id] : ports) {
      n.push_back(m_w.text(name));
      i.push_back(m_w.int32(id));
    }
    names = m_w.list(n);
    ids = m_w.list(i);
  }

  KtValuePackageWriter m_w;
  std::map<std::string, Node> m_nodes;
  std::vector<std::string> m_order;
  std::vector<Output> m_outputs;
  std::vector<uint32_t> m_outputIds;
  std::map<std::string, int32_t> m_vars;
  std::vector<uint32_t> m_varIds, m_varValues, m_varTypes;
  uint32_t m_inputCount = 0;
  uint32_t m_dataSize = 0;
};
