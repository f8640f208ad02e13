// Writes storage volumes ("KtFS": a TOC signed with the volume key, then the file data cut into
// blocks stored, AES-encrypted or deflated) and plain patch volumes; used by the
// kt_volume_writer tool, the tests, the benchmarks and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct KtVolumeFileDesc {
  std::string path;  // "/"-separated; folders are made from the paths
  std::vector<uint8_t> data;
  uint32_t kind = 0;                // block kind of every block: 0 stored, 4 AES, 7 deflated
  std::vector<uint32_t> blockKinds; // per block, overriding kind where given
  std::vector<uint32_t> copyParts;  // one entry per copy: the part that holds it (default: one copy in part 0)
  bool cacheable = false;
};

struct KtVolumeDesc {
  std::vector<KtVolumeFileDesc> files;
  std::vector<std::string> folders;  // extra folders, empty ones included
  // Part names; a part named like the volume file holds its data after the TOC.
  std::vector<std::string> parts;
  uint16_t blockUnits = 4;      // block size in 32768-byte units
  uint16_t partFileUnits = 0;   // numbered part files of this many units; 0: one file per part
  std::string keyText = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
  bool patch = false;           // plain TOC with the patch digest
};

namespace KtVolumeBuilder {
// Every file the volume consists of, by name (the volume file first). The TOC of a base volume
// is signed with the repository's private key.
std::vector<std::pair<std::string, std::vector<uint8_t>>> build(const KtVolumeDesc& desc, const std::string& volumeName);
// The decrypted TOC of a base volume, as the program sees it after opening (for tests and fuzz seeds).
std::vector<uint8_t> plainToc(const KtVolumeDesc& desc, const std::string& volumeName);
// Writes every file into folder; false with a message when one cannot be written.
bool write(const std::string& folder, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
           std::string* error);
// Encrypts a plain TOC in place as a base volume's: RSA over the first bytes, AES over the rest.
void sealBase(std::vector<uint8_t>& toc);
// Recomputes the digest of a plain TOC (base or patch form).
void setDigest(std::vector<uint8_t>& toc, bool patch);
} // namespace KtVolumeBuilder
