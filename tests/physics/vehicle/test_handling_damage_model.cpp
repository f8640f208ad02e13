// The ".hdm" model: sections, strength chances, defaults; placing the components and loading
// the car's own model or the standard one through the storage manager.
#include "physics/vehicle/kt_handling_damage_model.h"
#include "physics/vehicle/kt_handling_damage_state.h"
#include "support/kt_capture_log.h"
#include "support/kt_load_xml.h"

#include "base/core/memory/kt_memory_system.h"
#include "storage/manager/kt_file_request.h"
#include "storage/manager/kt_storage_device.h"
#include "storage/manager/kt_storage_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

namespace {
// The model starts cleared, so a field that is neither read nor given a default is 0. The document
// is a temporary that lives until parse returns, and the values are used after it is gone.
KtHandlingDamageModel parseModel(const std::string& text) {
  KtHandlingDamageModel model{};
  model.parse(ktLoadXml(text)->getRootElement());
  return model;
}

TEST(HandlingDamageModel, SectionsFillTheirOwnFields) {
  const KtHandlingDamageModel m = parseModel(
      "<hdm><GENERAL impactSphereRadius=\"0.5\" terminalDamageSpeed=\"60\"/>"
      "<DRIVESHAFT maxPowerLossPercent=\"0.3\"><DRIVESHAFTSTRENGTH damageScale=\"2\" chanceOfMinorDamage=\"0.6\" "
      "chanceOfMajorDamage=\"0.6\"/></DRIVESHAFT>"
      "<TURBO><TURBOSTRENGTH chanceOfMinorDamage=\"0.3\" chanceOfMajorDamage=\"0.4\"/></TURBO>"
      "<FRONTSPOILER maxEngineTemperatureIncrease=\"0.25\"/><RADIATOR maxEngineTemperatureIncrease=\"0.75\"/>"
      "<GEARBOX damagePerGearChange=\"bad\" maxGearboxEffect=\"0.4\"/></hdm>");
  EXPECT_EQ(m.general.impactSphereRadius, 0.5f);
  EXPECT_EQ(m.general.terminalDamageSpeed, 60.0f);
  EXPECT_EQ(m.driveShaft.maxPowerLossPercent, 0.3f);
  EXPECT_EQ(m.driveShaft.strength.damageScale, 2.0f);
  // The two chances add up to 1.2, more than certainty, so both are divided by the sum: 0.6 / 1.2
  // = 0.5. The turbo's 0.3 and 0.4 add up to 0.7 and stay as written.
  EXPECT_FLOAT_EQ(m.driveShaft.strength.chanceOfMinorDamage, 0.5f);
  EXPECT_FLOAT_EQ(m.driveShaft.strength.chanceOfMajorDamage, 0.5f);
  EXPECT_FLOAT_EQ(m.turbo.strength.chanceOfMinorDamage, 0.3f);
  EXPECT_FLOAT_EQ(m.turbo.strength.chanceOfMajorDamage, 0.4f);
  // Both sections use the same attribute name, yet each value lands in its own section's field.
  EXPECT_EQ(m.frontSpoiler.frontSpoilerTemperatureIncrease, 0.25f);
  EXPECT_EQ(m.radiator.maxEngineTemperatureIncrease, 0.75f);
  // A bad number costs that one attribute; the one after it in the same element is still read.
  EXPECT_EQ(m.gearbox.damagePerGearChange, 0.0f);
  EXPECT_EQ(m.gearbox.maxGearboxEffect, 0.4f);
}

TEST(HandlingDamageModel, ADocumentWithoutWheelOrGeneralStillGetsTheDefaults) {
  // The root element's name is not checked, and one BRAKE section is enough for the document to
  // count.
  const KtHandlingDamageModel m = parseModel("<anything><BRAKE maxBrakeLossPercent=\"0.2\"/></anything>");
  EXPECT_EQ(m.general.terminalDamageSpeed, 80.0f);
  EXPECT_FLOAT_EQ(m.wheel.damageToHaveFullEffect, 0.95f);
  EXPECT_FLOAT_EQ(m.wheel.damageMinEffect, 0.1f);
  EXPECT_EQ(m.wheel.damageScaleFromVisual, 27.0f);
  EXPECT_FLOAT_EQ(m.wheel.damageScaleFromVisualDisplacement, 0.45f);
  EXPECT_EQ(m.wheel.terminalDamagePercentage, 150.0f);
  EXPECT_FLOAT_EQ(m.brake.maxBrakeLossPercent, 0.2f);
}

// A number that does not parse is no value: the defaults and cleared fields stand.
TEST(HandlingDamageModel, UnparsableNumbersKeepTheDefaults) {
  const KtHandlingDamageModel m = parseModel(
      "<hdm><GENERAL terminalDamageSpeed=\"\" impactSphereRadius=\"wide\"/>"
      "<WHEEL damageMinEffect=\"\" damageScaleFromVisual=\"27deg\"/>"
      "<RADIATOR><RADIATORSTRENGTH damageScale=\"\"/></RADIATOR></hdm>");
  EXPECT_EQ(m.general.terminalDamageSpeed, 80.0f);
  // This field has no default, so the refused number leaves the cleared 0, unlike the speed above.
  EXPECT_EQ(m.general.impactSphereRadius, 0.0f);
  EXPECT_FLOAT_EQ(m.wheel.damageMinEffect, 0.1f);
  // 27deg begins with a number but is refused as a whole. The radiator line is what shows a
  // refused value with no default behind it.
  EXPECT_EQ(m.wheel.damageScaleFromVisual, 27.0f);
  EXPECT_EQ(m.radiator.strength.damageScale, 0.0f);
}

TEST(HandlingDamageModel, BytesThatAreNotADocumentLeaveTheModelCleared) {
  KtCaptureLog log;
  KtHandlingDamageModel m{};
  const char junk[] = "this is not XML at all";
  // The terminating zero is left out of the length, so the parser gets exactly the text's bytes.
  EXPECT_EQ(m.parseBytes(junk, sizeof(junk) - 1, &KtMemorySystem::getDefault()), KtErr::kMalformed);
  // The speed is 0 and not the default 80: defaults are applied only once a document has been
  // parsed.
  EXPECT_EQ(m.general.terminalDamageSpeed, 0.0f);
  EXPECT_TRUE(log.contains("handling damage model: not an XML document"));
}

// Files held in memory behind the storage manager, with the reads it was asked for.
class MemoryDevice : public KtStorageDevice {
public:
  // The device keeps a pointer to the test's map and not a copy. A test can add or remove files
  // after mounting, and the map must outlive the device.
  explicit MemoryDevice(std::map<std::string, std::string>* files) : m_files(files) {}
  // Every request is completed before the call returns, whether the file is found or not, so a
  // load needs no other thread to finish.
  void readFile(const char* path, KtIAllocPool* heap, uint32_t alignment, uint32_t, KtStorageBuffer* out, uint64_t,
                uint64_t, int32_t, uint32_t, KtFileRequest* request) override {
    // The path is noted before the lookup, so failed reads show up in the record too and the tests
    // can check the order of fallbacks.
    reads += std::string(path) + ";";
    const auto it = m_files->find(path);
    if (it == m_files->end()) return request->complete(KtErr::kNotFound, 0);
    // The block comes from the caller's heap and has one byte more than the file, which takes the
    // string's terminating zero; the reported size leaves that byte out.
    out->data = heap->allocateAligned(static_cast<uint32_t>(it->second.size() + 1), alignment);
    out->size = it->second.size();
    memcpy(out->data, it->second.c_str(), it->second.size() + 1);
    request->complete(0, it->second.size());
  }
  std::string reads;

private:
  std::map<std::string, std::string>* m_files;
};

// Carries the map to the factory. Its type name must be the same as the one the factory is built
// with, since that is what joins the two.
struct MemoryDesc : KtStorageDeviceDesc {
  explicit MemoryDesc(std::map<std::string, std::string>* f) : KtStorageDeviceDesc(&KtMemorySystem::getDefault()), files(f) {}
  const char* getDeviceType() const override { return "TestHdmMemory"; }
  std::map<std::string, std::string>* files;
};

class MemoryFactory : public KtStorageDeviceFactory {
public:
  MemoryFactory() : KtStorageDeviceFactory("TestHdmMemory", false) {}
  // The cast relies on the type name having matched, so that the description really is a
  // MemoryDesc. The device is built in place in memory from the description's heap.
  KtStorageDevice* create(const KtStorageDeviceDesc& desc) override {
    void* block = desc.heap->allocateAligned(sizeof(MemoryDevice), alignof(MemoryDevice));
    return new (block) MemoryDevice(static_cast<const MemoryDesc&>(desc).files);
  }
};
// A global object is built before the tests run. No code here hands it on, so its construction
// alone has to make the type name known for mounting.
MemoryFactory g_memoryFactory;

// Every test gets its own files, storage manager and mount, so the list of reads starts empty each
// time.
class HandlingDamageLoad : public ::testing::Test {
protected:
  HandlingDamageLoad() : storage(&KtMemorySystem::getDefault(), false) {
    files["cars/standard.hdm"] = "<hdm><GENERAL impactSphereRadius=\"1.5\"/></hdm>";
    files["cars/rally.hdm"] = "<hdm><GENERAL impactSphereRadius=\"2.5\"/></hdm>";
    // The description is gone when the constructor ends; what the device keeps from it is the
    // pointer to the files member.
    MemoryDesc desc(&files);
    EXPECT_EQ(storage.mount("/", desc, false, false, &mount), 0);
  }

