// Templates and instances from value packages: the two-level component tree, defaults and
// overrides backed by the package's values, skipped templates, and the codes of bad items.
#include "world/kt_world_fixture.h"

#include "base/value/kt_ivalue_container.h"
#include "base/value/kt_value.h"
#include "support/kt_capture_log.h"
#include "support/kt_value_package_writer.h"
#include "world/kt_component_init_context.h"

#include <cstring>
#include <string>

namespace {
using Packages = KtWorldTest;
using Entries = std::vector<KtValuePackageWriter::Entry>;

// A template item: name, type and name pairs, defaults.
uint32_t templateItem(KtValuePackageWriter& w, const std::string& name, const std::vector<std::string>& components,
                      uint32_t defaults) {
  // The reader tells the three parts apart by position: the name, one flat list in which types and
  // names alternate, then the defaults. Each writer call returns an index, so a part has to be
  // written before the list that refers to it.
  return w.list({w.text(name), w.textList(components), defaults});
}

// Works on template defaults and on instance overrides alike, since both hold one container per
// component name. A null container, an unknown component and a missing speed all give -1, so a
// stored speed of -1 could not be told from an absent one.
int32_t speedOf(KtIValueContainer* container, const char* component) {
  KtIValueContainer* child = container != nullptr ? container->findContainer(KtShortName(component)) : nullptr;
  KtValue* value = child != nullptr ? child->findValue(KtShortName("speed")) : nullptr;
  // The cast relies on the value having been written with int32; the type is not checked here.
  return value != nullptr ? *static_cast<const int32_t*>(value->getConstData()) : -1;
}

// Fills the 16 bytes from two 64-bit halves in the machine's own byte order. On a little-endian
// machine idOf(0xA, 0xB) puts 0x0A in byte 0 and 0x0B in byte 8, with zeros elsewhere.
KtWorldObjectId idOf(uint64_t low, uint64_t high) {
  KtWorldObjectId id;
  std::memcpy(id.bytes, &low, 8);
  std::memcpy(id.bytes + 8, &high, 8);
  return id;
}

// An instance item with every field; drop names one field to leave out.
uint32_t instanceItem(KtValuePackageWriter& w, const std::string& name, uint32_t overrides, const char* drop = "") {
  // Every item built here carries this same id, so a test that needs distinct ids has to write its
  // own fields.
  const KtWorldObjectId id = idOf(0xA, 0xB);
  Entries fields = {{"name", w.text(name)},
                    {"uniqueid", w.value("worldobjectid", id.bytes)},
                    {"template", w.text("Kart")},
                    {"persist", w.boolean(true)},
                    {"network", w.boolean(true)},
                    {"overrides", overrides}};
  // The default empty drop equals no key, so all six fields stay. With "name" five are left, and
  // the dropped value may still sit in the package without anything referring to it.
  std::erase_if(fields, [&](const KtValuePackageWriter::Entry& e) { return e.first == drop; });
  return w.dict(fields);
}

// The root must be a dictionary with the key "instances", unlike a templates package, whose root
// is the list itself. The items must come from the same writer, because they are indices into it.
std::vector<uint8_t> instancesPackage(KtValuePackageWriter& w, const std::vector<uint32_t>& items) {
  return w.finish(w.dict({{"instances", w.list(items)}}));
}
} // namespace

