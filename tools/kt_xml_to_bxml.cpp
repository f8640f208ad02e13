// Writes binary XML ("BXML") from a text XML file, for fixtures and the sample data:
//   kt_xml_to_bxml [--big-endian] [--keep-comments] input.xml output.bxml
#include "base/io/kt_binary_writer.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_text_reader.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Appends to a byte vector.
class VectorStream : public KtStream {
public:
  KtErrorCode write(const void* data, uint32_t length) override {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + length);
    return 0;
  }
  int isWritable() override { return 1; }
  std::vector<uint8_t> out;
};

// The leading 16-bit size counts the payload plus the 4 bytes of kind, flag and count, but not
// itself: a 2-byte payload gives a size of 6 and a record of 8 bytes.
bool writeRecord(KtBinaryWriter& w, uint32_t kind, uint32_t count, const std::string& payload) {
  // Checked before the first write, so an oversized payload leaves no partial record; the longest
  // payload that fits is 65,531 bytes.
  if (payload.size() + 4 > 0xFFFF) return false;
  return w.writeUInt16(static_cast<uint16_t>(payload.size() + 4)) == 0 && w.writeUInt8(static_cast<uint8_t>(kind)) == 0 &&
         w.writeUInt8(kind == KtXmlReaderNode::kElement ? 1 : 0) == 0 && w.writeUInt16(static_cast<uint16_t>(count)) == 0 &&
         w.stream->write(payload.data(), static_cast<uint32_t>(payload.size())) == 0;
}

// Every element is followed by its children and an end-tag record.
KtErrorCode convertLevel(KtXmlTextReader& reader, KtBinaryWriter& w) {
  KtXmlReaderNode node;
  KtErrorCode code;
  while ((code = reader.nextNode(node)) == 0) {
    std::string payload(node.text);
    // Strings are told apart by their closing zero: text "a" with one attribute x="1" packs as a,
    // 0, x, 0, 1, 0 and a count of 1.
    payload.push_back(0);
    uint32_t count = 0;
    KtXmlAttribute a;
    while (reader.nextAttribute(a) == 0) {
      payload.append(a.name).push_back(0);
      payload.append(a.value).push_back(0);
      ++count;
    }
    if (!writeRecord(w, node.type, count, payload)) return KtErr::kOverflow;
    if (node.type == KtXmlReaderNode::kElement) {
      // The name is held in this frame because the end-tag record is written after the recursion
      // has read the children from the same reader.
      std::string name(node.text);
      if ((code = convertLevel(reader, w)) != 0) return code;
      if (!writeRecord(w, KtXmlReaderNode::kEndTag, 0, name + '\0')) return KtErr::kOverflow;
    }
    if ((code = reader.leaveNode()) != 0) return code;
  }
  // Running out of nodes is the normal end of a level and becomes 0, which lets the caller go on
  // to write the end tag; other codes pass up unchanged.
  return code == KtErr::kNoItemLeft ? 0 : code;
}

} // namespace

int main(int argc, char** argv) {
  int byteOrder = 1;
  bool keepComments = false;
  std::vector<const char*> paths;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--big-endian") == 0) byteOrder = 0;
    else if (strcmp(argv[i], "--keep-comments") == 0) keepComments = true;
    else paths.push_back(argv[i]);
  }
  if (paths.size() != 2) {
    fprintf(stderr, "usage: kt_xml_to_bxml [--big-endian] [--keep-comments] input.xml output.bxml\n");
    return 2;
  }
  FILE* in = fopen(paths[0], "rb");
  if (!in) {
    fprintf(stderr, "kt_xml_to_bxml: cannot open %s\n", paths[0]);
    return 1;
  }
  std::vector<char> text;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof(chunk), in)) > 0;) text.insert(text.end(), chunk, chunk + n);
  fclose(in);

  KtMemoryReadStream source(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlTextReader reader(&source, &KtMemorySystem::getDefault(), 1u << 17);
  reader.setSkipComments(!keepComments);
  VectorStream out;
  KtBinaryWriter w(&out, byteOrder);
  // The first byte repeats the byte order given to the writer: 1 by default, 0 with --big-endian.
  uint8_t header[5] = {static_cast<uint8_t>(byteOrder), 'B', 'X', 'M', 'L'};
  (void)out.write(header, sizeof(header));
  KtErrorCode code = reader.begin();
  if (code == 0) code = convertLevel(reader, w);
  if (code == 0) code = reader.end();
  // A size of 0 closes the data and can't be mistaken for a record, whose size is at least 4.
  if (code == 0) code = w.writeUInt16(0);
  if (code != 0) {
    fprintf(stderr, "kt_xml_to_bxml: %s: error %d near line %u\n", paths[0], code, reader.getLine());
    return 1;
  }
  // Opened after the conversion has succeeded, so bad input leaves an existing output file
  // untouched.
  FILE* f = fopen(paths[1], "wb");
  if (!f || fwrite(out.out.data(), 1, out.out.size(), f) != out.out.size() || fclose(f) != 0) {
    fprintf(stderr, "kt_xml_to_bxml: cannot write %s\n", paths[1]);
    return 1;
  }
  return 0;
}
