// Volume writer: lays out the tree, the block map and the parts, encodes the blocks and signs
// (or, for a patch, only digests) the table of contents.
#include "kt_volume_builder.h"

#include "kt_volume_key.h"

#include "base/math/kt_big_integer.h"
#include "storage/crypto/kt_aes_core.h"
#include "storage/crypto/kt_sha256.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <zlib.h>

namespace {

// The tables start here. Below it lie the fixed fields: the mark at 0, the digest at 4 to 35, the
// key text at 36 to 99, sizes and counts from 100, and the table offsets at 136 to 167.
constexpr uint32_t kHeader = 256;

// A name in the tree. file indexes desc.files and stays -1 for a folder. entry and node are filled
// in by Layout::number; node is the first of the item's nodes, and further copies take the numbers
// after it.
struct Item {
  std::string name;
  bool folder = false;
  int file = -1;
  std::vector<size_t> children;
  uint32_t entry = 0, node = 0;
};

// Least significant byte first, over bytes that already exist: 0x10600 in 4 bytes becomes 00 06 01
// 00. The vector is never grown, so it must have its final size before the call.
void put(std::vector<uint8_t>& v, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) v[at + i] = uint8_t(value >> (8 * i));
}

std::vector<uint8_t> fromHex(const std::string& text) {
  std::vector<uint8_t> out;
  // A leading zero keeps the pairs aligned on the low end: "abc" is read as 0a, bc and returned as
  // bc, 0a.
  std::string t = text.size() % 2 ? "0" + text : text;
  for (size_t i = 0; i < t.size(); i += 2) out.insert(out.begin(), uint8_t(std::stoul(t.substr(i, 2), nullptr, 16)));
  return out;  // least significant byte first
}

// Encrypts in place and in whole 16-byte blocks, so callers pass a multiple of 16: file blocks are
// padded to 128 and the table of contents is rounded up to 16.
void aesEncrypt(const std::string& keyText, uint8_t* data, size_t bytes) {
  uint8_t key[32];
  (void)KtAesCore::parseKeyText(keyText.c_str(), 256, key);  // the writer's key texts are well formed
  uint32_t roundKeys[KtAesCore::kMaxRoundKeyWords];
  const int rounds = KtAesCore::expandEncryptKey(roundKeys, key, 256);
  KtAesCore::encryptBlocks(roundKeys, rounds, data, data, bytes / 16);
}

