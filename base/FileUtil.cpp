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

ReplacingFile::ReplacingFile() = default;

ReplacingFile::~ReplacingFile() { abandon(); }

void ReplacingFile::abandon() {
  m_file.close();
  if (m_temp) zd::removeFile(m_temp);
  delete[] m_temp;
  m_temp = nullptr;
  m_path = nullptr;
}

int ReplacingFile::open(const char* path, const char* tempPrefix, bool makeDirectories) {
  abandon();
  m_failed = false;
  if (!path || !*path) return 1;
  m_temp = new (std::nothrow) char[zd::tempPathSize(path, tempPrefix)];
  if (!m_temp) return 6;
  // The new file is put in place by rename, which would also replace a file
  // that may not be written; such a file fails the create as it would when
  // written in place.
  auto create = [&]() {
    return zd::writableOrAbsent(path) ? zd::createBeside(path, m_temp, tempPrefix) : zd::File();
  };
  m_file = create();
  if (!m_file.isOpen()) {
    int code = 5;
    if (std::strlen(path) >= kLongPath) {
      code = 3;
    } else if (makeDirectories && makeParents(path)) {
      m_file = create();
      if (m_file.isOpen()) code = 0;
    }
    if (code != 0) {
      delete[] m_temp;
      m_temp = nullptr;
      return code;
    }
  }
  const int mode = zd::regularFileMode(path);
  if (mode >= 0 && !m_file.setMode(static_cast<unsigned>(mode))) {
    abandon();
    return 6;
  }
  m_path = path;
  return 0;
}

bool ReplacingFile::write(const void* p, size_t n) {
  if (!m_temp || m_failed) return false;
  if (n == 0) return true;
  if (!m_file.writeAll(p, n)) m_failed = true;
  return !m_failed;
}

int ReplacingFile::commit() {
  if (!m_temp) return 6;
  const bool ok = !m_failed && m_file.sync();
  m_file.close();
  if (!ok) {
    abandon();
    return 6;
  }
  if (!zd::renameOver(m_temp, m_path)) {
    abandon();
    return 5;
  }
  delete[] m_temp;
  m_temp = nullptr;
  m_path = nullptr;
  return 0;
}

int writeWholeFile(const char* path, const BinStr& data, const char* tempPrefix) {
  ReplacingFile out;
  const int rc = out.open(path, tempPrefix);
  if (rc != 0) return rc;
  out.write(data.data(), static_cast<size_t>(data.getLength()));
  return out.commit();
}
