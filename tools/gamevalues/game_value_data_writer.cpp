// The game-value data file writer shared by the packing tool, the tests and the benchmarks.
#include "gamevalues/game_value_data_writer.h"

#include "base/text/kt_hash.h"
#include "base/text/kt_md5.h"
#include "framework/gamevalues/game_value_data_keys.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

// Low byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct KindWord {
  const char* word;
  int code;
};
// Codes 3 and 4 have no word here; codeOf still takes them when written as digits.
constexpr KindWord kKinds[] = {
    {"int", 0},      {"float", 1},     {"string", 2}, {"bool", 5},    {"trigger", 6},  {"intlist", 7},
    {"floatlist", 8}, {"curve", 9},    {"xycurve", 10}, {"colour", 11}, {"unsigned", 12},
};

} // namespace

GameValueDataWriter::Keys GameValueDataWriter::programKeys() {
  return {GameValueDataKeys::kDigestKey, GameValueDataKeys::kSalt, GameValueDataKeys::kScrambleKey};
}

void GameValueDataWriter::add(const char* name, uint8_t typeCode, const std::string& text) {
  addHash(KtHash::djb2(name), typeCode, text);
}

// Duplicate hashes are kept as separate entries, and the stable sort in write leaves them in the
// order added.
void GameValueDataWriter::addHash(uint32_t nameHash, uint8_t typeCode, const std::string& text) {
  m_entries.push_back({nameHash, typeCode, text});
}

std::vector<uint8_t> GameValueDataWriter::write(const Keys& keys) const {
  // Sorting pointers leaves m_entries in its adding order and copies no texts.
  std::vector<const Entry*> order;
  for (const Entry& entry : m_entries) order.push_back(&entry);
  if (m_sorted) {
    std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->nameHash < b->nameHash; });
  }
  // Room for the digest, which can only be filled once the rest is written; the layer tag lands at
  // byte 16, the count at 20 and the first entry at 24.
  std::vector<uint8_t> out(16, 0);
  putU32(out, m_layerTag);
  putU32(out, static_cast<uint32_t>(order.size()));
  uint32_t keyPosition = 0;  // runs on across entries, restarting only per file
  for (const Entry* entry : order) {
    putU32(out, entry->nameHash);
    out.push_back(entry->typeCode);
    putU32(out, static_cast<uint32_t>(entry->text.size()));
    for (char c : entry->text) {
      // The sum wraps at 256, so subtracting the same key byte restores the text: 0xF0 plus 0x20
      // is stored as 0x10.
      out.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) + keys.scrambleKey[keyPosition]));
      // After a first text of four characters the next one starts at key byte 4; the terminator is
      // written plain and uses up no key byte.
      keyPosition = (keyPosition + 1) % 30;
    }
    out.push_back(0);
  }
  KtMd5 md5;
  // The digest takes the salt first, then the tag, count and scrambled entries, so nothing after
  // byte 16 may change from here on.
  KtMd5::update(md5, keys.salt, 10);
  KtMd5::update(md5, out.data() + 16, out.size() - 16);
  KtMd5::finish(md5);
  for (int i = 0; i < 16; ++i) out[i] = static_cast<uint8_t>(md5.digest[i] + keys.digestKey[i]);
  return out;
}

int GameValueDataWriter::codeOf(const std::string& word) {
  for (const KindWord& kind : kKinds)
    if (word == kind.word) return kind.code;
  // Three digits at most keep atoi in range, and a sign fails the digit test: "255" gives 255,
  // "256" and "-1" give -1.
  if (word.empty() || word.size() > 3 || word.find_first_not_of("0123456789") != std::string::npos) return -1;
  const int code = std::atoi(word.c_str());
  return code <= 255 ? code : -1;
}

// Lines before a bad one have already been added to writer when this returns false.
bool GameValueDataWriter::parseSource(const std::string& source, GameValueDataWriter& writer, std::string& error) {
  std::istringstream lines(source);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    // Words are separated by runs of blanks; the text is the rest of the line after the kind.
    auto wordAt = [&](size_t from, size_t& end) {
      end = line.find_first_of(" \t", from);
      if (end == std::string::npos) end = line.size();
      return line.substr(from, end - from);
    };
    auto skipBlanks = [&](size_t from) {
      const size_t next = line.find_first_not_of(" \t", from);
      return next == std::string::npos ? line.size() : next;
    };
    size_t end = 0;
    // A name in double quotes may hold blanks ("track_space.x.Fog Start Low").
    std::string name;
    if (line[start] == '"') {
      end = line.find('"', start + 1);
      if (end == std::string::npos) return error = "line " + std::to_string(number) + ": an unclosed quoted name", false;
      name = line.substr(start + 1, end - start - 1);
      ++end;
    } else {
      name = wordAt(start, end);
    }
    // The inner call reads end before wordAt overwrites it: for "a int  5" end goes from 1 to 5,
    // and the text then starts at 7.
    const std::string kind = wordAt(skipBlanks(end), end);
    const std::string text = line.substr(skipBlanks(end));
    if (name == "layer") {
      if (kind.size() != 4) return error = "line " + std::to_string(number) + ": a layer tag has four characters", false;
      uint32_t tag = 0;
      // The first character takes the lowest byte, so putU32 writes the tag out in reading order.
      for (int i = 0; i < 4; ++i) tag |= static_cast<uint32_t>(static_cast<uint8_t>(kind[i])) << (8 * i);
      writer.setLayerTag(tag);
      continue;
    }
    const int code = codeOf(kind);
    if (code < 0) return error = "line " + std::to_string(number) + ": unknown kind \"" + kind + "\"", false;
    writer.add(name.c_str(), static_cast<uint8_t>(code), text);
  }
  return true;
}
