// The pull-reader interface shared by the reader facade and the text and binary readers.
// Codes: 5 wrong state or input ends early, 83 no further node or attribute at this level,
// 84 no room, 86 malformed document.
#pragma once

#include "base/xml/kt_xml_attribute.h"

#include <cstdint>

class KtStream;

struct KtXmlReaderNode {
  enum Kind : uint32_t {
    kElement = 0, kText = 1, kCData = 2, kComment = 3, kProcessingInstruction = 4,
    kEndTag = 5, kEndOfDocument = 6  // never delivered
  };
  uint32_t type = 0;
  const char* text = nullptr;  // in the reader's work buffer, valid until the node is left
  bool hasAttributes = false;
};

class KtIXmlReader {
public:
  virtual ~KtIXmlReader() = default;

  virtual void setStream(KtStream* stream) = 0;
  virtual KtStream* getStream() = 0;
  // 37 when begun, 22 for a stream that is not readable.
  [[nodiscard]] virtual KtErrorCode begin() = 0;
  // Leaves every open node and checks that only the end of the document follows.
  [[nodiscard]] virtual KtErrorCode end() = 0;
  // The next child of the open element (at depth 0 the next top-level node); 83 at the end.
  [[nodiscard]] virtual KtErrorCode nextNode(KtXmlReaderNode& out) = 0;
  // nextNode until a node of that kind (and exact text) comes, leaving the others; 83 at the end.
  [[nodiscard]] virtual KtErrorCode findNode(KtXmlReaderNode& out, uint32_t kind, const char* text) = 0;
  [[nodiscard]] virtual KtErrorCode findNodeOfType(KtXmlReaderNode& out, uint32_t kind) = 0;
  [[nodiscard]] virtual KtErrorCode getCurrentNode(KtXmlReaderNode& out) = 0;
  // Skips what remains of the current node's children and pops it.
  [[nodiscard]] virtual KtErrorCode leaveNode() = 0;
  // Leaves every node opened below depth, so a level goes on from its own next element.
  [[nodiscard]] KtErrorCode leaveTo(uint32_t depth) {
    while (getDepth() > depth)
      if (KtErrorCode code = leaveNode()) return code;
    return 0;
  }
  [[nodiscard]] virtual KtErrorCode rewindAttributes() = 0;
  [[nodiscard]] virtual KtErrorCode nextAttribute(KtXmlAttribute& out) = 0;
  [[nodiscard]] virtual KtErrorCode findAttribute(KtXmlAttribute& out, const char* name) = 0;
  [[nodiscard]] virtual KtErrorCode getCurrentAttribute(KtXmlAttribute& out) = 0;
  virtual uint32_t getDepth() = 0;
  virtual uint32_t getLine() = 0;    // 1-based; binary: 0
  virtual uint32_t getColumn() = 0;  // 1-based; binary: 0
  virtual uint64_t tell() = 0;
  virtual void setSkipComments(bool skip) = 0;
  virtual void reset() = 0;
};
