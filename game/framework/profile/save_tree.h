// The typed save text: the writer that prints a section's blocks and values into a buffer, and
// the reader that walks the tree SaveTreeParser built from such a text. Writer and reader have
// the same operations in the same order, so a section's save and load code mirror each other.
#pragma once

#include <cstdint>

class SaveTreeParser;

// Value kinds and the keywords that name them in the text (a block has none).
enum SaveValueKind : uint8_t { kSaveEmpty, kSaveBool, kSaveInt, kSaveUInt, kSaveUInt64, kSaveFloat, kSaveString,
                               kSaveTime, kSaveBlock, kSaveUnset };

// Prints into a caller's buffer; never fails an operation: a full buffer shows only through
// hasOverflowed, and from the first dropped character on nothing more is written. The range
// arguments document the writer's intent; nothing is checked or clamped.
class SaveTreeWriter {
public:
  SaveTreeWriter(char* buffer, uint32_t capacity) : m_buffer(buffer), m_capacity(buffer != nullptr ? capacity : 0) {}
  void beginBlock(const char* name);
  // Does nothing at depth 0.
  void endBlock();
  void writeBool(const char* name, bool value);
  void writeInt(const char* name, int32_t value, int32_t min = INT32_MIN, int32_t max = INT32_MAX);
  void writeUInt(const char* name, uint32_t value, uint32_t min = 0, uint32_t max = UINT32_MAX);
  void writeUInt64(const char* name, uint64_t value, uint64_t min = 0, uint64_t max = UINT64_MAX);
  // "%.9g", so a float reads back to the same bits ("%f" lost the small ones).
  void writeFloat(const char* name, float value, float min, float max);
  // The empty text is printed as an "empty" entry: the grammar has no empty token.
  void writeString(const char* name, const char* value);
  void writeTime(const char* name, int32_t seconds);
  void writeEmpty(const char* name);
  // A 32-bit time kept as a uint64 value, sign-extended (how the profile blocks store their times).
  void writeTimeAsUint64(const char* name, uint32_t seconds) { writeUInt64(name, signExtended(seconds)); }
  static uint64_t signExtended(uint32_t seconds) { return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(seconds))); }

  bool hasOverflowed() const { return m_overflow != 0; }
  bool isBalanced() const { return m_depth == 0; }
  uint32_t length() const { return m_length; }

private:
  void append(char c);
  void appendText(const char* text);
  void appendEscaped(const char* text);
  void indent();
  void value(const char* name, const char* keyword, const char* text);

  char* m_buffer;
  uint32_t m_capacity;
  uint32_t m_length = 0;
  uint8_t m_overflow = 0;
  uint32_t m_depth = 0;
};

// Reads a parsed tree by block and name. Every read stores its default first, then the saved
// value when it has the asked kind and lies in range; otherwise it answers false and sets the
// sticky error. A missing block is entered all the same (as an empty one): the reads inside
// keep their defaults and the matching endBlock stays balanced.
class SaveTreeReader {
public:
  static constexpr uint32_t kMaxDepth = 32;
  // Over the tree of the parser's last successful parse; null reads as an empty tree.
  explicit SaveTreeReader(const SaveTreeParser* tree);
  bool beginBlock(const char* name);
  // At depth 0 sets the error.
  void endBlock();
  // Whether the current block holds an entry of that name, of any kind; never an error.
  bool hasValue(const char* name) const;
  bool readBool(const char* name, uint8_t& out, uint8_t fallback);
  bool readInt(const char* name, int32_t& out, int32_t fallback, int32_t min = INT32_MIN, int32_t max = INT32_MAX);
  bool readUInt(const char* name, uint32_t& out, uint32_t fallback, uint32_t min = 0, uint32_t max = UINT32_MAX);
  bool readUInt64(const char* name, uint64_t& out, uint64_t fallback, uint64_t min = 0, uint64_t max = UINT64_MAX);
  // Refused below min, above max, and a NaN.
  bool readFloat(const char* name, float& out, float fallback, float min, float max);
  // Keeps at most size - 1 characters (size at least 1); an "empty" entry reads as the empty text.
  bool readString(const char* name, char* out, uint32_t size, const char* fallback);
  // Stores 0 first.
  bool readTime(const char* name, int32_t& out);
  // A time written by writeTimeAsUint64; a value it cannot be keeps value as it is.
  bool readTimeAsUint64(const char* name, uint32_t& value);
  bool hasError() const { return m_error != 0; }
  bool isBalanced() const { return m_depth == 0; }

private:
  // The entry of that name in the current block (the last one in the text), or -1.
  int32_t find(const char* name) const;
  // The entry when it exists and has the kind; else sets the error and answers -1.
  int32_t take(const char* name, uint8_t kind);

  const SaveTreeParser* m_tree;
  int32_t m_blocks[kMaxDepth + 1];  // block heads; -1 an empty block
  uint32_t m_depth = 0;
  uint8_t m_error = 0;
};
