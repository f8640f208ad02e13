// The save file's typed tree, in memory: named blocks holding typed values by key, and the
// writer and reader every profile section goes through. Reads take a default first, so a
// damaged or foreign tree can only ever leave values at their defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SaveTreeNode {
  enum Type : uint8_t { kBlock, kBool, kInt, kUint, kUint64, kFloat, kString, kTime, kEmpty };
  std::string name;
  Type type = kBlock;
  uint64_t bits = 0;  // bool, ints (sign-extended), uint64 and times
  double real = 0.0;  // floats
  std::string text;
  std::vector<SaveTreeNode> children;  // blocks only

  bool operator==(const SaveTreeNode& other) const = default;
  // The first child of that name, null when none.
  const SaveTreeNode* find(const char* key) const;
};

struct SaveTree {
  SaveTreeNode root;
  bool operator==(const SaveTree& other) const = default;
  void clear() { root = SaveTreeNode(); }
};

// Appends to a tree. Values keep the order written; ranges document the writer's intent only.
class SaveTreeWriter {
public:
  explicit SaveTreeWriter(SaveTree& tree) : m_stack{&tree.root} {}
  void beginBlock(const char* name);
  // An unmatched end is ignored (the root stays open).
  void endBlock();
  void writeBool(const char* name, bool value);
  void writeInt(const char* name, int32_t value, int32_t min = INT32_MIN, int32_t max = INT32_MAX);
  void writeUint(const char* name, uint32_t value, uint32_t min = 0, uint32_t max = UINT32_MAX);
  void writeUint64(const char* name, uint64_t value, uint64_t min = 0, uint64_t max = UINT64_MAX);
  void writeFloat(const char* name, float value, float min, float max);
  void writeString(const char* name, const char* value);
  // Calendar seconds, kept as the sign-extended 64-bit value.
  void writeTime(const char* name, int32_t seconds);
  void writeEmpty(const char* name);
  // A 32-bit time kept as a uint64 value, sign-extended (how the blocks store their times).
  void writeTimeAsUint64(const char* name, uint32_t seconds) { writeUint64(name, signExtended(seconds)); }
  static uint64_t signExtended(uint32_t seconds) { return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(seconds))); }

private:
  SaveTreeNode& add(const char* name, SaveTreeNode::Type type);
  std::vector<SaveTreeNode*> m_stack;
};

// Reads a tree by block and key. Every read stores its default first, then the saved value when
// it has the expected type and lies in range; otherwise it answers false and raises the sticky
// failure flag. A missing block is entered all the same: every read inside it defaults.
class SaveTreeReader {
public:
  explicit SaveTreeReader(const SaveTree& tree) : m_stack{&tree.root} {}
  bool beginBlock(const char* name);
  void endBlock();
  bool has(const char* name) const;
  bool readBool(const char* name, uint8_t& out, uint8_t fallback);
  bool readInt(const char* name, int32_t& out, int32_t fallback, int32_t min = INT32_MIN, int32_t max = INT32_MAX);
  bool readUint(const char* name, uint32_t& out, uint32_t fallback, uint32_t min = 0, uint32_t max = UINT32_MAX);
  bool readUint64(const char* name, uint64_t& out, uint64_t fallback, uint64_t min = 0, uint64_t max = UINT64_MAX);
  bool readFloat(const char* name, float& out, float fallback, float min, float max);
  // Keeps at most size - 1 characters; size is at least 1.
  bool readString(const char* name, char* out, uint32_t size, const char* fallback);
  // Leaves out unchanged unless a time is found.
  bool readTime(const char* name, int32_t& out);
  // A time written by writeTimeAsUint64; any other uint64 keeps value as it is.
  bool readTimeAsUint64(const char* name, uint32_t& value);
  bool hasFailed() const { return m_failed; }

private:
  const SaveTreeNode* take(const char* name, SaveTreeNode::Type type);
  std::vector<const SaveTreeNode*> m_stack;  // null: a block the tree lacks
  bool m_failed = false;
};
