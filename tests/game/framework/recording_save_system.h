// A save service for tests of its callers: counts requests and keeps the sections' text in
// memory; a load parses that text and lets the sections read it, as the real service does.
#pragma once

#include "framework/message_system.h"
#include "framework/profile/save_tree.h"
#include "framework/save/save_system.h"
#include "framework/save/save_tree_parser.h"

#include "base/core/memory/kt_memory_system.h"

#include <algorithm>
#include <string>
#include <vector>

// Stands in for the save service with one string where stored data would be: save() has the
// registered sections print into text, and load() parses text and hands the result back to them. A
// test may also read or replace text between the two calls. Sections run in the order they were
// added and are held as plain pointers, so one that is destroyed earlier must first be removed.
class RecordingSaveSystem : public SaveSystem {
public:
  void save() override {
    // Counted before the blocked check: a refused save still raises saves, while text and the
    // sections' own counts stay as they were.
    ++saves;
    if (blocked) return;
    // A separate pass, so all the sections have been counted before the first one prints.
    for (SaveSection* section : sections) section->countSave();
    std::string buffer(102400, '\0');
    SaveTreeWriter writer(buffer.data(), static_cast<uint32_t>(buffer.size()));
    for (SaveSection* section : sections) section->save(writer);
    text.assign(buffer.data(), writer.length());
  }
  void load() override {
    ++loads;
    const bool parsed = parser.parse(text.data(), static_cast<uint32_t>(text.size())) == 0;
    // When the text does not parse, the sections still run, on a reader without a parser, and the
    // message carries loaded = 0.
    SaveTreeReader reader(parsed ? &parser : nullptr);
    for (SaveSection* section : sections) section->load(reader);
    struct {
      MessageRecord header;
      uint8_t loaded, newer, pad[2];
    } record{{}, static_cast<uint8_t>(parsed && !reader.hasError() ? 1 : 0), 0, {}};
    if (MessageSystem* bus = MessageSystem::get()) bus->post(&record.header, "SaveLoadingFinished", sizeof(record));
  }
  bool isBlocked() const override { return blocked; }
  bool isLoading() const override { return false; }
  bool isSaving() const override { return false; }
  bool hasFailed() const override { return false; }
  KtErrorCode addSection(SaveSection* section) override {
    if (std::find(sections.begin(), sections.end(), section) == sections.end()) sections.push_back(section);
    return 0;
  }
  KtErrorCode removeSection(SaveSection* section) override {
    auto at = std::find(sections.begin(), sections.end(), section);
    if (at == sections.end()) return KtErr::kNotFound;
    sections.erase(at);
    return 0;
  }
  // The names of the top-level blocks, in the order printed.
  std::vector<std::string> topBlocks() const {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end - at);
      // "driver {" in the first column gives "driver"; indented blocks and a lone "}" are passed
      // over. The size test also keeps size() - 2 from wrapping on short lines.
      if (line.size() > 2 && line[0] != ' ' && line.compare(line.size() - 2, 2, " {") == 0) names.push_back(line.substr(0, line.size() - 2));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return names;
  }

  std::string text;
  uint32_t saves = 0;
  uint32_t loads = 0;
  bool blocked = false;
  std::vector<SaveSection*> sections;
  SaveTreeParser parser{&KtMemorySystem::getDefault()};
};