// Follows one package from its image through the templates to a live instance, then takes
// everything down in the reverse order.
TEST_F(Packages, TemplatesBuildARootWithItsChildrenAndLiveDefaults) {
  KtValuePackageWriter w;
  // Defaults are keyed by component name, not by type, so they reach "engine" but not "wheels",
  // although both are TestComp.
  const uint32_t defaults = w.dict({{"engine", w.dict({{"speed", w.int32(7)}})}});
  // Six texts make three components for Kart. The first pair becomes the root and the later pairs
  // its direct children, so the tree never gets deeper than two levels.
  std::vector<uint8_t> image = w.finish(w.list({
      templateItem(w, "Kart", {"WorldObject", "root", "TestComp", "engine", "TestComp", "wheels"}, defaults),
      templateItem(w, "Crate", {"TestComp", "box"}, w.dict({})),
  }));
  ASSERT_EQ(defs.readTemplatesPackage(image.data(), uint32_t(image.size()), added), 0);
  image.assign(image.size(), 0);  // the templates keep copies of what they need
  ASSERT_EQ(added.count(), 2u);
  EXPECT_STREQ(added[0].text, "Kart");
  EXPECT_STREQ(added[1].text, "Crate");
  KtGameObjectTemplate* kart = defs.findTemplate("Kart");
  ASSERT_NE(kart, nullptr);
  ASSERT_EQ(kart->components.count(), 3u);
  EXPECT_STREQ(kart->components[0].name, "root");
  // A parent index of -1 marks the root; the children give 0, the root's place in the component
  // array.
  EXPECT_EQ(kart->components[0].parentIndex, -1);
  EXPECT_EQ(kart->components[0].childCount, 2u);
  // The type text picks the factory: WorldObject leads to worldFactory and TestComp to
  // plainFactory.
  EXPECT_EQ(kart->components[0].factory, &worldFactory);
  EXPECT_STREQ(kart->components[2].name, "wheels");
  EXPECT_EQ(kart->components[2].parentIndex, 0);
  EXPECT_EQ(kart->components[2].factory, &plainFactory);
  EXPECT_EQ(speedOf(kart->defaults, "engine"), 7);
  // With a single pair there is a root and nothing below it.
  EXPECT_EQ(defs.findTemplate("Crate")->components[0].childCount, 0u);

  KtGameComponentHierarchy* root = nullptr;
  ASSERT_EQ(defs.createInstance(*makeDefinition("Kart_01", "Kart", 1), root), 0);
  ASSERT_EQ(root->childCount, 2u);
  // The 7 comes from the template's defaults, read after the image was zeroed. The second child
  // has no entry in them and stays at -1.
  EXPECT_EQ(static_cast<KtTestComponent*>(root->children[0])->speed, 7);
  EXPECT_EQ(static_cast<KtTestComponent*>(root->children[1])->speed, -1);
  // The instance goes before its template is removed.
  EXPECT_EQ(defs.destroyInstance(root), 0);
  // The package's store outlives the first template removed and goes with the last.
  EXPECT_EQ(defs.removeTemplates(added), 0);
  EXPECT_EQ(defs.getTemplateCount(), 0u);
}

// The store's columns start small; a package with more values of a kind than a column's first
// size still loads whole.
TEST_F(Packages, ATemplateWithMoreValuesThanAColumnsFirstSizeLoads) {
  KtValuePackageWriter w;
  Entries values;
  // Value v0 holds 1000 and v149 holds 1149, so a value that landed in the wrong place shows up as
  // a wrong number.
  for (int32_t i = 0; i < 150; ++i) values.push_back({"v" + std::to_string(i), w.int32(1000 + i)});
  std::vector<uint8_t> image = w.finish(w.list({
      templateItem(w, "Many", {"TestComp", "engine"}, w.dict({{"engine", w.dict(values)}})),
  }));
  KtCaptureLog log;
  ASSERT_EQ(defs.readTemplatesPackage(image.data(), uint32_t(image.size()), added), 0);
  KtGameObjectTemplate* many = defs.findTemplate("Many");
  ASSERT_NE(many, nullptr) << log.text();
  KtIValueContainer* engine = many->defaults->findContainer(KtShortName("engine"));
  ASSERT_NE(engine, nullptr);
  // Checks both ends and the two neighbours at 127 and 128, where values lost or shifted during
  // growth would show.
  for (int32_t i : {0, 127, 128, 149}) {
    KtValue* value = engine->findValue(KtShortName(("v" + std::to_string(i)).c_str()));
    ASSERT_NE(value, nullptr) << i;
    EXPECT_EQ(*static_cast<const int32_t*>(value->getConstData()), 1000 + i) << i;
  }
  EXPECT_EQ(defs.removeTemplates(added), 0);
}

