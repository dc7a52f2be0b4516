// A few kept entries, the oldest dropped first once Max are held.  The
// memos a context keeps between calls hold what they found in these, so a
// caller cycling through many inputs cannot grow one without end.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

template <class T, size_t Max>
class BoundedList {
 public:
  // The first entry match accepts, or null.
  template <class Match>
  const T* find(Match match) const {
    for (const T& t : m_items) {
      if (match(t)) return &t;
    }
    return nullptr;
  }
  void keep(T item) {
    if (m_items.size() >= Max) m_items.erase(m_items.begin());
    m_items.push_back(std::move(item));
  }
  void clear() { m_items.clear(); }

 private:
  std::vector<T> m_items;
};
