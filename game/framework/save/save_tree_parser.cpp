// The save text's grammar: whitespace-separated tokens, "name = kind value", "name {" and "}".
#include "save_tree_parser.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/profile/save_tree.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
bool isSpace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// The next token into out (capacity bytes with its NUL); characters past capacity - 1 are
// skipped. With escapes a backslash is dropped and the character after it kept as it is.
// False at the end of the text.
bool readToken(const char*& at, const char* end, char* out, uint32_t capacity, bool escapes) {
  while (at < end && isSpace(*at)) ++at;
  // Trailing whitespace also ends up here, so the caller sees a clean end and not an empty token.
  if (at == end) return false;
  uint32_t length = 0;
  while (at < end && !isSpace(*at)) {
    char c = *at++;
    if (escapes && c == '\\') {
      // A lone backslash as the last character of the text adds nothing, and the token gathered so
      // far is still returned.
      if (at == end) break;
      c = *at++;
    }
    if (length + 1 < capacity) out[length++] = c;
  }
  out[length] = '\0';
  return true;
}

// The index is the kind number that kindOf returns and the error text looks up, so the order must
// match the kSave constants.
constexpr const char* kKeywords[] = {"empty", "bool", "int", "uint", "uint64", "float", "string", "time"};

// The kind whose keyword matches the token on its first five characters, or kSaveUnset.
uint8_t kindOf(const char* token) {
  // Five characters are enough to tell the keywords apart: "uint6" differs from "uint" at the
  // fifth, where the shorter keyword has its NUL.
  for (uint8_t kind = 0; kind < 8; ++kind)
    if (std::strncmp(token, kKeywords[kind], 5) == 0) return kind;
  return kSaveUnset;
}

// The standard conversion in base 0, consuming the whole token.
bool toSigned(const char* token, int64_t& out) {
  char* stop = nullptr;
  // strtoll sets errno on overflow but never clears it, so an old error would reject a good
  // number.
  errno = 0;
  const long long v = std::strtoll(token, &stop, 0);
  if (errno != 0 || stop == token || *stop != '\0') return false;
  out = v;
  return true;
}

// Separate from toSigned because values above INT64_MAX would overflow there.
bool toUnsigned(const char* token, uint64_t& out) {
  char* stop = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(token, &stop, 0);
  if (errno != 0 || stop == token || *stop != '\0') return false;
  out = v;
  return true;
}
} // namespace

KtErrorCode SaveTreeParser::allocate() {
  // One pointer can stand for all three tables because a partial allocation is released as a whole
  // below.
  if (m_entries != nullptr) return 0;
  KT_FAIL_IF(m_pool == nullptr, KtErr::kNoMemory, "Save: no pool for the save text's tables");
  m_entries = static_cast<SaveTreeEntry*>(m_pool->allocateAligned(sizeof(SaveTreeEntry) * kMaxEntries, 16));
  m_blocks = static_cast<int32_t*>(m_pool->allocateAligned(sizeof(int32_t) * kMaxBlocks, 16));
  m_strings = static_cast<char*>(m_pool->allocateAligned(kStringSlots * kStringSlotSize, 16));
  if (m_entries != nullptr && m_blocks != nullptr && m_strings != nullptr) return 0;
  releaseStorage();
  return KT_FAIL(KtErr::kNoMemory, "Save: no room for the save text's tables");
}

// Also cleans up after a partial allocate, hence the test on each pointer. The pool is kept, so
// the next parse can allocate again.
void SaveTreeParser::releaseStorage() {
  if (m_entries != nullptr) ktPoolFree(m_pool, m_entries);
  if (m_blocks != nullptr) ktPoolFree(m_pool, m_blocks);
  if (m_strings != nullptr) ktPoolFree(m_pool, m_strings);
  m_entries = nullptr, m_blocks = nullptr, m_strings = nullptr;
  m_hasTree = false;
}

