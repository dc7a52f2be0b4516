// A scratch buffer that is zeroed before it is freed, for intermediate
// copies of data that may be secret (passwords pass through the text
// conversions, keys through Base64 and PEM).
#pragma once
#include <cstdint>
#include <memory>
#include <new>

#include "platform/platform.h"

namespace zd {

class WipedBuffer {
 public:
  // n bytes, zeroed; ok() is false when they could not be had.  A request
  // of 0 bytes still allocates one so that data() is never null.
  explicit WipedBuffer(size_t n) : m_size(n), m_data(new (std::nothrow) uint8_t[n ? n : 1]()) {}
  ~WipedBuffer() {
    if (m_data) secureWipe(m_data.get(), m_size ? m_size : 1);
  }
  WipedBuffer(const WipedBuffer&) = delete;
  WipedBuffer& operator=(const WipedBuffer&) = delete;

  bool ok() const { return m_data != nullptr; }
  uint8_t* data() { return m_data.get(); }
  size_t size() const { return m_size; }

 private:
  size_t m_size;
  std::unique_ptr<uint8_t[]> m_data;
};

}  // namespace zd
