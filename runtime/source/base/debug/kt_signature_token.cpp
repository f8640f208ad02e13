// The typed tokens of a console signature: their lists, defaults and argument parsing.
#include "base/core/kt_dynamic_string.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_console_signature.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value_type.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

// The lookup result is dereferenced without a check, so the name has to be that of a registered
// value type.
const KtValueType& valueKind(const char* name) { return *KtValueType::findByName(KtShortName(name)); }

// Bounded copy of a length-delimited piece; false when it does not fit.
bool copyPiece(char* destination, uint32_t capacity, const char* text, uint32_t length) {
  // The capacity counts the terminator: with capacity 8, a length of 7 fits and 8 is refused. A
  // refusal leaves the destination untouched.
  if (length >= capacity) return false;
  std::memcpy(destination, text, length);
  destination[length] = 0;
  return true;
}

// Tabs and line ends are not skipped. The terminator is not a space, so the loop cannot run past
// the end of the text.
const char* skipSpaces(const char* cursor) {
  while (*cursor == ' ') ++cursor;
  return cursor;
}

const char kNoDefault[] = "End of argument string found with no default values";
const char kTooLong[] = "String too long for temporary value";
const char kNotInPicks[] = "Element not found in pick from list";

} // namespace

KtSignatureToken::KtSignatureToken(KtIAllocPool* pool, bool completion) : m_pool(pool), m_completion(completion) {}

// A name that does not fit with its terminator is refused whole and the earlier one stays in
// place.
bool KtSignatureToken::setName(const char* text, uint32_t length) {
  return copyPiece(m_name, kTextCapacity, text, length);
}

// Keeps the default as raw text. The string token reads it back from m_default when an argument is
// missing, while the number token also stores a converted value.
bool KtSignatureToken::keepDefault(const char* text, uint32_t length) {
  return copyPiece(m_default, kTextCapacity, text, length);
}

// Pieces point into the signature and are not terminated, so they pass through a local copy before
// the append. An overlong piece is cut here rather than refused, and a failed append is ignored
// because the description has no part in accepting arguments.
void KtSignatureToken::describe(const char* text, uint32_t length) {
  char piece[kTextCapacity];
  (void)copyPiece(piece, kTextCapacity, text, length < kTextCapacity ? length : kTextCapacity - 1);
  (void)m_description.append(piece);
}

// Stores the message on the token and hands back the code through setLast, so a caller can record
// and return a failure in one statement.
KtErrorCode KtSignatureToken::fail(const char* message, KtErrorCode code) {
  m_message = message;
  return KtError::setLast(code);
}

// The kind name selects the type that m_value parses and stores. It has to match T in size and
// layout, because parseArgument copies sizeof(T) bytes out of the value and sets it from a T.
template <class T>
KtSignatureNumberToken<T>::KtSignatureNumberToken(KtIAllocPool* pool, bool completion, const char* valueKind_)
    : KtSignatureToken(pool, completion), m_ranges(pool), m_picks(pool), m_value(valueKind(valueKind_), pool) {
  (void)m_ranges.setCapacity(0, KtVector<Range>::kUnbounded);  // capacity 0 allocates nothing: cannot fail
  (void)m_picks.setCapacity(0, KtVector<T>::kUnbounded);  // capacity 0 allocates nothing: cannot fail
}

// Signature values are read as atoi or atof would (a uint token keeps atoi's bits).
template <class T>
T KtSignatureNumberToken<T>::convert(const char* text) {
  // Text that does not start with a number converts to 0 and "12abc" to 12, without an error.
  // Arguments typed later take another path, fromText, which can report a failure.
  if constexpr (std::is_floating_point_v<T>) return static_cast<T>(std::atof(text));
  else return static_cast<T>(std::atoi(text));
}

// Two forms are stored: the text through keepDefault and the converted number for parseArgument.
// The text has to fit both capacities, and m_hasDefault is raised after both copies succeed. The
// default is not compared with picks or ranges here; that happens when it is used.
template <class T>
KtErrorCode KtSignatureNumberToken<T>::setDefault(const char* text, uint32_t length) {
  char buffer[kValueCapacity];
  if (!keepDefault(text, length) || !copyPiece(buffer, kValueCapacity, text, length))
    return fail(kTooLong, KtErr::kNoMemory);
  m_defaultValue = convert(buffer);
  m_hasDefault = true;
  return 0;
}

