// The signature grammar: items of '%', flags, a type letter and options (<name>, =default, [list]).
#include "base/debug/kt_console_signature.h"

#include "base/core/kt_dynamic_string.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Turns a signature text into an ordered list of typed tokens, then lets those tokens turn an
// argument text into values. parse moves one Cursor through the signature, and parseItem,
// parseOptions and parseList advance it past what they accept. Failures leave through setMessage,
// which keeps a readable reason beside the error code. parseArguments refuses to work until a
// parse has reached the end of its text. Tokens come from m_pool and belong to this object once
// they are in m_tokens.
struct KtConsoleSignature::Cursor {
  const char* text;
  int pos;
  char at() const { return text[pos]; }
};

namespace {

// Runs an unquoted value to the first character of stops (or the end).
int runTo(const char* text, int pos, const char* stops) {
  while (text[pos] != 0 && std::strchr(stops, text[pos]) == nullptr) ++pos;
  // A result that lands on the terminator means no stop character was found; a caller that needs
  // one must test for that before stepping past it.
  return pos;
}

} // namespace

KtConsoleSignature::KtConsoleSignature(KtIAllocPool* pool) : m_pool(pool), m_tokens(pool) {
  (void)m_tokens.setCapacity(0, KtVector<KtSignatureToken*>::kUnbounded);  // capacity 0 allocates nothing: cannot fail
}

// The list holds bare pointers, so the tokens are destroyed one by one before the pointers are
// dropped. The pool must therefore outlive this object.
KtConsoleSignature::~KtConsoleSignature() {
  for (KtSignatureToken* token : m_tokens) destroyToken(token);
  m_tokens.clear();
}

void KtConsoleSignature::destroyToken(KtSignatureToken* token) { ktPoolDelete(m_pool, token); }

// Lets a parse step store its reason and fail in one return statement. A text longer than
// m_message is cut, but still terminated.
KtErrorCode KtConsoleSignature::setMessage(KtErrorCode code, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  (void)vsnprintf(m_message, sizeof(m_message), fmt, args);
  va_end(args);
  return KtError::setLast(code);
}

KtErrorCode KtConsoleSignature::parse(const char* signature) {
  // Cleared first, so a parse that fails halfway leaves the object refused by parseArguments.
  m_valid = false;
  m_message[0] = 0;
  // A null or empty signature is valid and yields no tokens, which suits a command without
  // arguments.
  Cursor c{signature != nullptr ? signature : "", 0};
  bool sawDefault = false;
  for (;;) {
    while (c.at() == ' ') ++c.pos;
    if (c.at() == 0) break;
    // With "%d<count>=5 %s=x" the first call stops at the space at position 11 and the second at
    // the end of the text. sawDefault carries over from one item to the next.
    if (KtErrorCode code = parseItem(c, sawDefault)) return code;
  }
  m_valid = true;
  return 0;
}

