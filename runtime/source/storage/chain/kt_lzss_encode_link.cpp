// LZSS encoder as a state machine: every step keeps its place, so input and output may
// arrive and leave in pieces of any size.
#include "storage/chain/kt_lzss_encode_link.h"

#include <cstring>

// Compresses a byte stream into groups of up to eight items, each a literal byte or a position and
// length pair that refers to a ring of recent bytes. run() drives the phases: fill the look-ahead,
// code one item, emit the group once it is full, take in as many bytes as the item covered, and
// repeat until finishing has emptied the look-ahead. insertNode() both adds a string to the search
// trees and leaves its longest match in m_matchPosition and m_matchLength, where codeItem() picks
// it up.
KtLzssEncodeLink::KtLzssEncodeLink() { (void)resetState(); }  // only clears the trees: it cannot fail

KtErrorCode KtLzssEncodeLink::resetState() {
  // One tree root for each possible first byte, 256 in all; a root uses just its right link.
  for (uint32_t i = kWindowSize + 1; i < kWindowSize + 257; ++i) m_right[i] = kNil;
  // A kNil parent marks a position that is in no tree, which deleteNode() relies on.
  for (uint32_t i = 0; i < kWindowSize + 1; ++i) {
    m_parent[i] = kNil;
    m_left[i] = kNil;
    m_right[i] = kNil;
  }
  // The mirror past the window must equal positions 0..16, which start as spaces too.
  memset(m_text, ' ', sizeof(m_text));
  // m_s stays kMaxMatch ahead of m_r around the ring, so the first byte taken in after the initial
  // fill lands at position 0.
  m_r = kWindowSize - kMaxMatch;
  m_s = 0;
  m_lookAhead = 0;
  m_group[0] = 0;
  m_groupHanded = 0;
  m_groupEnd = 1;
  m_mask = 1;
  m_matchPosition = kWindowSize;
  m_matchLength = 0;
  m_toTakeIn = 0;
  m_phase = Phase::kFill;
  m_emptyStream = false;
  return KtErr::kOk;
}

void KtLzssEncodeLink::insertNode(uint32_t r) {
  const uint8_t* key = &m_text[r];
  uint32_t p = kWindowSize + 1 + key[0];
  int cmp = 1;
  m_left[r] = m_right[r] = kNil;
  m_matchLength = 0;
  for (;;) {
    if (cmp >= 0) {
      if (m_right[p] == kNil) {
        m_right[p] = uint16_t(r);
        m_parent[r] = uint16_t(p);
        return;
      }
      p = m_right[p];
    } else {
      if (m_left[p] == kNil) {
        m_left[p] = uint16_t(r);
        m_parent[r] = uint16_t(p);
        return;
      }
      p = m_left[p];
    }
    // The root was chosen by key[0], so the first byte is known to match and comparing starts at
    // 1.
    uint32_t i = 1;
    for (; i < kMaxMatch; ++i) {
      cmp = int(key[i]) - int(m_text[p + i]);
      if (cmp != 0) break;
    }
    if (i > m_matchLength) {
      m_matchPosition = p;
      m_matchLength = i;
      if (i >= kMaxMatch) break;
    }
  }
  // A full-length match: r takes p's place, so the tree keeps the newest copy of the string.
  m_parent[r] = m_parent[p];
  m_left[r] = m_left[p];
  m_right[r] = m_right[p];
  m_parent[m_left[p]] = uint16_t(r);
  m_parent[m_right[p]] = uint16_t(r);
  if (m_right[m_parent[p]] == p) {
    m_right[m_parent[p]] = uint16_t(r);
  } else {
    m_left[m_parent[p]] = uint16_t(r);
  }
  m_parent[p] = kNil;
}

void KtLzssEncodeLink::deleteNode(uint32_t p) {
  if (m_parent[p] == kNil) return;
  uint32_t q;
  if (m_right[p] == kNil) {
    q = m_left[p];
  } else if (m_left[p] == kNil) {
    q = m_right[p];
  } else {
    // With two children, p gives way to the largest node of its left subtree, which keeps the tree
    // ordered.
    q = m_left[p];
    if (m_right[q] != kNil) {
      do {
        q = m_right[q];
      } while (m_right[q] != kNil);
      // q has no right child here, so its left subtree can fill its old place before q moves up.
      m_right[m_parent[q]] = m_left[q];
      m_parent[m_left[q]] = m_parent[q];
      m_left[q] = m_left[p];
      m_parent[m_left[p]] = uint16_t(q);
    }
    m_right[q] = m_right[p];
    m_parent[m_right[p]] = uint16_t(q);
  }
  m_parent[q] = m_parent[p];
  if (m_right[m_parent[p]] == p) {
    m_right[m_parent[p]] = uint16_t(q);
  } else {
    m_left[m_parent[p]] = uint16_t(q);
  }
  m_parent[p] = kNil;
}

