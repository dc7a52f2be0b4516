// A zeroed heap area for one provider call, wiped when it goes: it holds
// key schedules and plaintext.
#pragma once
#include <cstdlib>

#include "platform/platform.h"

class WorkArea {
 public:
  explicit WorkArea(int size) : m_size(size > 0 ? size : 1) {
    m_p = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(m_size), 1));
  }
  ~WorkArea() {
    if (m_p) zd::secureWipe(m_p, static_cast<size_t>(m_size));
    std::free(m_p);
  }
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  explicit operator bool() const { return m_p != nullptr; }
  unsigned char* get() { return m_p; }
  int size() const { return m_size; }

 private:
  int m_size;
  unsigned char* m_p;
};
