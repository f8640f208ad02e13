// The phone's user defaults: a small key-value store, kept by the "file" variant in
// "user_defaults.txt" of the documents folder, one "key=value" a line; "null" keeps memory only.
#pragma once

#include "base/core/kt_error.h"

#include <cstddef>

class KtUserDefaults {
public:
  static constexpr int kMaxEntries = 64;
  static constexpr int kMaxKey = 64;     // terminator included
  static constexpr int kMaxValue = 256;  // terminator included
  static constexpr size_t kMaxFileBytes = 64 * 1024;
  static constexpr const char* kFileName = "user_defaults.txt";
  using ChangeListener = void (*)(void* user);

  // "file" (path of kFileName in the documents folder) or "null"; null for an unknown name.
  static KtUserDefaults* create(const char* name);
  // The process's standard defaults (the host services' store), null when none is installed.
  static KtUserDefaults* standard();
  // Installs defaults as the standard store (null removes it); the caller keeps ownership.
  static void setStandard(KtUserDefaults* defaults);
  // A store kept in the given file (null path: memory only).
  explicit KtUserDefaults(const char* path);
  ~KtUserDefaults();
  KtUserDefaults(const KtUserDefaults&) = delete;
  KtUserDefaults& operator=(const KtUserDefaults&) = delete;

  // Replaces the entries with the file's. A missing file is an empty store. Lines that are not
  // entries (comments, malformed lines, entries past the limit) are logged when malformed, kept
  // as they are for the next save, and 22 (or 12) is returned. A file that cannot be read at all
  // (oversized: 27, a read error: 5) is moved aside to kFileName + ".bad" so no save replaces it.
  [[nodiscard]] KtErrorCode load();
  // Parses text as load does (the file reader's body).
  [[nodiscard]] KtErrorCode parse(const char* text, size_t length);
  // Writes the kept lines, then every entry, through a temporary file renamed into place.
  [[nodiscard]] KtErrorCode save() const;
  // The lines kept as they were read (each with its newline).
  size_t keptLength() const { return m_keptLength; }

  // Null when the key is absent.
  const char* getString(const char* key) const;
  // present is false (and the result false) when the key is absent or not a boolean.
  bool getBool(const char* key, bool& present) const;
  // Keys: 1-63 characters of letters, digits, '_', '.', '-'; values: up to 255 characters
  // without line breaks. 22 for a bad key or value, 12 when the store is full.
  [[nodiscard]] KtErrorCode setString(const char* key, const char* value);
  [[nodiscard]] KtErrorCode setBool(const char* key, bool value);
  void remove(const char* key);
  int count() const { return m_count; }
  // The entry at index (0 to count - 1), in the order they were added.
  const char* keyAt(int index) const { return m_entries[index].key; }
  const char* valueAt(int index) const { return m_entries[index].value; }
  // Called after every change (the defaults-changed notification); file-backed stores save first.
  void setChangeListener(ChangeListener listener, void* user);

  static bool isValidKey(const char* key, size_t length);
  static bool isValidValue(const char* value, size_t length);

private:
  struct Entry {
    char key[kMaxKey];
    char value[kMaxValue];
  };
  int find(const char* key) const;
  // The entry of key, added when missing; -1 when the store is full.
  int findOrAdd(const char* key);
  void changed();
  // Keeps a line that is not an entry, byte for byte, for the next save.
  void keepLine(const char* line, size_t length);
  // Renames the file to the ".bad" name (logged); it is then no longer this store's.
  void moveAside(const char* why);
  Entry m_entries[kMaxEntries];
  char* m_kept = nullptr;  // kMaxFileBytes when allocated
  size_t m_keptLength = 0;
  int m_count = 0;
  char m_path[1024];
  ChangeListener m_listener = nullptr;
  void* m_listenerUser = nullptr;
};
