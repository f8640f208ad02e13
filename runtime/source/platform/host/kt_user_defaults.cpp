// User defaults over a bounded line reader: lines it does not understand are kept as they are,
// and a file it cannot read is moved aside, so nothing a user had is lost by a rewrite.
#include "platform/host/kt_user_defaults.h"

#include "base/core/kt_log.h"
#include "base/core/kt_path.h"
#include "base/core/kt_string.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
std::atomic<KtUserDefaults*> g_standardDefaults{nullptr};
} // namespace

KtUserDefaults* KtUserDefaults::standard() { return g_standardDefaults; }

void KtUserDefaults::setStandard(KtUserDefaults* defaults) { g_standardDefaults = defaults; }

KtUserDefaults* KtUserDefaults::create(const char* name) {
  if (KtString::compare(name, "null") == 0) return new KtUserDefaults(nullptr);
  if (KtString::compare(name, "file") != 0) return nullptr;
  char path[1024];
  if (KtString::format(path, sizeof(path), "%s/%s", KtPath::getDocumentsFolder(), kFileName) <= 0) return nullptr;
  return new KtUserDefaults(path);
}

KtUserDefaults::KtUserDefaults(const char* path) {
  m_path[0] = 0;
  if (path && KtString::copyBounded(m_path, path, sizeof(m_path)) != 1) m_path[0] = 0;
}

KtUserDefaults::~KtUserDefaults() { delete[] m_kept; }

void KtUserDefaults::keepLine(const char* line, size_t length) {
  // The kept lines came from a file of at most kMaxFileBytes, so they always fit.
  if (!m_kept) m_kept = new char[kMaxFileBytes];
  if (m_keptLength + length + 1 > kMaxFileBytes) return;
  KtMemory::copy(m_kept + m_keptLength, line, length);
  m_keptLength += length;
  m_kept[m_keptLength++] = '\n';
}

void KtUserDefaults::moveAside(const char* why) {
  char aside[1100];
  errno = 0;
  if (KtString::format(aside, sizeof(aside), "%s.bad", m_path) <= 0 || rename(m_path, aside) != 0) {
    // Kept in place: without the rename the next save would replace it, so saving stops. A name
    // too long to format sets no errno, which must not read as "Success".
    const int number = errno;
    KtLog::warning("PLATFORM", "User defaults: %s %s and cannot move it aside (%s); not saving this run\n", why, m_path,
                   number != 0 ? strerror(number) : "the name is too long");
    m_path[0] = 0;
    return;
  }
  KtLog::warning("PLATFORM", "User defaults: %s %s; moved to %s, starting empty\n", why, m_path, aside);
}