void KtLzssEncodeLink::codeItem() {
  // While the stream drains, a match can run on into old bytes behind the look-ahead, so it is cut
  // to what is left.
  if (m_matchLength > m_lookAhead) m_matchLength = m_lookAhead;
  if (m_matchLength <= kThreshold) {
    m_matchLength = 1;
    m_group[0] |= uint8_t(m_mask);
    m_group[m_groupEnd++] = m_text[m_r];
  } else {
    m_group[m_groupEnd++] = uint8_t(m_matchPosition);
    // The pair is the position's low byte, then its bits 8 to 11 above a four-bit length code:
    // position 0x123 with length kThreshold + 4 gives 0x23, 0x13.
    m_group[m_groupEnd++] = uint8_t(((m_matchPosition >> 4) & 0xF0) | (m_matchLength - (kThreshold + 1)));
  }
  // After the eighth item the bit leaves the byte and the mask becomes 0, which run() takes as a
  // full group.
  m_mask = (m_mask << 1) & 0xFF;
  m_toTakeIn = m_matchLength;
}

// Hands out what remains of the group; true once it is all out (and the group starts afresh).
bool KtLzssEncodeLink::emitGroup(uint8_t*& dst, uint32_t& room, bool finalGroup) {
  uint32_t end = m_groupEnd;
  if (finalGroup && end == 1 && !m_emptyStream) end = 0;  // no empty group after a full one
  uint32_t n = end - m_groupHanded;
  if (n > room) n = room;
  memcpy(dst, m_group + m_groupHanded, n);
  dst += n;
  room -= n;
  m_groupHanded += n;
  if (m_groupHanded < end) return false;
  m_group[0] = 0;
  m_groupEnd = 1;
  m_groupHanded = 0;
  m_mask = 1;
  return true;
}

KtErrorCode KtLzssEncodeLink::run(uint8_t* dst, uint32_t size, uint32_t& got, bool finishing) {
  if (dst == nullptr || size == 0) return KtError::setLast(KtErr::kInvalid);
  uint8_t* const start = dst;
  uint32_t room = size;
  for (;;) {
    switch (m_phase) {
    case Phase::kFill:
      while (m_lookAhead < kMaxMatch && m_inputRemaining > 0) {
        m_text[m_r + m_lookAhead++] = *m_input;
        consume(1);
      }
      if (m_lookAhead == kMaxMatch) {
        // m_r goes in last because its insertion must leave the match for codeItem(). A stream
        // shorter than kMaxMatch skips this and starts with a literal, since m_matchLength is
        // still 0.
        for (uint32_t i = 1; i <= kMaxMatch; ++i) insertNode(m_r - i);
        insertNode(m_r);
      } else if (!finishing) {
        got = uint32_t(dst - start);
        return KtErr::kOk;
      }
      m_emptyStream = m_lookAhead == 0;
      m_phase = m_emptyStream ? Phase::kFinalEmit : Phase::kCode;
      break;
    case Phase::kCode:
      codeItem();
      m_phase = m_mask == 0 ? Phase::kEmitGroup : Phase::kTakeIn;
      break;
    case Phase::kEmitGroup:
      if (!emitGroup(dst, room, false)) {
        got = uint32_t(dst - start);
        return KtErr::kOk;
      }
      m_phase = Phase::kTakeIn;
      break;
    case Phase::kTakeIn:
      while (m_toTakeIn > 0 && m_inputRemaining > 0) {
        // The old string has to leave its tree before its bytes are overwritten, or the tree's
        // order would no longer fit the text.
        deleteNode(m_s);
        const uint8_t c = *m_input;
        consume(1);
        m_text[m_s] = c;
        // Keeps the mirror in step, so insertNode() can compare across the window's end without
        // wrapping each index.
        if (m_s < kMaxMatch - 1) m_text[m_s + kWindowSize] = c;
        m_s = (m_s + 1) & (kWindowSize - 1);
        m_r = (m_r + 1) & (kWindowSize - 1);
        insertNode(m_r);
        --m_toTakeIn;
      }
      if (m_toTakeIn > 0) {
        if (!finishing) {
          got = uint32_t(dst - start);
          return KtErr::kOk;
        }
        // No new bytes arrive now: the look-ahead shrinks by one each step, and nothing is
        // inserted once it is empty.
        for (; m_toTakeIn > 0; --m_toTakeIn) {
          deleteNode(m_s);
          m_s = (m_s + 1) & (kWindowSize - 1);
          m_r = (m_r + 1) & (kWindowSize - 1);
          if (--m_lookAhead > 0) insertNode(m_r);
        }
      }
      m_phase = m_lookAhead > 0 ? Phase::kCode : Phase::kFinalEmit;
      break;
    case Phase::kFinalEmit:
      if (!emitGroup(dst, room, true)) {
        got = uint32_t(dst - start);
        return KtErr::kOk;
      }
      m_phase = Phase::kDone;
      break;
    case Phase::kDone:
      got = uint32_t(dst - start);
      return KtErr::kOk;
    }
  }
}

KtErrorCode KtLzssEncodeLink::process(uint8_t* dst, uint32_t size, uint32_t& got) {
  return run(dst, size, got, false);
}

KtErrorCode KtLzssEncodeLink::finish(uint8_t* dst, uint32_t size, uint32_t& got) {
  return run(dst, size, got, true);
}
