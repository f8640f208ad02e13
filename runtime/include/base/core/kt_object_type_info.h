// Static type records in place of compiler RTTI: short name, full name, parent link.
#pragma once

struct KtObjectTypeInfo {
  char shortName[16];                // at most 15 characters, zero-padded
  const char* fullName;              // not copied
  const KtObjectTypeInfo* parent;    // KtOtiNullClass at the root; null for interfaces
  KtObjectTypeInfo* next;            // class registered just before this one

  constexpr KtObjectTypeInfo() : shortName{}, fullName(nullptr), parent(nullptr), next(nullptr) {}
  // A record whose names and parent hold from constant initialisation: a factory made by a
  // static initialiser of another file may read them before this record's own initialiser ran.
  constexpr KtObjectTypeInfo(const char* shortText, const char* full, const KtObjectTypeInfo* parentRecord)
      : shortName{}, fullName(full), parent(parentRecord), next(nullptr) {
    for (int i = 0; i < 15 && shortText[i]; ++i) shortName[i] = shortText[i];
  }

  // Fills a class record and links it in front of the list. Never fails.
  static KtObjectTypeInfo* registerType(KtObjectTypeInfo* record, const char* shortName, const char* fullName,
                                        const KtObjectTypeInfo* parent);
  // Fills an interface record: compared by address only, never linked.
  static KtObjectTypeInfo* registerInterface(KtObjectTypeInfo* record, const char* shortName,
                                             const char* fullName);
  // 1 when base is type or one of its parents; the sentinel is never reported as met.
  static int isA(const KtObjectTypeInfo* type, const KtObjectTypeInfo* base);
  // The class record registered last (the list head).
  static KtObjectTypeInfo* listHead();
  // Finds a class record by short name, null when none; for factories and diagnostics.
  static const KtObjectTypeInfo* findByShortName(const char* shortName);
};

// The sentinel at the end of every parent chain ("NoOtiInfo").
extern KtObjectTypeInfo KtOtiNullClass;

// Declares the static record and the getType override inside a class body.
#define KT_DECLARE_TYPE()                                                                                   \
public:                                                                                                     \
  static KtObjectTypeInfo s_typeInfo;                                                                       \
  const KtObjectTypeInfo* getType() const override { return &s_typeInfo; }                                  \
                                                                                                            \
private:

// The root of a family declares getType itself (virtual, not override).
#define KT_DECLARE_ROOT_TYPE()                                                                              \
public:                                                                                                     \
  static KtObjectTypeInfo s_typeInfo;                                                                       \
  virtual const KtObjectTypeInfo* getType() const { return &s_typeInfo; }                                   \
                                                                                                            \
private:

// Defines the record, its names and parent constant, and links it into the list at static
// initialisation; parentRecord may be &KtOtiNullClass.
#define KT_DEFINE_TYPE(Class, shortText, parentRecord)                                                       \
  constinit KtObjectTypeInfo Class::s_typeInfo{shortText, #Class, parentRecord};                            \
  static KtObjectTypeInfo* const kt_typeReg_##Class =                                                       \
      KtObjectTypeInfo::registerType(&Class::s_typeInfo, shortText, #Class, parentRecord)