bool KtUserDefaults::isValidKey(const char* key, size_t length) {
  if (!key || length == 0 || length >= kMaxKey) return false;
  for (size_t i = 0; i < length; ++i) {
    const char c = key[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool KtUserDefaults::isValidValue(const char* value, size_t length) {
  if (!value || length >= kMaxValue) return false;
  for (size_t i = 0; i < length; ++i) {
    if (value[i] == '\n' || value[i] == '\r' || value[i] == 0) return false;
  }
  return true;
}

KtErrorCode KtUserDefaults::parse(const char* text, size_t length) {
  m_count = 0;
  m_keptLength = 0;
  KtErrorCode result = 0;
  size_t pos = 0;
  int lineNumber = 0;
  while (pos < length) {
    const char* line = text + pos;
    const void* newline = memchr(line, '\n', length - pos);
    size_t lineLength = newline ? static_cast<size_t>(static_cast<const char*>(newline) - line) : length - pos;
    pos += lineLength + (newline ? 1 : 0);
    ++lineNumber;
    const size_t rawLength = lineLength;
    if (lineLength > 0 && line[lineLength - 1] == '\r') --lineLength;
    if (lineLength == 0) continue;
    if (line[0] == '#') {
      keepLine(line, rawLength);
      continue;
    }
    const void* equals = memchr(line, '=', lineLength);
    const size_t keyLength = equals ? static_cast<size_t>(static_cast<const char*>(equals) - line) : lineLength;
    const char* value = line + keyLength + 1;
    const size_t valueLength = equals ? lineLength - keyLength - 1 : 0;
    if (!equals || !isValidKey(line, keyLength) || !isValidValue(value, valueLength)) {
      KtLog::warning("PLATFORM", "User defaults: line %d malformed, kept as it is\n", lineNumber);
      keepLine(line, rawLength);
      result = KtErr::kInvalid;
      continue;
    }
    char key[kMaxKey];
    KtMemory::copy(key, line, keyLength);
    key[keyLength] = 0;
    const int index = findOrAdd(key);
    if (index < 0) {
      KtLog::warning("PLATFORM", "User defaults: more than %d entries, line %d kept as it is\n", kMaxEntries, lineNumber);
      keepLine(line, rawLength);
      result = KtErr::kNoMemory;
      continue;
    }
    KtMemory::copy(m_entries[index].value, value, valueLength);
    m_entries[index].value[valueLength] = 0;
  }
  return result ? KtError::setLast(result) : 0;
}

KtErrorCode KtUserDefaults::load() {
  if (!m_path[0]) return 0;
  FILE* file = fopen(m_path, "rb");
  if (!file) {
    if (errno == ENOENT) {
      m_count = 0;
      m_keptLength = 0;
      return 0;
    }
    const int error = errno;
    KtLog::outputArgs("PLATFORM", "User defaults: cannot open %s: %s\n", m_path, strerror(error));
    moveAside("cannot open");
    return KtError::setLast(KtErr::kIoError);
  }
  char* buffer = new char[kMaxFileBytes + 1];
  const size_t length = fread(buffer, 1, kMaxFileBytes + 1, file);
  const bool failed = ferror(file) != 0;
  fclose(file);
  KtErrorCode rc = 0;
  if (failed) {
    moveAside("cannot read");
    rc = KtError::setLast(KtErr::kIoError);
  } else if (length > kMaxFileBytes) {
    KtLog::outputArgs("PLATFORM", "User defaults: %s larger than %zu bytes, not read\n", m_path, kMaxFileBytes);
    moveAside("cannot read all of");
    m_count = 0;
    m_keptLength = 0;
    rc = KtError::setLast(KtErr::kWouldGrow);
  } else {
    rc = parse(buffer, length);
  }
  delete[] buffer;
  return rc;
}

KtErrorCode KtUserDefaults::save() const {
  if (!m_path[0]) return 0;
  char temporary[1100];
  if (KtString::format(temporary, sizeof(temporary), "%s.tmp", m_path) <= 0) return KtError::setLast(KtErr::kNameTooLong);
  errno = 0;
  FILE* file = fopen(temporary, "wb");
  if (!file) {
    const int number = errno;
    KtLog::warning("PLATFORM", "User defaults: cannot write %s: %s\n", temporary, number != 0 ? strerror(number) : "not opened");
    return KtError::setLast(KtErr::kIoError);
  }
  bool ok = m_keptLength == 0 || fwrite(m_kept, 1, m_keptLength, file) == m_keptLength;
  for (int i = 0; i < m_count; ++i) ok = ok && fprintf(file, "%s=%s\n", m_entries[i].key, m_entries[i].value) > 0;
  ok = fclose(file) == 0 && ok;
  // Renamed only when complete, so a failed save never loses the previous file.
  if (!ok || rename(temporary, m_path) != 0) {
    ::remove(temporary);
    KtLog::warning("PLATFORM", "User defaults: cannot save %s\n", m_path);
    return KtError::setLast(KtErr::kIoError);
  }
  return 0;
}

int KtUserDefaults::find(const char* key) const {
  for (int i = 0; i < m_count; ++i) {
    if (KtString::compare(m_entries[i].key, key) == 0) return i;
  }
  return -1;
}

int KtUserDefaults::findOrAdd(const char* key) {
  int index = find(key);
  if (index < 0 && m_count < kMaxEntries) {
    index = m_count++;
    KtString::copyBounded(m_entries[index].key, key, kMaxKey);
  }
  return index;
}

const char* KtUserDefaults::getString(const char* key) const {
  const int index = key ? find(key) : -1;
  return index < 0 ? nullptr : m_entries[index].value;
}

bool KtUserDefaults::getBool(const char* key, bool& present) const {
  bool value = false;
  present = false;
  const char* text = getString(key);
  if (!text) return false;
  KtErrorScope quiet;  // a non-boolean value is "not present", not an error for the caller
  present = KtString::parseBool(text, value) == 0;
  return present && value;
}

KtErrorCode KtUserDefaults::setString(const char* key, const char* value) {
  if (!isValidKey(key, KtString::length(key)) || !isValidValue(value, KtString::length(value)))
    return KtError::setLast(KtErr::kInvalid);
  const int index = findOrAdd(key);
  if (index < 0) return KtError::setLast(KtErr::kNoMemory);
  KtString::copyBounded(m_entries[index].value, value, kMaxValue);
  changed();
  return 0;
}

KtErrorCode KtUserDefaults::setBool(const char* key, bool value) { return setString(key, value ? "1" : "0"); }

void KtUserDefaults::remove(const char* key) {
  const int index = key ? find(key) : -1;
  if (index < 0) return;
  m_entries[index] = m_entries[--m_count];
  changed();
}

void KtUserDefaults::setChangeListener(ChangeListener listener, void* user) {
  m_listener = listener;
  m_listenerUser = user;
}

void KtUserDefaults::changed() {
  // A failed save is logged by save(); the in-memory value still stands for this run.
  (void)save();
  if (m_listener) m_listener(m_listenerUser);
}