KtErrorCode KtConsoleSignature::parseItem(Cursor& c, bool& sawDefault) {
  if (c.at() != '%')
    return setMessage(KtErr::kInvalid, "Found '%c' when expecting '%%%%' at position %d\n", c.at(), c.pos);
  ++c.pos;
  bool completion = false, filePath = false, caseSensitive = false;
  // Flags may come in any order and may repeat; the first other character is taken as the type.
  // "%*^s" sets completion and caseSensitive, then reads 's'.
  for (;; ++c.pos) {
    if (c.at() == '*') completion = true;
    else if (c.at() == '/') filePath = true;
    else if (c.at() == '^') caseSensitive = true;
    else break;
  }
  char type = c.at();
  // The test for 0 is needed because strchr also finds the terminator of "dufs", so the end of the
  // text would otherwise pass as a type.
  if (type == 0 || std::strchr("dufs", type) == nullptr)
    return setMessage(KtErr::kInvalid, "Found '%c' when expecting one of \"dufs\" at position %d\n", type, c.pos);
  ++c.pos;
  if (caseSensitive && type != 's')
    return setMessage(KtErr::kFailed,
                      "Trying to create a case-sensitive argument that is not a string at position %d\n", c.pos);
  if (filePath && type != 's')
    return setMessage(KtErr::kFailed, "Trying to create a file path argument that is not a string at position %d\n",
                      c.pos);
  KtSignatureToken* token = nullptr;
  switch (type) {
    case 'd': token = ktPoolNew<KtSignatureIntToken>(m_pool, m_pool, completion); break;
    case 'u': token = ktPoolNew<KtSignatureUIntToken>(m_pool, m_pool, completion); break;
    case 'f': token = ktPoolNew<KtSignatureFloatToken>(m_pool, m_pool, completion); break;
    default: token = ktPoolNew<KtSignatureStringToken>(m_pool, m_pool, completion, caseSensitive, filePath); break;
  }
  if (token == nullptr) return setMessage(KtErr::kNoMemory, "Failed to allocate memory for the Signature Token object");
  KtErrorCode code = parseOptions(c, token);
  // Once an item has a default, the later ones need one too: "%d %s=a" passes, "%d=1 %s" is
  // refused.
  if (code == 0 && sawDefault && !token->hasDefault())
    code = setMessage(KtErr::kInvalid, "Token did not have a default value when a predecessor did at position %d\n",
                      c.pos);
  if (code == 0 && (code = m_tokens.append(token)) != 0)
    code = setMessage(code, "Failed to allocate memory for the Signature Token object");
  if (code != 0) {
    // The token is not in m_tokens on any of these failures, so the destructor would never reach
    // it.
    destroyToken(token);
    return code;
  }
  sawDefault = sawDefault || token->hasDefault();
  return 0;
}

// Reads options up to a space or the end. They may come in any order; a name and a default are
// allowed once, while lists may repeat.
KtErrorCode KtConsoleSignature::parseOptions(Cursor& c, KtSignatureToken* token) {
  bool named = false, defaulted = false;
  while (c.at() != 0 && c.at() != ' ') {
    const int start = c.pos;
    if (c.at() == '<') {
      if (named) return setMessage(KtErr::kInvalid, "Found duplicate Help String at position %d\n", start);
      // For "%d<count>", start is 2 and close is 8, so the name is the 5 characters from position
      // 3.
      const int close = runTo(c.text, start + 1, ">");
      if (c.text[close] == 0)
        return setMessage(KtErr::kInvalid, "Found end-of-string while expecting a '>' at position %d\n", close);
      // A name beyond the 63-character field is refused rather than cut.
      if (!token->setName(c.text + start + 1, uint32_t(close - start - 1)))
        return setMessage(KtErr::kInvalid, "Help String longer than 63 characters at position %d\n", start);
      named = true;
      c.pos = close + 1;
    } else if (c.at() == '=') {
      if (defaulted) return setMessage(KtErr::kInvalid, "Found duplicate Default String at position %d\n", start);
      int from = start + 1, to, next;
      // Quotes let a default hold spaces, '<' or '['. There is no escape, so the next quote ends
      // the value.
      if (c.text[from] == '"') {
        ++from;
        to = runTo(c.text, from, "\"");
        if (c.text[to] == 0)
          return setMessage(KtErr::kInvalid, "Found end-of-string while expecting a \" at position %d\n", to);
        next = to + 1;
      } else {
        // Stopping at '<' and '[' as well as at a space leaves a following option for the next
        // turn of the loop, as in "=5[1:10]".
        to = next = runTo(c.text, from, " <[");
      }
      if (KtErrorCode code = token->setDefault(c.text + from, uint32_t(to - from)))
        return setMessage(code, "Default String too long at position %d\n", start);
      defaulted = true;
      c.pos = next;
    } else if (c.at() == '[') {
      if (KtErrorCode code = parseList(c, token)) return code;
    } else {
      return setMessage(KtErr::kInvalid, "Found '%c' when expecting one of \"[<=\" at position %d\n", c.at(), start);
    }
  }
  return 0;
}