// The length is checked before describe runs, so an item that is too long leaves nothing in the
// description.
template <class T>
KtErrorCode KtSignatureNumberToken<T>::addPickItem(const char* text, uint32_t length) {
  char buffer[kValueCapacity];
  if (!copyPiece(buffer, kValueCapacity, text, length)) return fail(kTooLong, KtErr::kNoMemory);
  describe(text, length);
  (void)m_description.append(" ");
  // A list that cannot grow drops the item; the signature still parses.
  (void)m_picks.append(convert(buffer));
  return 0;
}

// Adds an inclusive range and writes it to the description as "1->5 ". Both ends are converted
// with convert, like defaults and pick items.
template <class T>
KtErrorCode KtSignatureNumberToken<T>::addRange(const char* low, uint32_t lowLength, const char* high,
                                                uint32_t highLength) {
  describe(low, lowLength);
  (void)m_description.append("->");
  describe(high, highLength);
  (void)m_description.append(" ");
  char lowText[kValueCapacity];
  char highText[kValueCapacity];
  // After this check both pieces are shorter than the buffers, so the two copies below cannot fail
  // and their results can be ignored.
  if (lowLength >= kValueCapacity - 1 || highLength >= kValueCapacity - 1) return fail(kTooLong, KtErr::kNoMemory);
  (void)copyPiece(lowText, kValueCapacity, low, lowLength);
  (void)copyPiece(highText, kValueCapacity, high, highLength);
  Range range{convert(lowText), convert(highText)};
  // Equal ends are allowed: 3->3 accepts just 3. The comparison is made in T, so for an unsigned
  // token -1->5 becomes 4294967295->5 and is refused.
  if (range.low > range.high) return fail("First item was larger than second in range", KtErr::kInvalid);
  if (KtErrorCode code = m_ranges.append(range)) return fail("Out of memory for the range list", code);
  return 0;
}

// Picks and ranges add up: a value passes when it equals a pick or lies in a range, ends included.
// With picks 1 and 2 and the range 10->20, both 2 and 15 pass and 5 does not. With neither list
// filled there is no restriction.
template <class T>
bool KtSignatureNumberToken<T>::accepts(T value) const {
  if (m_picks.isEmpty() && m_ranges.isEmpty()) return true;
  for (T pick : m_picks)
    if (pick == value) return true;
  for (const Range& range : m_ranges)
    if (range.low <= value && value <= range.high) return true;
  return false;
}

// Takes one space-delimited argument, or the default at the end of the text. The cursor and out
// are written on success alone, so after a failure the caller still holds its old position. The
// result points at the token's own m_value: the token keeps ownership, and the next parse
// overwrites it.
template <class T>
KtErrorCode KtSignatureNumberToken<T>::parseArgument(const char*& cursor, KtValue*& out) {
  const char* at = skipSpaces(cursor);
  const char* end = at;
  T value = m_defaultValue;
  if (*at == 0) {
    if (!m_hasDefault) return fail(kNoDefault, KtErr::kInvalid);
    // The default goes into m_value as well, since that is what the caller receives; the local
    // value serves the check below.
    m_value.set(&m_defaultValue);
  } else {
    while (*end != 0 && *end != ' ') ++end;
    char buffer[kValueCapacity];
    // Unlike a string argument, a number that is too long is an error, because a cut number would
    // be a different number.
    if (uint32_t(end - at) >= kValueCapacity - 1) return fail(kTooLong, KtErr::kNoMemory);
    (void)copyPiece(buffer, kValueCapacity, at, uint32_t(end - at));
    if (KtErrorCode code = m_value.fromText(buffer))
      return fail("String could not be converted to the desired type", code);
    // The converted value is copied back out as a T so that accepts can compare it.
    std::memcpy(&value, m_value.getConstData(), sizeof(T));
  }
  // Defaults are checked too: a default of 7 with the range 1->5 fails here, at parse time. When
  // both lists are filled, the message speaks of the picks.
  if (!accepts(value))
    return fail(m_picks.isEmpty() ? "Element does not fit in ranges list" : kNotInPicks, KtErr::kInvalid);
  cursor = end;
  out = &m_value;
  return 0;
}

// The member bodies live in this source file, so other files can link just the types instantiated
// here. A further number type needs its own line.
template class KtSignatureNumberToken<int32_t>;
template class KtSignatureNumberToken<uint32_t>;
template class KtSignatureNumberToken<float>;

