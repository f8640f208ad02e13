// Bundle-name normalisation and the bundle hash.
#include "storage/bundle/kt_dst_bundle_name.h"

#include <cstring>

// Reduces a bundle name to one canonical spelling and hashes that text, so "//UI/Menu/" and
// "ui/menu" share a hash; a null name becomes the empty string.
void KtDSTBundleName::normalise(const char* name, KtBundleName& out) {
  out.assign("");
  if (name == nullptr) return;
  while (*name == '/') ++name;
  size_t length = std::strlen(name);
  while (length > 0 && name[length - 1] == '/') --length;
  // One place is held back for the terminator; a longer name is cut without an error.
  const size_t room = out.getCapacity() - 1;
  if (length > room) length = room;
  char* text = out.data();
  for (size_t i = 0; i < length; ++i) {
    const char c = name[i];
    text[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  text[length] = 0;
}

uint32_t KtDSTBundleName::hash(const char* normalisedName) {
  uint32_t h = 5381;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(normalisedName); p && *p; ++p) h = h * 33 + *p;
  return h;
}

uint32_t KtDSTBundleName::normaliseAndHash(const char* name, KtBundleName& out) {
  normalise(name, out);
  return hash(out.c_str());
}
