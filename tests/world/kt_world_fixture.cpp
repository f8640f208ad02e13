// Test components and the world fixture.
#include "world/kt_world_fixture.h"

#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_container.h"
#include "base/value/kt_value_list.h"
#include "base/xml/kt_xml_reader.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"
#include "world/kt_component_init_context.h"

#include <cstdio>
#include <vector>

// Provides components that record what happens to them, and a fixture that feeds templates,
// instances and definitions to the world code. The operations of a KtTestComponent go through
// note(), which writes to one journal shared by all components, so a test can check the order
// across objects. The journal and failOn are global, and the fixture clears them before each test.
// It also registers the component factories and owns the definitions it makes.
std::vector<std::string> g_journal;
std::string KtTestComponent::failOn;

KT_DEFINE_TYPE(KtTestComponent, "TestComp", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(KtTestListener, "TestListener", &KtGameComponent::s_typeInfo);
// The parent named here has to match the C++ base class, which for the group is the hierarchy and
// not the plain component.
KT_DEFINE_TYPE(KtTestGroup, "TestGroup", &KtGameComponentHierarchy::s_typeInfo);

namespace {
// Writes the entry before deciding the result, so a failing operation is in the journal too. With
// failOn set to "activate kart", only that operation on that component answers 77.
KtErrorCode note(const char* op, const KtGameComponent& c) {
  g_journal.push_back(std::string(op) + " " + c.name.text);
  return KtTestComponent::failOn == std::string(op) + " " + c.name.text ? KtTestComponent::kFailCode : 0;
}
} // namespace

KtErrorCode KtTestComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  // The base class goes first, so a component whose base fails leaves no "init" entry.
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // The value is read as a raw 32-bit integer without a type check, so the property must be
  // declared as one. Without the property the field keeps its default.
  if (const KtValue* value = ctx.sources.findProperty(KtShortName("speed")))
    speed = *static_cast<const int32_t*>(value->getConstData());
  if (const KtValue* value = ctx.sources.findProperty(KtShortName("stateBytes")))
    stateBytes = *static_cast<const uint32_t*>(value->getConstData());
  return note("init", *this);
}

KtErrorCode KtTestComponent::destroy(KtGameObjectDefinitions& defs) {
  // Noted before the base class runs, so a failure asked for here stops the base from destroying
  // anything.
  if (KtErrorCode code = note("destroy", *this)) return code;
  return KtGameComponent::destroy(defs);
}

// Neither this nor deactivate() calls the base class; the journal entry and the chosen result are
// all they do.
KtErrorCode KtTestComponent::activate() { return note("activate", *this); }
KtErrorCode KtTestComponent::deactivate() { return note("deactivate", *this); }

KtErrorCode KtTestComponent::store(KtArchiveWriter& out) {
  if (KtErrorCode code = note("store", *this)) return code;
  // Filler only, since restore() looks at the size and not the content. With a size of 0 an empty
  // blob is still written, so that restore() finds one to read.
  std::vector<uint8_t> bytes(stateBytes, 0x5A);
  return out.writeBlob(KtMemoryBlock{bytes.empty() ? nullptr : bytes.data(), stateBytes});
}

KtErrorCode KtTestComponent::restore(KtArchiveReader& in) {
  if (KtErrorCode code = note("restore", *this)) return code;
  // Starts out empty, so the size and pointer have defined values if the read fails without
  // setting them.
  KtMemoryBlock block{};
  KtErrorCode code = in.readBlob(block, KtMemorySystem::getDefault());
  stateBytes = block.size;
  // The blob was read into memory from the default pool and goes back to that pool, also when the
  // read returned an error.
  if (block.data != nullptr) (void)KtMemorySystem::getDefault().deallocate(block.data);
  return code;
}

void* KtTestListener::getInterface(const KtObjectTypeInfo* type) {
  // The cast matters: with two base classes the listener part can lie at another address than the
  // object, and a void pointer cannot be adjusted later.
  return type == &KtITransformListener::s_typeInfo ? static_cast<KtITransformListener*>(this) : nullptr;
}

