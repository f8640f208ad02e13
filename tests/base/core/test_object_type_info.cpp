// Type records: parent chains, interfaces and the registry list.
#include "base/core/kt_object_type_info.h"

#include <gtest/gtest.h>

namespace {
// The registry links these records themselves rather than copies, as the last test shows by
// comparing g_second.next with &g_first. They therefore have static storage: a record that was
// local to a test would leave a dangling link in the list.
KtObjectTypeInfo g_base, g_derived, g_other, g_interface, g_long, g_exact, g_nullName, g_first, g_second;

// Runs as a static initialiser, so the records are filled in before a test body starts. g_derived
// reaches g_base and then KtOtiNullClass, which ends the chain.
struct Registered {
  Registered() {
    KtObjectTypeInfo::registerType(&g_base, "TestBase", "KtTestBase", &KtOtiNullClass);
    KtObjectTypeInfo::registerType(&g_derived, "TestDerived", "KtTestDerived", &g_base);
    KtObjectTypeInfo::registerType(&g_other, "TestOther", "KtTestOther", &KtOtiNullClass);
    KtObjectTypeInfo::registerInterface(&g_interface, "ICamera", "KtICamera");
  }
} g_registered;

class Shape;
class Circle;
// What a factory made by a static initialiser copies from a type record: this one runs before
// the records below are linked, as an initialiser in another file may.
struct EarlyReader {
  char shortName[16];
  const char* fullName;
  const KtObjectTypeInfo* parent;
  EarlyReader();
} g_earlyReader;

class Shape {
  KT_DECLARE_ROOT_TYPE()
public:
  virtual ~Shape() = default;
};
class Circle : public Shape {
  KT_DECLARE_TYPE()
};
KT_DEFINE_TYPE(Shape, "Shape", &KtOtiNullClass);
KT_DEFINE_TYPE(Circle, "Circle", &Shape::s_typeInfo);

// Objects in one file are initialised in the order of their definitions, and g_earlyReader stands
// above the two KT_DEFINE_TYPE lines. What is read here must therefore already be present from
// constant initialisation. The body is placed below Circle because it needs the complete type.
EarlyReader::EarlyReader() : shortName{}, fullName(Circle::s_typeInfo.fullName), parent(Circle::s_typeInfo.parent) {
  // The characters are copied, so the test sees the name as it was at this moment and not as later
  // registration left it.
  for (int i = 0; i < 16; ++i) shortName[i] = Circle::s_typeInfo.shortName[i];
}
} // namespace

TEST(TypeInfo, ARecordReadBeforeItsInitialiserRanHoldsItsNamesAndParent) {
  EXPECT_STREQ(g_earlyReader.shortName, "Circle");
  EXPECT_STREQ(g_earlyReader.fullName, "Circle");
  EXPECT_EQ(g_earlyReader.parent, &Shape::s_typeInfo);
}

TEST(TypeInfo, IsAWalksParentsOnly) {
  struct Case {
    const KtObjectTypeInfo* type;
    const KtObjectTypeInfo* base;
    int expected;
  };
  // The row with KtOtiNullClass as base expects 0 although the chain of g_derived ends there: the
  // end marker does not count as a base.
  const Case cases[] = {
      {&g_base, &g_base, 1},          {&g_derived, &g_base, 1},       {&g_base, &g_derived, 0},
      {&g_derived, &g_other, 0},      {&g_derived, &KtOtiNullClass, 0}, {&KtOtiNullClass, &g_base, 0},
      {&g_derived, &g_interface, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KtObjectTypeInfo::isA(c.type, c.base), c.expected) << c.type->shortName << " isA " << c.base->shortName;
}

TEST(TypeInfo, ObjectsAnswerTheirRecordThroughGetType) {
  Circle circle;
  Shape& shape = circle;
  EXPECT_EQ(shape.getType(), &Circle::s_typeInfo);
  EXPECT_EQ(KtObjectTypeInfo::isA(shape.getType(), &Shape::s_typeInfo), 1);
  EXPECT_STREQ(Circle::s_typeInfo.fullName, "Circle");
  EXPECT_EQ(KtObjectTypeInfo::findByShortName("Circle"), &Circle::s_typeInfo);
  EXPECT_EQ(KtObjectTypeInfo::findByShortName("NoSuchTypeName"), nullptr);
}

TEST(TypeInfo, ShortNamesAreCutToFifteen) {
  // The array has 16 bytes, so 15 characters and a terminator fit: "SphereVsKart" takes 12 and
  // "Col" fills the rest.
  KtObjectTypeInfo::registerType(&g_long, "SphereVsKartCollisionManager", "Long", &KtOtiNullClass);
  EXPECT_STREQ(g_long.shortName, "SphereVsKartCol");
  EXPECT_EQ(g_long.shortName[15], 0);
  KtObjectTypeInfo::registerType(&g_exact, "ExactlyFifteen!", "Exact", &KtOtiNullClass);
  EXPECT_STREQ(g_exact.shortName, "ExactlyFifteen!");
  KtObjectTypeInfo::registerType(&g_nullName, nullptr, "NullName", &KtOtiNullClass);
  EXPECT_STREQ(g_nullName.shortName, "");
}

TEST(TypeInfo, ListIsNewestFirstAndInterfacesStayOut) {
  KtObjectTypeInfo::registerType(&g_first, "First", "First", &KtOtiNullClass);
  KtObjectTypeInfo::registerType(&g_second, "Second", "Second", &KtOtiNullClass);
  // Holds only while nothing else is registered between these two calls and the check.
  EXPECT_EQ(KtObjectTypeInfo::listHead(), &g_second);
  EXPECT_EQ(g_second.next, &g_first);
  EXPECT_EQ(g_interface.parent, nullptr);
  EXPECT_EQ(g_interface.next, nullptr);
  EXPECT_STREQ(KtOtiNullClass.shortName, "NoOtiInfo");
  // The end marker is its own parent, so a walk must stop on this record; waiting for a null
  // parent would loop for ever.
  EXPECT_EQ(KtOtiNullClass.parent, &KtOtiNullClass);
  EXPECT_NE(KtObjectTypeInfo::findByShortName("ObjectTypeInfo"), nullptr);
}