std::vector<uint8_t> deflateRaw(const uint8_t* data, size_t size) {
  z_stream zs{};
  // Negative window bits give a bare deflate stream, without the zlib header and checksum.
  deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound is taken after deflateInit2 because it depends on those settings; with that much
  // room, the single Z_FINISH call can complete.
  std::vector<uint8_t> out(deflateBound(&zs, uLong(size)) + 16);
  zs.next_in = const_cast<uint8_t*>(data);
  zs.avail_in = uInt(size);
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

struct Layout {
  const KtVolumeDesc& desc;
  std::vector<Item> items;
  std::vector<size_t> top;
  uint32_t nodeCount = 0;

  // A name already in the list is returned as it stands, folder flag included, so paths that share
  // a folder share its item.
  size_t findOrAdd(std::vector<size_t>& list, const std::string& name, bool folder) {
    for (size_t i : list)
      if (items[i].name == name) return i;
    items.push_back(Item{name, folder, -1, {}, 0, 0});
    list.push_back(items.size() - 1);
    return items.size() - 1;
  }
  // Taking a reference to a child list is unsafe while items grows: walk by index.
  size_t addPath(const std::string& path, bool folder) {
    // SIZE_MAX means still at the top level. "ui/a.xml" finds or makes the folder "ui" in top,
    // then adds "a.xml" to its children and returns that item.
    size_t parent = SIZE_MAX, at = 0, item = 0;
    for (;;) {
      const size_t slash = path.find('/', at);
      const std::string name = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
      const bool isFolder = slash != std::string::npos || folder;
      if (parent == SIZE_MAX) {
        item = findOrAdd(top, name, isFolder);
      } else {
        std::vector<size_t> list = items[parent].children;
        item = findOrAdd(list, name, isFolder);
        items[parent].children = list;
      }
      if (slash == std::string::npos) return item;
      parent = item;
      at = slash + 1;
    }
  }
  // Numbers depth first: an item, then its whole subtree, then its next sibling. Entry order can
  // therefore differ from the order of items, which is the order of creation.
  void number(const std::vector<size_t>& list, uint32_t& entry) {
    for (size_t i : list) {
      items[i].entry = entry++;
      items[i].node = nodeCount;
      const int f = items[i].file;
      // A file takes one node per copy, and still one when copyParts is empty, which matches the
      // default single copy in part 0 used when the nodes are written.
      nodeCount += f >= 0 ? uint32_t(std::max<size_t>(1, desc.files[size_t(f)].copyParts.size())) : 1;
      if (items[i].folder) number(std::vector<size_t>(items[i].children), entry);
    }
  }
};

uint32_t blockKind(const KtVolumeFileDesc& f, size_t b) { return b < f.blockKinds.size() ? f.blockKinds[b] : f.kind; }

// Cuts the file into blocks that are encoded independently. An empty file yields none. blockSize
// must not be zero, as the loop advances by it.
std::vector<std::vector<uint8_t>> encodeBlocks(const KtVolumeFileDesc& f, uint32_t blockSize, const std::string& keyText) {
  std::vector<std::vector<uint8_t>> blocks;
  for (size_t at = 0, b = 0; at < f.data.size(); at += blockSize, ++b) {
    const size_t n = std::min<size_t>(blockSize, f.data.size() - at);
    std::vector<uint8_t> block(f.data.begin() + long(at), f.data.begin() + long(at + n));
    const uint32_t kind = blockKind(f, b);
    if (kind == 4) {
      // Zero padding up to a multiple of 128: 130 bytes become 256. The reader can still tell the
      // true length, as the entry stores the unpadded file size.
      block.resize((n + 127) / 128 * 128, 0);
      aesEncrypt(keyText, block.data(), block.size());
    } else if (kind == 7) {
      block = deflateRaw(block.data(), n);
    }
    blocks.push_back(std::move(block));
  }
  return blocks;
}

struct Built {
  std::vector<uint8_t> toc;
  std::vector<std::vector<uint8_t>> partData;
};

// Everything is counted first (items, nodes, blocks, names) because the table offsets depend on
// those totals; only then is the buffer sized and filled.
Built buildPlain(const KtVolumeDesc& desc, const std::string& volumeName) {
  Layout layout{desc, {}, {}, 0};
  for (const std::string& folder : desc.folders) (void)layout.addPath(folder, true);
  for (size_t i = 0; i < desc.files.size(); ++i) layout.items[layout.addPath(desc.files[i].path, false)].file = int(i);
  uint32_t entryCount = 0;
  layout.number(layout.top, entryCount);
  std::vector<std::string> parts = desc.parts;
  // build() repeats this default and matches partData by index, so the two must stay the same.
  if (parts.empty()) parts.push_back(desc.partFileUnits ? "data.pak" : volumeName);
  const uint32_t blockSize = uint32_t(desc.blockUnits) * 32768u;
  std::vector<std::vector<std::vector<uint8_t>>> encoded(desc.files.size());
  uint32_t blockCount = 0;
  for (size_t i = 0; i < desc.files.size(); ++i) {
    encoded[i] = encodeBlocks(desc.files[i], blockSize, desc.keyText);
    blockCount += uint32_t(encoded[i].size());
  }
  std::string names;
  std::vector<uint32_t> nameAt(layout.items.size()), partNameAt(parts.size());
  for (size_t i = 0; i < layout.items.size(); ++i) {
    nameAt[i] = uint32_t(names.size());
    names += layout.items[i].name + '\0';
  }
  for (size_t p = 0; p < parts.size(); ++p) {
    partNameAt[p] = uint32_t(names.size());
    names += parts[p] + '\0';
  }
  const uint32_t n = layout.nodeCount;
  // Tables in order: nodes, node flags, entries, links, names, block map, parts, then the end. One
  // file "a" with one block in a volume "v" gives 256, 276, 280, 300, 308, 312, 320 and 336.
  uint32_t offsets[8];
  offsets[0] = kHeader;
  offsets[1] = offsets[0] + n * 20;
  offsets[2] = offsets[1] + n * 4;
  offsets[3] = offsets[2] + entryCount * 20;
  offsets[4] = offsets[3] + entryCount * 8;
  offsets[5] = offsets[4] + uint32_t(names.size() + 3) / 4 * 4;
  offsets[6] = offsets[5] + blockCount * 8;
  const uint32_t size = (offsets[6] + uint32_t(parts.size()) * 16 + 15) / 16 * 16;
  offsets[7] = size;
  Built out;
  std::vector<uint8_t>& toc = out.toc;
  toc.assign(size, 0);
  memcpy(toc.data(), "KtFS", 4);
  memcpy(toc.data() + 36, desc.keyText.data(), std::min<size_t>(64, desc.keyText.size()));
  put(toc, 100, size, 4);
  put(toc, 104, 0x10600, 4);
  put(toc, 108, n, 4);
  put(toc, 128, parts.size(), 2);
  put(toc, 130, 2048, 2);
  put(toc, 132, desc.blockUnits, 2);
  put(toc, 134, desc.partFileUnits, 2);
  for (int t = 0; t < 8; ++t) put(toc, 136 + 4 * size_t(t), offsets[t], 4);
  memcpy(toc.data() + offsets[4], names.data(), names.size());
  out.partData.resize(parts.size());
  // When part 0 is the volume file itself, its data starts behind the table of contents, so its
  // offsets and its size both have that length added.
  const bool tocInPart0 = desc.partFileUnits == 0 && parts[0] == volumeName;
  uint32_t nextBlock = 0;
  for (size_t i = 0; i < layout.items.size(); ++i) {
    const Item& item = layout.items[i];
    // The entry: children, name, size, own node; the link: next sibling (own at the end), override.
    put(toc, offsets[2] + item.entry * 20 + 4, item.folder && !item.children.empty() ? layout.items[item.children[0]].node : item.node, 4);
    put(toc, offsets[2] + item.entry * 20 + 8, nameAt[i], 4);
    put(toc, offsets[2] + item.entry * 20 + 12, item.file >= 0 ? desc.files[size_t(item.file)].data.size() : 0, 4);
    put(toc, offsets[2] + item.entry * 20 + 16, item.node, 4);
    put(toc, offsets[3] + item.entry * 8 + 4, item.node, 4);
    if (item.file < 0) {
      put(toc, offsets[0] + item.node * 20 + 8, item.entry, 4);
      // A folder has a single node, which links to itself like the node of a file with one copy.
      put(toc, offsets[0] + item.node * 20 + 16, item.node, 4);
      put(toc, offsets[1] + item.node * 4 + 2, 2, 2);
      continue;
    }
    const KtVolumeFileDesc& f = desc.files[size_t(item.file)];
    const auto& blocks = encoded[size_t(item.file)];
    // Block ends accumulate from zero within a file: encoded blocks of 131072 and 1000 bytes are
    // recorded as 131072 and 132072. A block starts where the previous one ends.
    uint32_t end = 0;
    bool encodedFile = false;
    for (size_t b = 0; b < blocks.size(); ++b) {
      end += uint32_t(blocks[b].size());
      put(toc, offsets[5] + (nextBlock + b) * 8, end, 4);
      put(toc, offsets[5] + (nextBlock + b) * 8 + 4, blockKind(f, b), 4);
      encodedFile |= blockKind(f, b) != 0;
    }
    const std::vector<uint32_t> copyParts = f.copyParts.empty() ? std::vector<uint32_t>{0} : f.copyParts;
    for (size_t c = 0; c < copyParts.size(); ++c) {
      const uint32_t node = item.node + uint32_t(c);
      std::vector<uint8_t>& part = out.partData[copyParts[c]];
      // Must be read before the blocks are appended, while the part's size is still this copy's
      // start.
      const uint64_t at = (copyParts[c] == 0 && tocInPart0 ? size : 0) + part.size();
      for (const auto& block : blocks) part.insert(part.end(), block.begin(), block.end());
      put(toc, offsets[0] + node * 20, at, 8);
      put(toc, offsets[0] + node * 20 + 8, item.entry, 4);
      // Copies share one run in the block map, so nextBlock moves on only after the last of them.
      put(toc, offsets[0] + node * 20 + 12, nextBlock, 4);
      // The copies form a ring: with two copies from node 5, 5 points to 6 and 6 back to 5.
      put(toc, offsets[0] + node * 20 + 16, c + 1 < copyParts.size() ? node + 1 : item.node, 4);
      put(toc, offsets[1] + node * 4, copyParts[c], 2);
      put(toc, offsets[1] + node * 4 + 2, (encodedFile ? 1 : 0) | (copyParts.size() > 1 ? 4 : 0) | (f.cacheable ? 8 : 0), 2);
    }
    nextBlock += uint32_t(blocks.size());
  }
  // Sibling links, and the last-of-folder flag on each folder's last name.
  auto link = [&](const std::vector<size_t>& list) {
    for (size_t k = 0; k < list.size(); ++k) {
      const Item& item = layout.items[list[k]];
      const bool last = k + 1 == list.size();
      put(toc, offsets[3] + item.entry * 8, last ? item.node : layout.items[list[k + 1]].node, 4);
      if (last) toc[offsets[1] + item.node * 4 + 2] |= 16;
    }
  };
  link(layout.top);
  for (const Item& item : layout.items)
    if (item.folder) link(item.children);
  for (size_t p = 0; p < parts.size(); ++p) {
    const uint64_t partSize = out.partData[p].size() + (p == 0 && tocInPart0 ? size : 0);
    put(toc, offsets[6] + p * 16, partSize, 8);
    put(toc, offsets[6] + p * 16 + 8, partNameAt[p], 4);
  }
  // Comes last, since the digest covers the tables filled in above.
  KtVolumeBuilder::setDigest(toc, desc.patch);
  return out;
}

} // namespace