// A repeated name is not an error of the whole read: the call still returns 0 and only the log
// tells of the refusal.
TEST_F(Packages, ADuplicateTemplateIsDestroyedAndTheReadGoesOn) {
  KtValuePackageWriter w;
  std::vector<uint8_t> image = w.finish(w.list({
      templateItem(w, "A", {"TestComp", "first"}, w.dict({})),
      templateItem(w, "A", {"TestComp", "second"}, w.dict({})),
      templateItem(w, "B", {"TestComp", "b"}, w.dict({})),
  }));
  KtCaptureLog log;
  ASSERT_EQ(defs.readTemplatesPackage(image.data(), uint32_t(image.size()), added), 0);
  EXPECT_TRUE(log.contains("A not added (code 17"));
  // The component name shows which of the two survived: the earlier template stays and the later
  // one does not replace it.
  EXPECT_STREQ(defs.findTemplate("A")->components[0].name, "first");
  // Only templates that were really added are listed, here A once and then B. That matters because
  // the same list is later handed to removeTemplates.
  ASSERT_EQ(added.count(), 2u);
  EXPECT_STREQ(added[1].text, "B");
}

// One way to spoil a template item. The builder is a plain function pointer, so the lambdas in the
// table may capture nothing and work only on the writer they are given.
struct TemplateItemFault {
  const char* name;
  uint32_t (*item)(KtValuePackageWriter&);
  KtErrorCode code;
};

TEST_F(Packages, ABadTemplateItemIsSkippedWithItsCode) {
  // Each row breaks one part of an otherwise usable item. A type nobody registered gives kInvalid,
  // a number where a text belongs gives kNoSuchEntry, and a wrong shape, such as a missing element
  // or a text in place of a list, gives kMissingObject.
  const TemplateItemFault faults[] = {
      {"a type without factory",
       [](KtValuePackageWriter& w) { return templateItem(w, "X", {"Nope", "r"}, w.dict({})); }, KtErr::kInvalid},
      {"a name that is no string",
       [](KtValuePackageWriter& w) { return w.list({w.int32(1), w.textList({"TestComp", "r"}), w.dict({})}); },
       KtErr::kNoSuchEntry},
      {"a component name that is no string",
       [](KtValuePackageWriter& w) { return w.list({w.text("X"), w.list({w.text("TestComp"), w.int32(1)}), w.dict({})}); },
       KtErr::kNoSuchEntry},
      {"components that are no list",
       [](KtValuePackageWriter& w) { return w.list({w.text("X"), w.text("TestComp"), w.dict({})}); },
       KtErr::kMissingObject},
      {"a type without a name",
       [](KtValuePackageWriter& w) { return templateItem(w, "X", {"TestComp"}, w.dict({})); }, KtErr::kMissingObject},
      {"a template that is no list", [](KtValuePackageWriter& w) { return w.text("X"); }, KtErr::kMissingObject},
      {"a template of two items",
       [](KtValuePackageWriter& w) { return w.list({w.text("X"), w.textList({"TestComp", "r"})}); },
       KtErr::kMissingObject},
      {"defaults that are no container",
       [](KtValuePackageWriter& w) { return templateItem(w, "X", {"TestComp", "r"}, w.int32(3)); },
       KtErr::kMissingObject},
  };
  for (const TemplateItemFault& fault : faults) {
    // New definitions for each row keep the "Good" of one round from being a duplicate in the
    // next. Only plainFactory is registered, which leaves "Nope" without a factory.
    KtGameObjectDefinitions fresh(&pool());
    (void)fresh.registerComponentFactory(&plainFactory, &pool());
    KtVector<KtTemplateName> names(&pool());
    KtValuePackageWriter w;
    const uint32_t bad = fault.item(w);
    // The bad item comes first, so the log must name item 0, and "Good" behind it shows that the
    // reader went on.
    std::vector<uint8_t> image = w.finish(w.list({bad, templateItem(w, "Good", {"TestComp", "g"}, w.dict({}))}));
    KtCaptureLog log;
    // Skipped items do not change the result; the code of the fault appears only in the log.
    EXPECT_EQ(fresh.readTemplatesPackage(image.data(), uint32_t(image.size()), names), 0) << fault.name;
    EXPECT_TRUE(log.contains("item 0 skipped (code " + std::to_string(fault.code))) << fault.name << ": " << log.text();
    EXPECT_EQ(fresh.findTemplate("X"), nullptr) << fault.name;
    EXPECT_NE(fresh.findTemplate("Good"), nullptr) << fault.name;
    (void)fresh.unregisterComponentFactory(&plainFactory);
  }
}

