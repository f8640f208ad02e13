// Picture files held in memory for the UI texture loader's tests: a storage device type
// "TestUiPictures" that reads files by their name after the last '/', and the native texture
// file of a 2 x 2 picture in one colour.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/memory/kt_memory_system.h"
#include "gfx/image/kt_texture_container.h"
#include "storage/manager/kt_file_request.h"
#include "storage/manager/kt_storage_device.h"

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

// A 2 x 2 native texture file, every texel the given bytes (blue, green, red, alpha).
inline std::string uiTestNativeTexture(uint32_t bgra = 0x7f7f7f7fu) {
  KtNativeTextureHeader header{};
  header.format = kGfxFormatBGRA8;
  header.width = header.height = 2;
  header.levelCount = 1;
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof(header));
  for (int texel = 0; texel < 4; ++texel) bytes.append(reinterpret_cast<const char*>(&bgra), 4);
  return bytes;
}

// Files by their name after the last '/'; a name starting "held" waits until released.
class UiTestPictureDevice : public KtStorageDevice {
public:
  explicit UiTestPictureDevice(std::map<std::string, std::string>* files) : m_files(files) {}
  void readFile(const char* path, KtIAllocPool* heap, uint32_t alignment, uint32_t, KtStorageBuffer* out, uint64_t,
                uint64_t, int32_t, uint32_t, KtFileRequest* request) override {
    std::string name = path;
    name = name.substr(name.rfind('/') + 1);
    reads.push_back(path);
    if (name.rfind("held", 0) == 0) {
      held.push_back(request);
      return;
    }
    const auto it = m_files->find(name);
    if (it == m_files->end()) return request->complete(KtErr::kNotFound, 0);
    out->data = heap->allocateAligned(static_cast<uint32_t>(it->second.size()), alignment);
    out->size = it->second.size();
    std::memcpy(out->data, it->second.data(), it->second.size());
    request->complete(0, it->second.size());
  }
  void releaseHeld() {
    for (KtFileRequest* request : held) request->complete(KtErr::kNotFound, 0);
    held.clear();
  }
  std::vector<std::string> reads;
  std::vector<KtFileRequest*> held;

private:
  std::map<std::string, std::string>* m_files;
};

// Mount description: the files the device reads.
struct UiTestPictureDesc : KtStorageDeviceDesc {
  explicit UiTestPictureDesc(std::map<std::string, std::string>* f)
      : KtStorageDeviceDesc(&KtMemorySystem::getDefault()), files(f) {}
  const char* getDeviceType() const override { return "TestUiPictures"; }
  std::map<std::string, std::string>* files;
};

class UiTestPictureFactory : public KtStorageDeviceFactory {
public:
  UiTestPictureFactory() : KtStorageDeviceFactory("TestUiPictures", false) {}
  KtStorageDevice* create(const KtStorageDeviceDesc& desc) override {
    void* block = desc.heap->allocateAligned(sizeof(UiTestPictureDevice), alignof(UiTestPictureDevice));
    return new (block) UiTestPictureDevice(static_cast<const UiTestPictureDesc&>(desc).files);
  }
};
// One factory for the binary, whichever tests include this.
inline UiTestPictureFactory g_uiTestPictureFactory;
