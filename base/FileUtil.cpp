#include "base/FileUtil.h"

#include <cstring>
#include <string>

#include "base/WipedBuffer.h"
#include "platform/file.h"

namespace {

constexpr size_t kLongPath = 512;

// Creates every directory on the way to the last "/" of path, shortest
// first; failures (an existing directory) are left to the retry to judge.
// False when the path has no directory part to create.
bool makeParents(const char* path) {
  std::string dir(path);
  size_t cut = dir.rfind('/');
  if (cut == std::string::npos || cut == 0) return false;
  dir.resize(cut);
  for (size_t i = 1; i < dir.size(); ++i)
    if (dir[i] == '/') zd::makeDirectory(dir.substr(0, i).c_str());
  zd::makeDirectory(dir.c_str());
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

int writeWholeFile(const char* path, const BinStr& data) {
  if (!path || !*path) return 1;
  std::string temp;
  zd::File f = zd::createBeside(path, &temp);
  if (!f.isOpen()) {
    if (std::strlen(path) >= kLongPath) return 3;
    if (!makeParents(path)) return 5;
    f = zd::createBeside(path, &temp);
    if (!f.isOpen()) return 5;
  }
  int mode = zd::regularFileMode(path);
  bool ok = (mode < 0 || f.setMode(static_cast<unsigned>(mode))) &&
            f.writeAll(data.data(), static_cast<size_t>(data.getLength())) && f.sync();
  f.close();
  if (!ok) {
    zd::removeFile(temp.c_str());
    return 6;
  }
  if (!zd::renameOver(temp.c_str(), path)) {
    zd::removeFile(temp.c_str());
    return 5;
  }
  return 0;
}
