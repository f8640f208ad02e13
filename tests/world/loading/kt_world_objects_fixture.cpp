// The world-objects fixture and its recording linkable component.
#include "kt_world_objects_fixture.h"

#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/value/kt_value_container.h"
#include "base/value/kt_value_list.h"
#include "base/xml/kt_xml_reader.h"

#include <cstdio>

// Records link notifications as text and builds a world-object module that can create objects from
// kTemplates. KtLinkRecorder keeps its journal and scripted answers in static vectors shared by
// every instance, so the fixture's constructor clears them for each test. The constructor starts
// the builder and the properties before the module that uses them, then reads the templates; tests
// go through define() and make() to module.create. The destructor shuts the module down first,
// checks its pool, and only then gives up the templates, the definitions and the two other
// modules.
KT_DEFINE_TYPE(KtLinkRecorder, "LinkRecorder", &KtGameComponent::s_typeInfo);
std::vector<std::string> KtLinkRecorder::journal;
std::vector<KtErrorCode> KtLinkRecorder::answers;

namespace {
// The exist component comes first under root because exist() takes children[0]; Plain declares no
// child, so exist() does not apply to its objects. The size counts root as well: Linked has root
// plus two children, hence 3.
const char* const kTemplates = R"(<templates count="3">
  <template name="Linked">
    <components size="3">
      <component name="root" type="WorldObject">
        <component name="exist" type="Exist"/>
        <component name="ears" type="LinkRecorder"/>
      </component>
    </components>
  </template>
  <template name="TwoEars">
    <components size="4">
      <component name="root" type="WorldObject">
        <component name="exist" type="Exist"/>
        <component name="ears" type="LinkRecorder"/>
        <component name="moreEars" type="LinkRecorder"/>
      </component>
    </components>
  </template>
  <template name="Plain">
    <components size="1">
      <component name="root" type="WorldObject"/>
    </components>
  </template>
</templates>)";

// Gives the first id byte as a decimal number, so idOf(7) reads "7"; a null root or a root without
// an ownerId reads "?".
std::string objectOf(const KtGameComponentHierarchy* root) {
  return root != nullptr && root->ownerId != nullptr ? std::to_string(root->ownerId->bytes[0]) : "?";
}

std::string ownerOf(const KtGameComponent* component) {
  // Climbs to the topmost hierarchy, since objectOf reads the owner id from the root. A component
  // without a parent ends up as "?".
  const KtGameComponentHierarchy* at = component->parent;
  while (at != nullptr && at->parent != nullptr) at = at->parent;
  return objectOf(at);
}

// The cast is unchecked: each link source that reaches a recorder must be a KtExistComponent.
std::string sourceOf(KtILinkable* source) {
  return std::to_string(static_cast<KtExistComponent*>(source)->getId().bytes[0]);
}
} // namespace

void* KtLinkRecorder::getInterface(const KtObjectTypeInfo* type) {
  // The cast to KtILinkable comes before the conversion to void*, because with two base classes
  // that part of the object may lie at another address than this.
  return type == &KtILinkable::s_typeInfo ? static_cast<KtILinkable*>(this) : nullptr;
}

KtErrorCode KtLinkRecorder::linkAdded(KtGameComponentHierarchy* target, const KtShortName& name) {
  // Written before the answer is chosen, so a refused link is in the journal too, for example "1
  // linkAdded 2 door".
  journal.push_back(ownerOf(this) + " linkAdded " + objectOf(target) + " " + name.text);
  if (answers.empty()) return 0;
  const KtErrorCode answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}

KtErrorCode KtLinkRecorder::incomingLinkAdded(KtILinkable* source, const KtShortName& name) {
  journal.push_back(ownerOf(this) + " incomingLinkAdded " + sourceOf(source) + " " + name.text);
  return 0;
}

KtErrorCode KtLinkRecorder::linkRemoved(KtGameComponentHierarchy* target, const KtShortName& name) {
  journal.push_back(ownerOf(this) + " linkRemoved " + objectOf(target) + " " + name.text);
  return 0;
}