TEST_F(Packages, APackageThatIsNotATemplateListIsRefused) {
  KtValuePackageWriter w;
  // The list is there, but one level down. A templates package needs the list as its root, so this
  // valid package is still refused.
  std::vector<uint8_t> dictionaryRoot = w.finish(w.dict({{"templates", w.list({})}}));
  KtCaptureLog log;
  EXPECT_EQ(defs.readTemplatesPackage(dictionaryRoot.data(), uint32_t(dictionaryRoot.size()), added),
            KtErr::kMissingObject);
  // The last section's final word lies past the end of a shortened image.
  EXPECT_EQ(defs.readTemplatesPackage(dictionaryRoot.data(), uint32_t(dictionaryRoot.size()) - 4, added),
            KtErr::kMissingObject);
  // Plain XML text is not a value package at all and gets kIoError, where a package of the wrong
  // shape or a shortened one gets kMissingObject.
  char text[] = "<templates count=\"0\"/>";
  EXPECT_EQ(defs.readTemplatesPackage(text, sizeof(text), added), KtErr::kIoError);
  EXPECT_EQ(added.count(), 0u);
}

TEST_F(Packages, InstancesCarryNameTemplateIdFlagsAndOverrides) {
  KtValuePackageWriter w;
  const uint32_t overrides = w.dict({{"engine", w.dict({{"speed", w.int32(9)}})}});
  // Leaves out persist and network, which are optional: the item still loads and its flags come
  // out as 0.
  Entries plain = {{"name", w.text("Crate_01")},
                   {"uniqueid", w.value("worldobjectid", idOf(1, 2).bytes)},
                   {"template", w.text("Crate")},
                   {"overrides", w.dict({})}};
  std::vector<uint8_t> image = instancesPackage(w, {instanceItem(w, "Kart_01", overrides), w.dict(plain)});
  KtGameObjectInstances instances(&pool());
  // Set to false first so that the check after the read can see that readPackage turned it on.
  instances.autoSpawn = false;
  ASSERT_EQ(instances.readPackage(image.data(), uint32_t(image.size())), 0);
  // Wiping the image before the checks proves that names, ids and overrides do not point into the
  // caller's buffer.
  image.assign(image.size(), 0);
  EXPECT_TRUE(instances.autoSpawn);
  ASSERT_EQ(instances.getCount(), 2u);
  const KtComponentInitContext& kart = *instances.getDefinition(0);
  EXPECT_STREQ(kart.name, "Kart_01");
  EXPECT_STREQ(kart.templateName, "Kart");
  EXPECT_TRUE(kart.id == idOf(0xA, 0xB));
  // Each of the two booleans turns into one bit, and no other bit may be set.
  EXPECT_EQ(kart.flags, KtComponentInitContext::kPersist | KtComponentInitContext::kNetwork);
  EXPECT_EQ(speedOf(kart.instanceOverrides, "engine"), 9);
  EXPECT_EQ(instances.getDefinition(1)->flags, 0u);
  EXPECT_TRUE(instances.getDefinition(1)->id == idOf(1, 2));
}

// Has the same form as the template faults, but here the code is what the read itself must return.
struct InstanceItemFault {
  const char* name;
  uint32_t (*item)(KtValuePackageWriter&);
  KtErrorCode code;
};