// Reads the kind and value after "=" and moves at past them. On failure the entry may be half
// filled, but parse returns before linking it.
KtErrorCode SaveTreeParser::parseValue(SaveTreeEntry& entry, const char*& at, const char* end) {
  // Five characters and the NUL, just what kindOf compares: "string" arrives as "strin" and
  // "uint64" as "uint6".
  char kindToken[6];
  KT_FAIL_IF(!readToken(at, end, kindToken, sizeof(kindToken), false), KtErr::kMalformed, "Save: \"%s\" has no kind", entry.name);
  entry.kind = kindOf(kindToken);
  KT_FAIL_IF(entry.kind == kSaveUnset, KtErr::kMalformed, "Save: \"%s\" has an unknown kind \"%s\"", entry.name, kindToken);
  // No value token follows this kind; the next token is already the name of another entry or a
  // "}".
  if (entry.kind == kSaveEmpty) return 0;
  char token[kStringSlotSize];
  const bool escapes = entry.kind == kSaveString;
  KT_FAIL_IF(!readToken(at, end, token, sizeof(token), escapes), KtErr::kMalformed, "Save: \"%s\" has no value", entry.name);
  int64_t s = 0;
  uint64_t u = 0;
  bool ok = true;
  switch (entry.kind) {
    case kSaveBool: ok = std::strcmp(token, "true") == 0 || std::strcmp(token, "false") == 0, entry.bits = token[0] == 't'; break;
    // Negative numbers are kept sign-extended to 64 bits, so -1 sets every bit of entry.bits.
    case kSaveInt: ok = toSigned(token, s) && s >= INT32_MIN && s <= INT32_MAX, entry.bits = static_cast<uint64_t>(s); break;
    case kSaveUInt: ok = toUnsigned(token, u) && u <= UINT32_MAX, entry.bits = u; break;
    case kSaveUInt64: ok = toUnsigned(token, u), entry.bits = u; break;
    case kSaveTime: ok = toSigned(token, s), entry.bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(s))); break;
    case kSaveFloat: entry.real = static_cast<float>(std::strtod(token, nullptr)); break;
    default:
      ok = token[0] != '\0';
      // Tested before the slot is taken, so a full table is never written past its end.
      KT_FAIL_IF(ok && m_stringCount == kStringSlots, KtErr::kMalformed, "Save: more than %u strings", kStringSlots);
      // The reference is a slot number, not a pointer: slot 3 starts at 3 * kStringSlotSize. The
      // token buffer has the size of a slot, so the copy always includes its NUL.
      entry.reference = static_cast<int32_t>(m_stringCount++);
      std::strncpy(m_strings + entry.reference * kStringSlotSize, token, kStringSlotSize);
  }
  KT_FAIL_IF(!ok, KtErr::kMalformed, "Save: \"%s\" has a bad %s value \"%s\"", entry.name, kKeywords[entry.kind], token);
  return 0;
}

// Builds the tree in one pass over the text. Each block is a list of entries linked by index, with
// its head in m_blocks and -1 as the end. Any error leaves m_hasTree false. Empty or null text
// succeeds with an empty root block.
KtErrorCode SaveTreeParser::parse(const char* text, uint32_t length) {
  m_hasTree = false;
  if (KtErrorCode code = allocate()) return code;
  m_entryCount = m_stringCount = 0;
  m_blockCount = 1;
  // Block 0 is the root and has no entry of its own; stack[0] refers to it.
  m_blocks[0] = -1;
  // Holds the block numbers from the root to the open block; the extra place is for the root.
  int32_t stack[kMaxDepth + 1] = {0};
  uint32_t depth = 0;
  const char* at = text;
  const char* end = text + (text != nullptr ? length : 0);
  char name[64];
  while (readToken(at, end, name, sizeof(name), true)) {
    if (std::strcmp(name, "}") == 0) {
      KT_FAIL_IF(depth == 0, KtErr::kMalformed, "Save: a \"}\" closes no block");
      --depth;
      continue;
    }
    KT_FAIL_IF(m_entryCount == kMaxEntries, KtErr::kMalformed, "Save: more than %u entries", kMaxEntries);
    SaveTreeEntry& entry = m_entries[m_entryCount++];
    std::strncpy(entry.name, name, sizeof(entry.name));  // padded: nothing of the stack is kept
    entry.kind = kSaveUnset, entry.bits = 0, entry.real = 0.0f, entry.reference = -1, entry.next = -1;
    // Keeps just the operator's first character; the rest of its token is skipped.
    char op[2];
    KT_FAIL_IF(!readToken(at, end, op, sizeof(op), false), KtErr::kMalformed, "Save: \"%s\" ends the text", name);
    const int32_t index = static_cast<int32_t>(m_entryCount - 1);
    if (op[0] == '=') {
      if (KtErrorCode code = parseValue(entry, at, end)) return code;
    } else if (op[0] == '{') {
      KT_FAIL_IF(m_blockCount == kMaxBlocks, KtErr::kMalformed, "Save: more than %u blocks", kMaxBlocks);
      KT_FAIL_IF(depth == kMaxDepth, KtErr::kMalformed, "Save: blocks nest deeper than %u", kMaxDepth);
      entry.kind = kSaveBlock;
      entry.reference = static_cast<int32_t>(m_blockCount++);
      m_blocks[entry.reference] = -1;
    } else {
      // The slot stays used and counts towards kMaxEntries, but no list reaches it. Parsing
      // resumes with the next token as a name.
      continue;  // an unknown operator drops the entry
    }
    // Entries are put at the head, so a list runs backwards through the text: a, b, c is walked as
    // c, b, a, and of two equal names the later one comes first.
    entry.next = m_blocks[stack[depth]];
    m_blocks[stack[depth]] = index;
    // Entered only after linking, so the block's entry belongs to its parent. For "p { x = int 5
    // }", p is entry 0 in block 0, and x is entry 1 in block 1.
    if (entry.kind == kSaveBlock) stack[++depth] = entry.reference;
  }
  // Catches a text cut off before its closing braces, which would otherwise pass as a smaller
  // tree.
  KT_FAIL_IF(depth != 0, KtErr::kMalformed, "Save: the text ends inside %u block(s)", depth);
  m_hasTree = true;
  return 0;
}
