#include "base/FileUtil.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/WipedBuffer.h"
#include "platform/file.h"

namespace {

constexpr size_t kLongPath = 512;

// Creates every directory on the way to the last "/" of path, shortest
// first; failures (an existing directory) are left to the retry to judge.
// False when the path has no directory part to create.
bool makeParents(const char* path) {
  const char* last = std::strrchr(path, '/');
  if (!last || last == path) return false;
  const size_t cut = static_cast<size_t>(last - path);
  std::unique_ptr<char[]> dir(new (std::nothrow) char[cut + 1]);
  if (!dir) return false;
  std::memcpy(dir.get(), path, cut);
  dir[cut] = 0;
  for (size_t i = 1; i < cut; ++i) {
    if (dir[i] != '/') continue;
    dir[i] = 0;
    zd::makeDirectory(dir.get());
    dir[i] = '/';
  }
  zd::makeDirectory(dir.get());
  return true;
}

}  // namespace

bool fileExists(const char* path) { return zd::pathExists(path); }

int readWholeFile(const char* path, BinStr& out) {
  if (!path || !*path) return 1;
  zd::File f = zd::openForRead(path);
  if (!f.isOpen()) return 2;
  uint64_t size = 0;
  if (!f.size(&size) || size >= static_cast<uint64_t>(INT32_MAX)) return 3;
  if (size == 0) {
    out.clear();
    return 0;
  }
  zd::WipedBuffer buf(static_cast<size_t>(size) + 1);
  if (!buf.ok()) return 4;
  long long got = f.readAll(buf.data(), static_cast<size_t>(size));
  if (got < 0) return 5;
  if (static_cast<uint64_t>(got) != size) return 6;
  return out.setData(buf.data(), static_cast<int>(size)) == 0 ? 0 : 4;
}

int ReplacingFile::open(const char* target, const char* tempPrefix) {
  discard();
  if (!target || !*target) return 1;
  // The new file is put in place by rename, which would also replace a file
  // that may not be written; such a file fails here as it would when written
  // in place.
  if (!zd::writableOrAbsent(target)) return 2;
  const size_t n = std::strlen(target) + 1;
  m_target.reset(new (std::nothrow) char[n]);
  m_temp.reset(new (std::nothrow) char[zd::tempPathSize(target, tempPrefix)]);
  if (!m_target || !m_temp) return 4;
  std::memcpy(m_target.get(), target, n);
  m_file = zd::createBeside(target, m_temp.get(), tempPrefix);
  return m_file.isOpen() ? 0 : 3;
}

bool ReplacingFile::write(const void* p, size_t n) { return m_file.isOpen() && m_file.writeAll(p, n); }

int ReplacingFile::commit() {
  if (!m_file.isOpen()) return 6;
  const int mode = zd::regularFileMode(m_target.get());
  const bool ok = (mode < 0 || m_file.setMode(static_cast<unsigned>(mode))) && m_file.sync();
  m_file.close();
  if (!ok) {
    zd::removeFile(m_temp.get());
    return 6;
  }
  if (!zd::renameOver(m_temp.get(), m_target.get())) {
    zd::removeFile(m_temp.get());
    return 5;
  }
  m_temp.reset();
  return 0;
}

void ReplacingFile::discard() {
  if (!m_file.isOpen()) return;
  m_file.close();
  zd::removeFile(m_temp.get());
}

int writeWholeFile(const char* path, const BinStr& data, const char* tempPrefix) {
  if (!path || !*path) return 1;
  ReplacingFile out;
  int rc = out.open(path, tempPrefix);
  if (rc == 4) return 6;
  if (rc != 0) {
    if (std::strlen(path) >= kLongPath) return 3;
    if (!makeParents(path) || out.open(path, tempPrefix) != 0) return 5;
  }
  if (!out.write(data.data(), static_cast<size_t>(data.getLength()))) return 6;
  return out.commit();
}
