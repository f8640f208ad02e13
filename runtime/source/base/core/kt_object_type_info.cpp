// The type registry: a list of class records filled by static initialisers.
#include "base/core/kt_object_type_info.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"

#include <cstring>

// Keeps a linked list of class records and answers ancestry and name queries from it. registerType
// fills a record and puts it at the head; isA follows parent links, while findByShortName follows
// next links. KtOtiNullClass ends each ancestry chain that reaches it.
KtObjectTypeInfo KtOtiNullClass;

namespace {
KtObjectTypeInfo* g_firstTypeInfo = nullptr;
KtObjectTypeInfo g_objectTypeInfoRecord;

void fillNames(KtObjectTypeInfo* record, const char* shortName, const char* fullName) {
  memset(record->shortName, 0, sizeof(record->shortName));
  // Long short names occur ("SphereVsKartCollisionManager") and are kept cut, as stored data expects.
  if (!KtString::copyBounded(record->shortName, shortName, sizeof(record->shortName)))
    KtLog::outputArgs("ENGINE", "Type short name '%s' cut to '%s'\n", shortName, record->shortName);
  record->fullName = fullName;
}

struct RegistryInit {
  RegistryInit() {
    // The null class is its own parent. isA stops on reaching it, so this loop is never followed.
    KtObjectTypeInfo::registerType(&KtOtiNullClass, "NoOtiInfo", "KtOtiNullClass", &KtOtiNullClass);
    KtObjectTypeInfo::registerType(&g_objectTypeInfoRecord, "ObjectTypeInfo", "KtObjectTypeInfo",
                                   &KtOtiNullClass);
  }
} g_registryInit;
} // namespace

// Register a record once only: a second call rewrites next and can drop entries or close the list
// into a ring. The full name is kept as a pointer and must outlive the record.
KtObjectTypeInfo* KtObjectTypeInfo::registerType(KtObjectTypeInfo* record, const char* shortName,
                                                 const char* fullName, const KtObjectTypeInfo* parent) {
  fillNames(record, shortName, fullName);
  record->parent = parent;
  record->next = g_firstTypeInfo;
  g_firstTypeInfo = record;
  return record;
}

// Interfaces are not linked into the list, so findByShortName does not find them.
KtObjectTypeInfo* KtObjectTypeInfo::registerInterface(KtObjectTypeInfo* record, const char* shortName,
                                                      const char* fullName) {
  fillNames(record, shortName, fullName);
  record->parent = nullptr;
  record->next = nullptr;
  return record;
}

// A type counts as its own base, but asking for KtOtiNullClass as the base answers 0.
int KtObjectTypeInfo::isA(const KtObjectTypeInfo* type, const KtObjectTypeInfo* base) {
  for (const KtObjectTypeInfo* t = type; t && t != &KtOtiNullClass; t = t->parent)
    if (t == base) return 1;
  return 0;
}

KtObjectTypeInfo* KtObjectTypeInfo::listHead() { return g_firstTypeInfo; }

// Compares with the stored, possibly cut name. Among duplicates the latest registration wins,
// because new records go to the front.
const KtObjectTypeInfo* KtObjectTypeInfo::findByShortName(const char* shortName) {
  if (!shortName) return nullptr;
  for (const KtObjectTypeInfo* t = g_firstTypeInfo; t; t = t->next)
    if (strcmp(t->shortName, shortName) == 0) return t;
  return nullptr;
}
