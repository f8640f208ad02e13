// Writes game-value data files: entries sorted by name hash, texts scrambled with the running
// key, the digest salted and keyed, all with the program's keys unless a test asks otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GameValueDataWriter {
public:
  struct Keys {
    const uint8_t* digestKey;    // 16 bytes
    const char* salt;            // 10 characters
    const uint8_t* scrambleKey;  // 30 bytes
  };
  // The keys the game reads with.
  static Keys programKeys();

  struct Entry {
    uint32_t nameHash;
    uint8_t typeCode;
    std::string text;
  };

  explicit GameValueDataWriter(uint32_t layerTag) : m_layerTag(layerTag) {}

  void add(const char* name, uint8_t typeCode, const std::string& text);
  void addHash(uint32_t nameHash, uint8_t typeCode, const std::string& text);
  // By default entries are written in ascending unsigned hash order (stable), as the binary
  // search of the reader needs; false keeps the order of adding.
  void setSorted(bool sorted) { m_sorted = sorted; }
  void setLayerTag(uint32_t layerTag) { m_layerTag = layerTag; }
  uint32_t getLayerTag() const { return m_layerTag; }
  const std::vector<Entry>& getEntries() const { return m_entries; }

  std::vector<uint8_t> write(const Keys& keys = programKeys()) const;

  // Reads the tool's source text into writer: "layer TAG" lines, "# ..." comments, blank
  // lines, and "name code text" lines (code a number or a kind word such as "int" or
  // "xycurve"; the text is the rest of the line after one run of blanks, possibly empty; a name
  // in double quotes may hold blanks).
  // False with a message naming the line on the first bad line.
  static bool parseSource(const std::string& source, GameValueDataWriter& writer, std::string& error);
  // The type code of a kind word or decimal code; -1 when unknown.
  static int codeOf(const std::string& word);

private:
  uint32_t m_layerTag;
  std::vector<Entry> m_entries;
  bool m_sorted = true;
};