KtErrorCode KtLinkRecorder::incomingLinkRemoved(KtILinkable* source, const KtShortName& name) {
  journal.push_back(ownerOf(this) + " incomingLinkRemoved " + sourceOf(source) + " " + name.text);
  return 0;
}

KtWorldObjectsTest::KtWorldObjectsTest() {
  KtLinkRecorder::journal.clear();
  KtLinkRecorder::answers.clear();
  (void)templates.setCapacity(0, KtVector<KtTemplateName>::kUnbounded);
  EXPECT_EQ(builder.initialiseWith(&heap(), nullptr), 0);
  EXPECT_EQ(properties.initialiseWith(&heap(), KtPropertiesModule::kDefaultQueueSize), 0);
  (void)builder.getDefinitions()->registerComponentFactory(&recorderFactory, &heap());
  // Only the module allocates through switcher and so from pool; builder, properties and
  // definitions use heap() and stay out of the final leak check.
  EXPECT_EQ(module.initialiseWith(&switcher, &builder, properties.getPropertyStore()), 0);
  KtMemoryReadStream stream(kTemplates, static_cast<uint32_t>(std::strlen(kTemplates)));
  KtXmlReader reader(&stream, &heap(), 4096);
  EXPECT_EQ(reader.begin(), 0);
  EXPECT_EQ(builder.getDefinitions()->readTemplatesXml(reader, templates), 0);
  (void)reader.end();
}

KtWorldObjectsTest::~KtWorldObjectsTest() {
  (void)module.destroyAll();
  (void)module.shutdown();
  EXPECT_TRUE(ktPoolIsEmpty(pool)) << "VYR_WORLD_OBJECTS";
  (void)builder.getDefinitions()->removeTemplates(templates);
  // module.create was given these by reference, so they are deleted only once the module is shut
  // down.
  for (KtComponentInitContext* def : definitions) ktPoolDelete(&heap(), def);
  (void)properties.shutdown();
  (void)builder.shutdown();
}

KtWorldObjectId KtWorldObjectsTest::idOf(uint8_t id) {
  KtWorldObjectId out;
  out.bytes[0] = id;
  return out;
}

KtComponentInitContext* KtWorldObjectsTest::define(const char* name, uint8_t id, uint8_t flags,
                                                   const std::string& overrides, const char* tmpl) {
  auto* def = ktPoolNew<KtComponentInitContext>(&heap(), &heap());
  EXPECT_EQ(def->setName(name), 0);
  std::snprintf(def->templateName, sizeof(def->templateName), "%s", tmpl);
  def->id = idOf(id);
  def->flags = flags;
  if (!overrides.empty()) {
    auto* list = ktPoolNew<KtValueList>(&heap(), &heap());
    def->instanceOverrides = list;
    // The wrapper gives the document a single root, so a test can pass several sibling elements as
    // overrides.
    const std::string xml = "<overrides>" + overrides + "</overrides>";
    KtMemoryReadStream stream(xml.data(), static_cast<uint32_t>(xml.size()));
    KtXmlReader reader(&stream, &heap(), 4096);
    EXPECT_EQ(reader.begin(), 0);
    KtXmlReaderNode node;
    EXPECT_EQ(reader.findNodeOfType(node, KtXmlReaderNode::kElement), 0);
    EXPECT_EQ(KtValueContainer::readXml(*list, reader), 0);
    (void)reader.end();
  }
  definitions.push_back(def);
  return def;
}

KtWorldObjectHandle KtWorldObjectsTest::make(const char* name, uint8_t id, uint8_t flags, const std::string& overrides) {
  KtWorldObjectHandle handle = nullptr;
  // A failed create is reported but does not end the test, because a gtest ASSERT cannot be used
  // in a function that returns a value.
  EXPECT_EQ(module.create(*define(name, id, flags, overrides), handle), 0) << name;
  return handle;
}

KtExistComponent& KtWorldObjectsTest::exist(KtWorldObjectHandle handle) {
  return *static_cast<KtExistComponent*>(handle->root->children[0]);
}
