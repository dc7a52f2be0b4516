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

int writeWholeFile(const char* path, const BinStr& data, const char* tempPrefix) {
  if (!path || !*path) return 1;
  std::unique_ptr<char[]> temp(new (std::nothrow) char[zd::tempPathSize(path, tempPrefix)]);
  if (!temp) return 6;
  // The new file is put in place by rename, which would also replace a file
  // that may not be written; such a file fails the create as it would when
  // written in place.
  auto create = [&]() { return zd::writableOrAbsent(path) ? zd::createBeside(path, temp.get(), tempPrefix) : zd::File(); };
  zd::File f = create();
  if (!f.isOpen()) {
    if (std::strlen(path) >= kLongPath) return 3;
    if (!makeParents(path)) return 5;
    f = create();
    if (!f.isOpen()) return 5;
  }
  int mode = zd::regularFileMode(path);
  bool ok = (mode < 0 || f.setMode(static_cast<unsigned>(mode))) &&
            f.writeAll(data.data(), static_cast<size_t>(data.getLength())) && f.sync();
  f.close();
  if (!ok) {
    zd::removeFile(temp.get());
    return 6;
  }
  if (!zd::renameOver(temp.get(), path)) {
    zd::removeFile(temp.get());
    return 5;
  }
  return 0;
}
