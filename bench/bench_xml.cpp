// The XML pull reader and the document builder beside expat, on the same generated 5 MB document.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Game-data shaped: nested elements, several attributes, some text, a few thousand distinct names.
const std::string& document() {
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tracks>\n";
    // Has to hold one whole track element: snprintf would cut a longer one short and leave its
    // tags unclosed.
    char line[512];
    // The size is tested before each track, so the text passes 5 MB by at most one track and the
    // closing tag.
    for (int i = 0; s.size() < 5u * 1024 * 1024; ++i) {
      // The item number is taken modulo 2000 in both its opening and closing tag, so track 2005
      // has a matching pair of item_5. Segment ids are 2i and 2i + 1, so they stay unique: track 3
      // has 6 and 7.
      snprintf(line, sizeof(line),
               "  <track name=\"track_%d\" laps=\"%d\" theme=\"theme_%d\">\n"
               "    <segment id=\"%d\" kind=\"straight\" length=\"%d.5\" bank=\"0.25\"/>\n"
               "    <segment id=\"%d\" kind=\"curve\" length=\"%d.0\" bank=\"-0.5\"/>\n"
               "    <item_%d weight=\"%d\">boost &amp; shield</item_%d>\n"
               "    <description>A track by the harbour, number %d.</description>\n"
               "  </track>\n",
               i, i % 7, i % 12, i * 2, i % 300, i * 2 + 1, i % 90, i % 2000, i % 5, i % 2000, i);
      s += line;
    }
    s += "</tracks>\n";
    return s;
  }();
  return text;
}

// What both pull benchmarks gather, so that the parsing has a result the compiler must keep.
struct Counts {
  size_t elements = 0;
  size_t attributes = 0;
  size_t textBytes = 0;
};

// Visits one level of siblings and calls itself for the children of each element, so the recursion
// is as deep as the nesting. Attributes are read before descending, and each node entered by
// nextNode, text included, is matched by one leaveNode. Any nonzero answer from nextNode ends the
// level; the caller learns of trouble from end().
void walk(KtXmlReader& reader, Counts& counts) {
  KtXmlReaderNode node;
  while (reader.nextNode(node) == 0) {
    if (node.type == KtXmlReaderNode::kElement) {
      ++counts.elements;
      KtXmlAttribute attribute;
      while (reader.nextAttribute(attribute) == 0) ++counts.attributes;
      walk(reader, counts);
    } else {
      counts.textBytes += strlen(node.text);
    }
    (void)reader.leaveNode();
  }
}

void KovaPull(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    // Reading uses the stream up, so each iteration makes a new stream and reader, and their setup
    // is timed too.
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 16384);
    Counts counts;
    if (reader.begin() != 0) state.SkipWithError("begin failed");
    walk(reader, counts);
    if (reader.end() != 0) state.SkipWithError("end failed");
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void XMLCALL countStart(void* user, const XML_Char*, const XML_Char** attributes) {
  auto* counts = static_cast<Counts*>(user);
  ++counts->elements;
  // expat passes names and values in turn, closed by a null pointer: three attributes arrive as
  // six pointers and the null, and the step of 2 counts three.
  for (const XML_Char** a = attributes; *a; a += 2) ++counts->attributes;
}
// Does nothing, but being registered it makes expat pay for a call at each end tag.
void XMLCALL countEnd(void*, const XML_Char*) {}
// expat may hand over one text in several pieces, for example around &amp;, and adding up the
// lengths gives the same total however it is split.
void XMLCALL countText(void* user, const XML_Char*, int length) { static_cast<Counts*>(user)->textBytes += length; }

void RefPull(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    Counts counts;
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(parser, countStart, countEnd);
    XML_SetCharacterDataHandler(parser, countText);
    // The last argument marks this as the final piece, so expat also reports an element left open
    // at the end of the text.
    if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK) state.SkipWithError("expat failed");
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void KovaDocument(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 16384);
    // Local to the iteration, so tearing the document down is timed as well as building it.
    KtXmlDocument doc(&KtMemorySystem::getDefault(), 1u << 20);
    if (doc.load(reader) != 0) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(doc.getRootElement());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The same tree shape built from expat's callbacks: one node per element, attribute and
// text run, with every name and value copied.
struct RefNode {
  std::string name;
  std::string value;
  // Owned: the destructor deletes the children and through them the whole subtree. Nodes are
  // therefore passed by pointer, as a copy would delete the same children again.
  std::vector<RefNode*> children;
  ~RefNode() {
    for (RefNode* c : children) delete c;
  }
};

// stack holds the path from root to the open element and owns nothing. Its first entry points into
// this very object, so a builder must stay where it was made.
struct RefBuilder {
  RefNode root;
  std::vector<RefNode*> stack{&root};
};

void XMLCALL buildStart(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto* b = static_cast<RefBuilder*>(user);
  // An element has no value of its own, so its name is stored twice, which keeps the cost of two
  // string copies per node.
  auto* node = new RefNode{name, name, {}};
  for (const XML_Char** a = attributes; *a; a += 2) node->children.push_back(new RefNode{a[0], a[1], {}});
  // The node is hung under the element open until now, then becomes the open one itself, so what
  // follows lands beneath it until buildEnd.
  b->stack.back()->children.push_back(node);
  b->stack.push_back(node);
}
// expat reports an end only for an element it has started, so root stays at the bottom and back()
// is valid.
void XMLCALL buildEnd(void* user, const XML_Char*) { static_cast<RefBuilder*>(user)->stack.pop_back(); }
void XMLCALL buildText(void* user, const XML_Char* text, int length) {
  auto* b = static_cast<RefBuilder*>(user);
  // The text has no ending zero, so the length must be passed on. Each callback adds a node, so a
  // text split around &amp; becomes several siblings.
  b->stack.back()->children.push_back(new RefNode{"#text", std::string(text, static_cast<size_t>(length)), {}});
}

void RefDocument(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    // Destroyed at the end of each iteration, so freeing the tree counts here just as it does for
    // KtXmlDocument.
    RefBuilder builder;
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, buildStart, buildEnd);
    XML_SetCharacterDataHandler(parser, buildText);
    if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK) state.SkipWithError("expat failed");
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(builder.root.children.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

} // namespace

// Rows that share the part after the slash do the same job and are meant to be read as a pair.
BENCHMARK(KovaPull)->Name("Kova/xml_pull")->Unit(benchmark::kMillisecond);
BENCHMARK(RefPull)->Name("Ref/xml_pull")->Unit(benchmark::kMillisecond);
BENCHMARK(KovaDocument)->Name("Kova/xml_document_5mb")->Unit(benchmark::kMillisecond);
BENCHMARK(RefDocument)->Name("Ref/xml_document_5mb")->Unit(benchmark::kMillisecond);