// Splits the bracket at '|' and gives the token a range for "low:high" or a pick item for a single
// value. "[1:5|9]" yields the range 1 to 5 and the item 9. The shared cursor moves only when the
// closing bracket is reached.
KtErrorCode KtConsoleSignature::parseList(Cursor& c, KtSignatureToken* token) {
  const char* s = c.text;
  int pos = c.pos + 1;
  for (;;) {
    if (s[pos] == 0)
      return setMessage(KtErr::kInvalid, "Found end-of-string while expecting one of \"]\" at position %d\n", pos);
    int from = pos, to;
    if (s[pos] == '"') {
      from = pos + 1;
      to = runTo(s, from, "\"");
      if (s[to] == 0)
        return setMessage(KtErr::kInvalid, "Found end-of-string while expecting one of \"%s\" at position %d\n",
                          "\"\"\"", to);
      pos = to + 1;
    } else {
      // The value may be empty: "[]" passes a pick item of length 0 to the token.
      to = pos = runTo(s, from, ":|]");
      if (s[pos] == 0)
        return setMessage(KtErr::kInvalid, "Found end-of-string while expecting one of \"%s\" at position %d\n", ":|]",
                          pos);
    }
    if (s[pos] == ':') {
      ++pos;
      int from2 = pos, to2;
      if (s[pos] == '"') {
        from2 = pos + 1;
        to2 = runTo(s, from2, "\"");
        // With the closing quote missing, pos stays on the terminator instead of moving beyond the
        // text, and the check below reports it.
        pos = s[to2] == 0 ? to2 : to2 + 1;
      } else {
        to2 = pos = runTo(s, from2, "|]");
      }
      if (s[pos] == 0 || s[to2] == 0)
        return setMessage(KtErr::kInvalid, "Found end-of-string while expecting one of \"|]\" at position %d\n", pos);
      if (token->addRange(s + from, uint32_t(to - from), s + from2, uint32_t(to2 - from2)) != 0)
        return setMessage(KtError::setLast(KtErr::kInvalid), "Failed to add rangepair to token at position %d", pos);
    } else if (token->addPickItem(s + from, uint32_t(to - from)) != 0) {
      return setMessage(KtErr::kInvalid, "Failed to add rangeitem to token at position %d", pos);
    }
    if (s[pos] == ']') {
      c.pos = pos + 1;
      return 0;
    }
    if (s[pos] == 0)
      return setMessage(KtErr::kInvalid, "Found end-of-string while expecting one of \"]\" at position %d\n", pos);
    // A quoted value followed by something other than a separator.
    if (s[pos] != '|')
      return setMessage(KtErr::kInvalid, "Found '%c' when expecting one of \"|]\" at position %d\n", s[pos], pos);
    ++pos;
  }
}

// Tokens take their turn in signature order. Values appended before a failure stay in out, so the
// caller has to deal with a partly filled list.
KtErrorCode KtConsoleSignature::parseArguments(const char* text, KtVector<KtValue*>& out) {
  if (!m_valid) return setMessage(KtErr::kInvalid, "signature is not valid");
  const char* cursor = text != nullptr ? text : "";
  for (uint32_t i = 0; i < m_tokens.count(); ++i) {
    KtValue* value = nullptr;
    if (m_tokens[i]->parseArgument(cursor, value) != 0) {
      const char* why = m_tokens[i]->getMessage();
      return setMessage(KtErr::kInvalid, "param %d: %s", int(i), why != nullptr ? why : "");
    }
    if (KtErrorCode code = out.append(value)) return setMessage(code, "param %d: %s", int(i), "out of memory");
  }
  return KtError::setLast(0);
}

// Copying the bytes avoids reading the untyped data through a cast pointer. Nothing here checks
// the kind of value, so the accessor must match the signature's type letter.
int32_t KtConsoleSignature::intArg(const KtValue* value) {
  int32_t v;
  std::memcpy(&v, value->getConstData(), 4);
  return v;
}

uint32_t KtConsoleSignature::uintArg(const KtValue* value) {
  uint32_t v;
  std::memcpy(&v, value->getConstData(), 4);
  return v;
}

float KtConsoleSignature::floatArg(const KtValue* value) {
  float v;
  std::memcpy(&v, value->getConstData(), 4);
  return v;
}

// The data must be a KtStringRef. A null text becomes "", so handlers need no null test, and the
// pointer is good only while the value's string lives.
const char* KtConsoleSignature::stringArg(const KtValue* value) {
  const char* text = static_cast<const KtStringRef*>(value->getConstData())->c_str();
  return text != nullptr ? text : "";
}