KtSignatureStringToken::KtSignatureStringToken(KtIAllocPool* pool, bool completion, bool caseSensitive, bool filePath)
    : KtSignatureToken(pool, completion), m_picks(pool), m_value(valueKind("dstring"), pool),
      m_caseSensitive(caseSensitive), m_filePath(filePath) {
  (void)m_picks.setCapacity(0, KtVector<char*>::kUnbounded);  // capacity 0 allocates nothing: cannot fail
}

// The picks are copies made by addPickItem from m_pool. That pointer sits in the base class, which
// is still intact while this body runs.
KtSignatureStringToken::~KtSignatureStringToken() {
  for (char* pick : m_picks) ktPoolFree(m_pool, pick);
}

// The text is kept as written. Lower-casing and the pick check wait until parseArgument uses it.
KtErrorCode KtSignatureStringToken::setDefault(const char* text, uint32_t length) {
  if (!keepDefault(text, length)) return fail(kTooLong, KtErr::kNoMemory);
  m_hasDefault = true;
  return 0;
}

// Stores a private, terminated copy of the item. For a case-insensitive token the copy is
// lower-cased once here, so parsing can use a plain compare; the description keeps the original
// spelling.
KtErrorCode KtSignatureStringToken::addPickItem(const char* text, uint32_t length) {
  // parseArgument cuts arguments to kValueCapacity - 1 characters, so a longer item could not be
  // matched.
  if (length >= kValueCapacity) return fail(kTooLong, KtErr::kNoMemory);
  describe(text, length);
  (void)m_description.append(" ");
  char* copy = static_cast<char*>(m_pool->allocateAligned(length + 1, 1));
  if (copy == nullptr) return fail("Out of memory for the pick list", KtErr::kNoMemory);
  (void)copyPiece(copy, length + 1, text, length);
  if (!m_caseSensitive) KtString::toLower(copy);
  if (KtErrorCode code = m_picks.append(copy)) {
    // The list takes ownership when the append succeeds. After a failure the destructor would not
    // find the copy, so it is freed here.
    ktPoolFree(m_pool, copy);
    return fail("Out of memory for the pick list", code);
  }
  return 0;
}

KtErrorCode KtSignatureStringToken::addRange(const char*, uint32_t, const char*, uint32_t) {
  return fail("Invalid Signature: Range not valid for a string", KtErr::kFailed);
}

// Takes a quoted argument, a plain one ending at a space, or the default. As with numbers, the
// cursor and out change on success alone, and the result stays the token's property.
KtErrorCode KtSignatureStringToken::parseArgument(const char*& cursor, KtValue*& out) {
  const char* at = skipSpaces(cursor);
  char buffer[kValueCapacity];
  const char* next = at;
  if (*at == 0) {
    if (!m_hasDefault) return fail(kNoDefault, KtErr::kInvalid);
    (void)KtString::copyBounded(buffer, m_default, kValueCapacity);
  } else {
    const char* start = at;
    const char* end;
    // Quotes let an argument hold spaces: "a b" c yields a b and leaves the cursor on the space
    // before c. An empty pair of quotes yields an empty string, not the default. Without a closing
    // quote the argument runs to the end of the text.
    if (*at == '"') {
      start = at + 1;
      end = start;
      while (*end != 0 && *end != '"') ++end;
      // The closing quote is stepped over only if it is there; otherwise the cursor would move
      // beyond the terminator.
      next = *end == '"' ? end + 1 : end;
    } else {
      end = at;
      while (*end != 0 && *end != ' ') ++end;
      next = end;
    }
    // Longer arguments are cut to what the temporary holds.
    uint32_t length = uint32_t(end - start);
    (void)copyPiece(buffer, kValueCapacity, start, length < kValueCapacity ? length : kValueCapacity - 1);
  }
  // This covers the default as well, so a default of Red matches the pick stored as red.
  if (!m_caseSensitive) KtString::toLower(buffer);
  if (!m_picks.isEmpty()) {
    bool found = false;
    for (const char* pick : m_picks) found = found || KtString::compare(pick, buffer) == 0;
    if (!found) return fail(kNotInPicks, KtErr::kInvalid);
  }
  if (KtErrorCode code = m_value.fromText(buffer)) return fail("Out of memory for the argument", code);
  cursor = next;
  out = &m_value;
  return 0;
}