  // Every load uses a fresh state and a car offset of 0.5 in y. The document is destroyed on
  // return, so the tests look at a state whose source is gone.
  std::unique_ptr<KtHandlingDamageState> load(const std::string& document) {
    auto state = std::make_unique<KtHandlingDamageState>();
    auto doc = ktLoadXml(document);
    state->loadModel(KtHandlingDamageFileLoader::fromStorage(&storage), &KtMemorySystem::getDefault(),
                     doc->getRootElement(), KtVector4{0.0f, 0.5f, 0.0f, 0.0f});
    return state;
  }
  // The cast holds because the fixture mounts nothing but a MemoryDevice.
  std::string reads() const { return static_cast<MemoryDevice*>(mount->device)->reads; }

  // Declared ahead of the storage manager and so destroyed after it, which keeps the device's
  // pointer valid for as long as the device can be used.
  std::map<std::string, std::string> files;
  KtStorageManager storage;
  KtMountPoint* mount = nullptr;
};

TEST_F(HandlingDamageLoad, WithoutHandlingDamageTheStandardModelLoadsAndNothingIsPlaced) {
  auto state = load("<DAMAGE/>");
  EXPECT_EQ(state->getModel().general.impactSphereRadius, 1.5f);
  for (uint32_t i = 0; i < KtHandlingDamageState::kBoxCount; ++i) EXPECT_EQ(state->getBox(i).placed, 0) << i;
  // The name stays empty when the standard model is used because the car named none.
  EXPECT_STREQ(state->getModelFileName(), "");
}

TEST_F(HandlingDamageLoad, ComponentsArePlacedWithTheCarOffset) {
  auto state = load("<DAMAGE><HANDLINGDAMAGE><RADIATOR m_centre_x=\"0\" m_centre_y=\"0.3\" m_centre_z=\"1.8\" "
                    "m_size_x=\"0.4\" m_size_y=\"0.2\" m_size_z=\"0.1\"/><TURBO m_centre_x=\"1\"/></HANDLINGDAMAGE></DAMAGE>");
  const KtDamageComponentBox& radiator = state->getBox(KtHandlingDamageState::kRadiatorBox);
  EXPECT_EQ(radiator.placed, 1);
  // The offset is added to the centre: 0.3 + 0.5 = 0.8. It is a position shift, so the size is
  // taken as written.
  EXPECT_FLOAT_EQ(radiator.centre.y, 0.8f);
  EXPECT_FLOAT_EQ(radiator.centre.z, 1.8f);
  EXPECT_EQ(radiator.centre.w, 1.0f);
  EXPECT_FLOAT_EQ(radiator.size.x, 0.4f);
  EXPECT_EQ(radiator.size.w, 1.0f);
  EXPECT_EQ(state->getBox(KtHandlingDamageState::kTurboBox).placed, 0);  // five of its six values missing
  EXPECT_EQ(state->getBox(KtHandlingDamageState::kGearboxBox).placed, 0);
}

TEST_F(HandlingDamageLoad, ACarNamingItsOwnModelLoadsIt) {
  auto state = load("<DAMAGE><HANDLINGDAMAGE><MISC m_damage_file_name=\"rally\"/></HANDLINGDAMAGE></DAMAGE>");
  EXPECT_EQ(state->getModel().general.impactSphereRadius, 2.5f);
  EXPECT_STREQ(state->getModelFileName(), "cars/rally.hdm");
  // One read in all: the standard file is not touched once the car's own model has loaded.
  EXPECT_EQ(reads(), "cars/rally.hdm;");
}

TEST_F(HandlingDamageLoad, AMissingOwnModelFallsBackToTheStandardOne) {
  KtCaptureLog log;
  const std::string name(40, 'n');
  auto state = load("<DAMAGE><HANDLINGDAMAGE><MISC m_damage_file_name=\"" + name + "\"/></HANDLINGDAMAGE></DAMAGE>");
  // The stored name is cut to 31 characters, the 5 of the folder and 26 of the name, and the
  // extension is lost with the rest. The read below still asks for the full path, so the stored
  // name must not be used to open the file.
  EXPECT_EQ(std::string(state->getModelFileName()), "cars/" + name.substr(0, 26));
  EXPECT_EQ(state->getModel().general.impactSphereRadius, 1.5f);
  EXPECT_EQ(reads(), "cars/" + name + ".hdm;cars/standard.hdm;");
  EXPECT_TRUE(log.contains("using cars/standard.hdm"));
}

TEST_F(HandlingDamageLoad, ANameReachingOutOfCarsIsRefused) {
  KtCaptureLog log;
  // The file does exist on the device, so the refusal has to come from the name and not from a
  // failed read.
  files["system/x.hdm"] = "<hdm><GENERAL impactSphereRadius=\"9\"/></hdm>";
  auto state = load("<DAMAGE><HANDLINGDAMAGE><MISC m_damage_file_name=\"../system/x\"/></HANDLINGDAMAGE></DAMAGE>");
  EXPECT_EQ(state->getModel().general.impactSphereRadius, 1.5f);
  // The refused path never reaches the device, and the car still gets the standard model.
  EXPECT_EQ(reads(), "cars/standard.hdm;");
  EXPECT_TRUE(log.contains("is not a plain file name"));
}

TEST_F(HandlingDamageLoad, NoFileAndNoLoaderLeaveTheModelCleared) {
  // Emptied after mounting, which works because the device looks into this same map.
  files.clear();
  KtCaptureLog log;
  auto state = load("<DAMAGE/>");
  EXPECT_EQ(state->getModel().general.terminalDamageSpeed, 0.0f);
  EXPECT_TRUE(log.contains("cars/standard.hdm not loaded"));
  KtHandlingDamageState noLoader;
  // An empty loader, a null document element and a zero offset are accepted together; the model
  // ends up cleared, without the defaults.
  noLoader.loadModel(KtHandlingDamageFileLoader{}, &KtMemorySystem::getDefault(), nullptr, KtVector4{});
  EXPECT_EQ(noLoader.getModel().general.terminalDamageSpeed, 0.0f);
}
} // namespace