void KtTestListener::onTransformChanged(const KtMatrix4& transform) {
  g_journal.push_back(std::string("heard ") + name.text);
  heard.push_back(transform);
}

KtWorldTest::KtWorldTest() : defs(&KtMemorySystem::getDefault()), added(&KtMemorySystem::getDefault()) {
  g_journal.clear();
  KtTestComponent::failOn.clear();
  (void)defs.registerComponentFactory(&plainFactory, &pool());
  (void)defs.registerComponentFactory(&listenerFactory, &pool());
  (void)defs.registerComponentFactory(&groupFactory, &pool());
  (void)defs.registerComponentFactory(&worldFactory, &pool());
}

// Deletes the definitions through the pool they were made from, and clears failOn so that it
// cannot reach a later test.
KtWorldTest::~KtWorldTest() {
  for (KtComponentInitContext* def : definitions) ktPoolDelete(&pool(), def);
  KtTestComponent::failOn.clear();
}

KtErrorCode KtWorldTest::readTemplates(const std::string& xml) {
  KtMemoryReadStream stream(xml.data(), static_cast<uint32_t>(xml.size()));
  KtXmlReader reader(&stream, &pool(), 4096);
  if (KtErrorCode code = reader.begin()) return code;
  // Kept while the reader is closed, so the caller gets the result of the read and not that of
  // end().
  const KtErrorCode code = defs.readTemplatesXml(reader, added);
  (void)reader.end();
  return code;
}

KtErrorCode KtWorldTest::readInstances(KtGameObjectInstances& into, const std::string& xml) {
  KtMemoryReadStream stream(xml.data(), static_cast<uint32_t>(xml.size()));
  KtXmlReader reader(&stream, &pool(), 4096);
  if (KtErrorCode code = reader.begin()) return code;
  const KtErrorCode code = into.readXml(reader);
  (void)reader.end();
  return code;
}

// The returned definition belongs to the fixture, so a test must not delete it. Only the first
// byte of its id is set, so definitions that must differ need different id arguments.
KtComponentInitContext* KtWorldTest::makeDefinition(const char* name, const char* tmpl, uint8_t id,
                                                    const std::string& overrides) {
  auto* def = ktPoolNew<KtComponentInitContext>(&pool(), &pool());
  EXPECT_EQ(def->setName(name), 0);
  std::snprintf(def->templateName, sizeof(def->templateName), "%s", tmpl);
  def->id.bytes[0] = id;
  if (!overrides.empty()) {
    auto* list = ktPoolNew<KtValueList>(&pool(), &pool());
    def->instanceOverrides = list;
    // Callers pass only the body of the list; the wrapper gives the document its single root
    // element.
    const std::string xml = "<overrides>" + overrides + "</overrides>";
    KtMemoryReadStream stream(xml.data(), static_cast<uint32_t>(xml.size()));
    KtXmlReader reader(&stream, &pool(), 4096);
    EXPECT_EQ(reader.begin(), 0);
    KtXmlReaderNode node;
    // Moves the reader onto the root element before the list is read from it.
    EXPECT_EQ(reader.findNodeOfType(node, KtXmlReaderNode::kElement), 0);
    EXPECT_EQ(KtValueContainer::readXml(*list, reader), 0);
    (void)reader.end();
  }
  definitions.push_back(def);
  return def;
}

// Builds an identity matrix with the translation in its last four numbers: 7, 2, 3 gives
// "1,0,0,0,0,1,0,0,0,0,1,0,7,2,3,1". %g keeps six significant digits, so 1234567 would come out as
// 1.23457e+06.
std::string ktTestMatrixText(float x, float y, float z) {
  char text[256];
  std::snprintf(text, sizeof(text), "1,0,0,0,0,1,0,0,0,0,1,0,%g,%g,%g,1", double(x), double(y), double(z));
  return text;
}
