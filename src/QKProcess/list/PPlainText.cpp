/*
 * Keeps an ordered list of byte strings in one RPlainText and turns it into DER and back. Integers
 * are stored as decimal text, so nothing records whether an item was added as a number. Adding,
 * encoding and decoding create the list when needed; the readers treat a missing list as empty or
 * as a failure.
 */
#include "src/QKProcess/list/PPlainText.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
constexpr char kCls[] = "PPlainText";
}

PPlainText::PPlainText() = default;
PPlainText::~PPlainText() = default;

bool PPlainText::ensureList(const char* method) {
  if (m_pText) return true;
  m_pText.reset(new (std::nothrow) RPlainText());
  if (!m_pText) ZD_REPORT(kCls, method, "m_pText", 1, "The memory allocation is failed.");
  return m_pText != nullptr;
}

int PPlainText::add(const BinStr& item) {
  if (!ensureList("add")) return 1;
  // A refused item gives 1, the same code as no memory; only the error text tells them apart.
  if (m_pText->add(item) != 0) {
    return ZD_FAIL(kCls, "add", "m_pText", 1, m_pText->getErrorMessage());
  }
  return 0;
}

int PPlainText::add(int value) {
  // The longest 32-bit value, -2147483648, takes 11 characters and the terminator, so 16 bytes
  // suffice.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return add(BinStr(text));
}

BinStr& PPlainText::get(int i) {
  m_bsResult.clear();
  if (!m_pText) {
    ZD_REPORT(kCls, "get", "m_pText", 1, "The list holds no items.");
    m_nStatus = 1;
    return m_bsResult;
  }
  BinStr item = m_pText->get(i);
  if (m_pText->getStatus() != 0) {
    ZD_REPORT(kCls, "get", "m_pText", 1, m_pText->getErrorMessage());
    m_nStatus = 1;
    return m_bsResult;
  }
  m_bsResult = item;
  return m_bsResult;
}

// Missing list, bad index, unreadable item and text that is no number all give 0, as does a stored
// 0; use get where that matters.
int PPlainText::getInt(int i) {
  if (!m_pText || i < 0 || i >= m_pText->getCount()) return 0;
  BinStr item = m_pText->get(i);
  if (m_pText->getStatus() != 0) return 0;
  // atoi's reading, bounded by the item's own length.
  char text[32] = {0};
  // At most 31 bytes are copied, so the last zero of text always ends the string for atoi. An item
  // "12ab" reads as 12.
  int n = item.getLength() < 31 ? item.getLength() : 31;
  for (int k = 0; k < n; ++k) text[k] = static_cast<char>(item.data()[k]);
  return std::atoi(text);
}

int PPlainText::getCount() const { return m_pText ? m_pText->getCount() : 0; }

BinStr& PPlainText::toASN1Object() {
  // Creating the list here lets an object without items be encoded as an empty list instead of
  // failing.
  if (!ensureList("toASN1Object")) {
    m_nStatus = 1;
    m_bsResult.clear();
    return m_bsResult;
  }
  m_bsResult = m_pText->toASN1Object();
  if (m_pText->getStatus() != 0) {
    ZD_REPORT(kCls, "toASN1Object", "m_pText", 1, m_pText->getErrorMessage());
    m_nStatus = 1;
    m_bsResult.clear();
  }
  return m_bsResult;
}

int PPlainText::fromASN1Object(const BinStr& der) {
  if (!ensureList("fromASN1Object")) return 1;
  if (m_pText->fromASN1Object(der) != 0) {
    return ZD_FAIL(kCls, "fromASN1Object", "m_pText", 2, m_pText->getErrorMessage());
  }
  return 0;
}