namespace KtVolumeBuilder {

// Bytes 4 to 35 hold the digest itself and are left out, so it can be recomputed at any time. The
// base form also skips bytes 126 and 127, which sealBase does not carry through the RSA step.
void setDigest(std::vector<uint8_t>& toc, bool patch) {
  KtSha256 sha;
  (void)sha.update(toc.data(), 4);  // in-memory digest updates cannot fail
  if (patch) {
    (void)sha.update(toc.data() + 36, toc.size() - 36);  // as above
  } else {
    (void)sha.update(toc.data() + 36, 126 - 36);  // as above
    (void)sha.update(toc.data() + 128, toc.size() - 128);  // as above
  }
  (void)sha.final(toc.data() + 4);  // as above
}

// Expects the digest to be set already, because the plain bytes are overwritten here.
void sealBase(std::vector<uint8_t>& toc) {
  const std::vector<uint8_t> n = fromHex(KtVolumeKey::kModulus), d = fromHex(KtVolumeKey::kPrivateExponent);
  const uint32_t m = uint32_t((n.size() + 1) / 2 * 2);
  uint16_t baseLimbs[130] = {}, dLimbs[130] = {}, nLimbs[130] = {}, outLimbs[130] = {};
  // With a 128-byte modulus, only the first 126 bytes are taken, which keeps the number below the
  // modulus.
  KtBigInteger base = KtBigIntegerFromBytes(baseLimbs, 2064, 1, toc.data(), m - 2);
  KtBigInteger exponent = KtBigIntegerFromBytes(dLimbs, 2064, 1, d.data(), uint32_t(d.size()));
  KtBigInteger modulus = KtBigIntegerFromBytes(nLimbs, 2064, 1, n.data(), uint32_t(n.size()));
  KtBigInteger out(outLimbs, 2064);
  (void)KtBigInteger::modPow(base, exponent, modulus, out);  // the fixed key is well formed
  // Copied out now because the next loop overwrites the key text at 36 to 99, and it is still
  // needed for the rest of the table.
  std::string keyText(reinterpret_cast<const char*>(toc.data() + 36), 64);
  for (uint32_t j = 0; j < m; ++j) toc[j] = uint8_t(out.limbs[j / 2] >> (8 * (j % 2)));
  aesEncrypt(keyText, toc.data() + m, toc.size() - m);
}

std::vector<uint8_t> plainToc(const KtVolumeDesc& desc, const std::string& volumeName) {
  return buildPlain(desc, volumeName).toc;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> build(const KtVolumeDesc& desc, const std::string& volumeName) {
  Built built = buildPlain(desc, volumeName);
  if (!desc.patch) sealBase(built.toc);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  files.emplace_back(volumeName, built.toc);
  std::vector<std::string> parts = desc.parts;
  if (parts.empty()) parts.push_back(desc.partFileUnits ? "data.pak" : volumeName);
  for (size_t p = 0; p < parts.size(); ++p) {
    const std::vector<uint8_t>& data = built.partData[p];
    if (desc.partFileUnits == 0) {
      if (parts[p] == volumeName) files[0].second.insert(files[0].second.end(), data.begin(), data.end());
      else files.emplace_back(parts[p], data);
      continue;
    }
    const size_t chunk = size_t(desc.partFileUnits) * 32768u;
    // The part's extension gives way to the number: "data.pak" becomes "data.000", "data.001" and
    // so on.
    const std::string stem = parts[p].substr(0, parts[p].rfind('.'));
    // The k == 0 test makes an empty part still produce its first file. With one unit per file,
    // 40000 bytes become files of 32768 and 7232.
    for (size_t at = 0, k = 0; at < data.size() || k == 0; at += chunk, ++k) {
      char suffix[16];
      snprintf(suffix, sizeof(suffix), ".%03zu", k);
      const size_t end = std::min(data.size(), at + chunk);
      files.emplace_back(stem + suffix, std::vector<uint8_t>(data.begin() + long(at), data.begin() + long(end)));
    }
  }
  return files;
}

// The folder must exist, as fopen does not create it. Writing stops at the first failure, and
// files written before it stay on disk.
bool write(const std::string& folder, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
           std::string* error) {
  for (const auto& [name, data] : files) {
    const std::string path = folder.empty() ? name : folder + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr || fwrite(data.data(), 1, data.size(), f) != data.size()) {
      if (error) *error = "cannot write " + path;
      if (f) fclose(f);
      return false;
    }
    fclose(f);
  }
  return true;
}

} // namespace KtVolumeBuilder