TEST_F(Packages, TheFirstFailingInstanceEndsTheReadWithItsCode) {
  // A missing required field gives kNotFound. A field that is present with the wrong kind of value
  // gives kNoSuchEntry for the name and kMissingObject for the id, the overrides or the item as a
  // whole.
  const InstanceItemFault faults[] = {
      {"no name", [](KtValuePackageWriter& w) { return instanceItem(w, "x", w.dict({}), "name"); }, KtErr::kNotFound},
      {"no uniqueid", [](KtValuePackageWriter& w) { return instanceItem(w, "x", w.dict({}), "uniqueid"); }, KtErr::kNotFound},
      {"no template", [](KtValuePackageWriter& w) { return instanceItem(w, "x", w.dict({}), "template"); }, KtErr::kNotFound},
      {"no overrides", [](KtValuePackageWriter& w) { return instanceItem(w, "x", 0, "overrides"); }, KtErr::kNotFound},
      {"a name that is no string",
       [](KtValuePackageWriter& w) {
         // Written out by hand because instanceItem would turn the name into a text.
         return w.dict({{"name", w.int32(1)}, {"uniqueid", w.value("worldobjectid", idOf(1, 1).bytes)},
                        {"template", w.text("T")}, {"overrides", w.dict({})}});
       },
       KtErr::kNoSuchEntry},
      {"a uniqueid that is a string",
       [](KtValuePackageWriter& w) {
         return w.dict({{"name", w.text("x")}, {"uniqueid", w.text("0a")}, {"template", w.text("T")},
                        {"overrides", w.dict({})}});
       },
       KtErr::kMissingObject},
      {"overrides that are no container", [](KtValuePackageWriter& w) { return instanceItem(w, "x", w.int32(1)); },
       KtErr::kMissingObject},
      {"an instance that is no container", [](KtValuePackageWriter& w) { return w.text("x"); }, KtErr::kMissingObject},
  };
  for (const InstanceItemFault& fault : faults) {
    KtValuePackageWriter w;
    const uint32_t first = instanceItem(w, "First", w.dict({}));
    const uint32_t bad = fault.item(w);
    // The bad item sits between two good ones, so the count tells a read that stops from one that
    // skips.
    std::vector<uint8_t> image = instancesPackage(w, {first, bad, instanceItem(w, "Last", w.dict({}))});
    KtGameObjectInstances instances(&pool());
    KtCaptureLog log;
    EXPECT_EQ(instances.readPackage(image.data(), uint32_t(image.size())), fault.code) << fault.name;
    // What was read before the fault stays: "First" is kept, and "Last" is not reached. Templates
    // behave differently, as there a bad item is skipped and the read returns 0.
    ASSERT_EQ(instances.getCount(), 1u) << fault.name;
    EXPECT_STREQ(instances.getDefinition(0)->name, "First") << fault.name;
  }
}

TEST_F(Packages, AnInstancesPackageWithoutItsListIsRefused) {
  KtValuePackageWriter w;
  // Three wrong shapes: a list as root, a dictionary without the key, and the key holding a
  // dictionary. Each image has its own writer, since finish closes a package around one root.
  std::vector<uint8_t> listRoot = w.finish(w.list({}));
  KtValuePackageWriter e;
  std::vector<uint8_t> noList = e.finish(e.dict({}));
  KtValuePackageWriter d;
  std::vector<uint8_t> dictionary = d.finish(d.dict({{"instances", d.dict({})}}));
  KtCaptureLog log;
  for (std::vector<uint8_t>* image : {&listRoot, &noList, &dictionary}) {
    KtGameObjectInstances instances(&pool());
    // A missing "instances" key gives kMissingObject here, not the kNotFound that a field missing
    // from an item gives.
    EXPECT_EQ(instances.readPackage(image->data(), uint32_t(image->size())), KtErr::kMissingObject);
    EXPECT_EQ(instances.getCount(), 0u);
  }
}
