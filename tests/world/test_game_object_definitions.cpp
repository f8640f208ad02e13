// Templates and instances from XML documents: tree shape, growth, duplicates, identifiers, and
// the fault codes of each document.
#include "world/kt_world_fixture.h"

#include "base/io/kt_memory_read_stream.h"
#include "base/value/kt_ivalue_container.h"
#include "support/kt_capture_log.h"
#include "world/kt_component_init_context.h"

#include <cstring>

namespace {
// Template and instance documents are read from text, and the resulting tables, or the code for
// the first fault, are compared with what is expected. This helper wraps a body in a document of
// one template, so a test spells out just the part it is about. Templates go into the fixture's
// shared definitions, with their names collected in added, while instances go into a list the test
// makes itself. Reading checks the form of a document; whether a hierarchy can be built from it is
// found out later, when an instance is created.
std::string oneTemplate(const std::string& name, const std::string& body) {
  return "<templates count=\"1\"><template name=\"" + name + "\">" + body + "</template></templates>";
}

using Definitions = KtWorldTest;

TEST_F(Definitions, AComponentsSizeSmallerThanItsComponentsGrowsTheTable) {
  // The size announces two components but three follow. It serves as a starting capacity, not as a
  // limit.
  ASSERT_EQ(readTemplates(oneTemplate("T", R"(<components size="2">
      <component name="r" type="WorldObject"><component name="a" type="TestComp"/><component name="b" type="TestComp"/></component>
    </components>)")), 0);
  KtGameObjectTemplate* tmpl = defs.findTemplate("T");
  ASSERT_NE(tmpl, nullptr);
  ASSERT_EQ(tmpl->components.count(), 3u);
  EXPECT_EQ(tmpl->components[0].childCount, 2u);
  // Components are stored in document order in one flat table: r is 0, a is 1 and b is 2. Children
  // refer to their parent by its index, here 0.
  EXPECT_EQ(tmpl->components[2].parentIndex, 0);
  EXPECT_EQ(tmpl->defaults, nullptr);
  // The reader reports the names it registered, and this list is what removeTemplates takes later.
  ASSERT_EQ(added.count(), 1u);
  EXPECT_STREQ(added[0].text, "T");
}

TEST_F(Definitions, ADuplicateTemplateNameGives17AndKeepsTheFirst) {
  ASSERT_EQ(readTemplates(oneTemplate("T", R"(<components size="1"><component name="first" type="WorldObject"/></components>)")), 0);
  KtCaptureLog log;
  EXPECT_EQ(readTemplates(oneTemplate("T", R"(<components size="1"><component name="second" type="WorldObject"/></components>)")),
            KtErr::kAlreadyExists);
  // The second document must not overwrite the component of the first, even though it is well
  // formed in itself.
  EXPECT_STREQ(defs.findTemplate("T")->components[0].name, "first");
  EXPECT_EQ(defs.getTemplateCount(), 1u);
}

TEST_F(Definitions, RemovingTemplatesSkipsNamesNoLongerPresent) {
  ASSERT_EQ(readTemplates(oneTemplate("T", R"(<components size="1"><component name="r" type="WorldObject"/></components>)")), 0);
  KtTemplateName gone;
  std::strcpy(gone.text, "Gone");
  // The list now holds "T" and a name that was not registered. Removal passes over the unknown
  // name, still removes "T" and answers 0.
  ASSERT_EQ(added.append(gone), 0);
  EXPECT_EQ(defs.removeTemplates(added), 0);
  EXPECT_EQ(defs.findTemplate("T"), nullptr);
}

// One row of the fault table: a label for the failure message, the document to read and the code
// it must give.
struct TemplateFault {
  const char* name;
  std::string document;
  KtErrorCode code;
};

TEST_F(Definitions, TemplateDocumentFaultsAnswerTheirCodes) {
  // A minimal valid component, so that the fault under test is the only one in its document.
  const std::string root = R"(<component name="r" type="WorldObject"/>)";
  const TemplateFault faults[] = {
      {"another root", "<things count=\"1\"/>", KtErr::kIoError},
      {"count not a number", "<templates count=\"x\"/>", KtErr::kIoError},
      {"fewer templates than count", "<templates count=\"2\"><template name=\"A\"><components size=\"1\">" + root +
                                         "</components></template></templates>", KtErr::kNoItemLeft},
      {"another element than template", "<templates count=\"1\"><thing/></templates>", KtErr::kFailed},
      {"template without name", "<templates count=\"1\"><template><components size=\"1\">" + root +
                                    "</components></template></templates>", KtErr::kFailed},
      {"template without children", oneTemplate("A", ""), KtErr::kNoItemLeft},
      {"no components element", oneTemplate("A", "<defaults/>"), KtErr::kFailed},
      {"size zero", oneTemplate("A", "<components size=\"0\">" + root + "</components>"), KtErr::kFailed},
      {"size not a number", oneTemplate("A", "<components size=\"two\">" + root + "</components>"), KtErr::kIoError},
      {"another element among components", oneTemplate("A", "<components size=\"1\"><part/></components>"), KtErr::kIoError},
      {"component without type", oneTemplate("A", "<components size=\"1\"><component name=\"r\"/></components>"), KtErr::kNotFound},
      {"component without name", oneTemplate("A", "<components size=\"1\"><component type=\"TestComp\"/></components>"), KtErr::kNotFound},
      {"unknown component type", oneTemplate("A", "<components size=\"1\"><component name=\"r\" type=\"Nope\"/></components>"), KtErr::kInvalid},
      {"another element than defaults", oneTemplate("A", "<components size=\"1\">" + root + "</components><extra/>"), KtErr::kFailed},
  };
  for (const TemplateFault& fault : faults) {
    KtCaptureLog log;
    EXPECT_EQ(readTemplates(fault.document), fault.code) << fault.name;
  }
  // All cases share one set of definitions, and templates completed before a fault stay
  // registered. The later documents also name their template "A" but still answer their own codes,
  // so their faults are reported ahead of the duplicate name.
  EXPECT_EQ(defs.getTemplateCount(), 1u);  // only "A" of the fewer-than-count case was complete
}

TEST_F(Definitions, AnEntryWithChildrenThatIsNoHierarchyGives1) {
  // Reading accepts children under a TestComp, because the element types are known and the form is
  // right. The mismatch appears when the tree is built.
  ASSERT_EQ(readTemplates(oneTemplate("T", R"(<components size="2">
      <component name="r" type="TestComp"><component name="a" type="TestComp"/></component></components>)")), 0);
  KtCaptureLog log;
  KtGameComponentHierarchy* root = nullptr;
  EXPECT_EQ(defs.createInstance(*makeDefinition("x", "T", 1), root), KtErr::kNotAllowed);
  // A definition naming an unknown template gets a different code from one whose template cannot
  // be built.
  EXPECT_EQ(defs.createInstance(*makeDefinition("y", "Missing", 2), root), KtErr::kFailed);
}

// The identifiers are 32 hexadecimal digits, 16 for each half, with small values that are easy to
// recognise. The two instances set different flags, so a flag carried over from one to the other
// would show.
const char* const kInstances = R"(<instances count="2" autoSpawn="false">
  <instance name="Kart_01" template="Kart" uniqueid="000000000000000a000000000000000b" persist="true" network="1">
    <overrides><values name="a"><value name="speed" type="int32" value="9"/></values></overrides>
  </instance>
  <instance name="Kart_02" template="Kart" uniqueid="00000000000000000000000000000001" archive="true"><overrides/></instance>
</instances>)";

TEST_F(Definitions, InstancesCarryNameTemplateIdFlagsAndOverrides) {
  KtGameObjectInstances instances(&pool());
  // No template "Kart" has been read in this test, so instances can be loaded before the templates
  // they name.
  ASSERT_EQ(readInstances(instances, kInstances), 0);
  EXPECT_FALSE(instances.autoSpawn);
  ASSERT_EQ(instances.getCount(), 2u);
  const KtComponentInitContext& first = *instances.getDefinition(0);
  EXPECT_STREQ(first.name, "Kart_01");
  EXPECT_STREQ(first.templateName, "Kart");
  uint64_t words[2];
  // The first 16 digits form the first word and the last 16 the second, each in the machine's byte
  // order. Copying with memcpy avoids reading a byte array through a pointer of another type.
  std::memcpy(words, first.id.bytes, 16);
  EXPECT_EQ(words[0], 0xAu);
  EXPECT_EQ(words[1], 0xBu);
  // "true" and "1" both switch a flag on, and the archive attribute that is left out stays off.
  EXPECT_EQ(first.flags, KtComponentInitContext::kPersist | KtComponentInitContext::kNetwork);
  ASSERT_NE(first.instanceOverrides, nullptr);
  EXPECT_NE(first.instanceOverrides->findContainer(KtShortName("a")), nullptr);
  EXPECT_EQ(instances.getDefinition(1)->flags, KtComponentInitContext::kArchive);
}

TEST_F(Definitions, AThirtyOneDigitIdIsTheZeroIdWithoutError) {
  KtGameObjectInstances instances(&pool());
  // One digit is missing from the identifier. The final 1 is not kept as a partial value: the
  // whole identifier becomes zero, and reading still succeeds.
  ASSERT_EQ(readInstances(instances, R"(<instances count="1"><instance name="a" template="T" uniqueid="0000000000000000000000000000001"><overrides/></instance></instances>)"), 0);
  EXPECT_TRUE(instances.getDefinition(0)->id.isZero());
}

// Besides the code, a row gives the number of instances that must be in the list after the fault.
struct InstanceFault {
  const char* name;
  const char* document;
  KtErrorCode code;
  uint32_t read;
};

TEST_F(Definitions, InstanceDocumentFaultsAnswerTheirCodes) {
  const InstanceFault faults[] = {
      {"another root", "<things count=\"1\"/>", KtErr::kFailed, 0},
      {"count not a number", "<instances count=\"lots\"/>", KtErr::kIoError, 0},
      // "2K" is 2048 instances; a 100-byte document holds one, and nothing is sized for 2048.
      {"2K in a short document", "<instances count=\"2K\"><instance name=\"a\" template=\"T\"><overrides/></instance></instances>",
       KtErr::kNoItemLeft, 1},
      {"another element than instance", "<instances count=\"1\"><thing/></instances>", KtErr::kIoError, 0},
      {"instance without name", "<instances count=\"1\"><instance template=\"T\"><overrides/></instance></instances>", KtErr::kFailed, 0},
      {"instance without template", "<instances count=\"1\"><instance name=\"a\"><overrides/></instance></instances>", KtErr::kFailed, 0},
      {"instance without overrides", "<instances count=\"1\"><instance name=\"a\" template=\"T\"/></instances>", KtErr::kNoItemLeft, 1},
      {"another element than overrides", "<instances count=\"1\"><instance name=\"a\" template=\"T\"><other/></instance></instances>",
       KtErr::kIoError, 1},
  };
  for (const InstanceFault& fault : faults) {
    KtCaptureLog log;
    // Each case gets its own list, so the count below comes from one document alone.
    KtGameObjectInstances instances(&pool());
    EXPECT_EQ(readInstances(instances, fault.document), fault.code) << fault.name;
    // An instance enters the list once its name and template have been read, before its child
    // element is looked at. That is why a missing name leaves 0 while missing overrides leave 1.
    EXPECT_EQ(instances.getCount(), fault.read) << fault.name;
  }
}
} // namespace
