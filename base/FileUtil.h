// Whole-file helpers: test for a file, read a whole file, write a whole
// file (creating missing parent directories).  Only "/" separates
// directories.
#pragma once
#include <cstddef>

#include "base/BinStr.h"
#include "platform/file.h"

// False for an empty path; otherwise whether a file or directory exists.
bool fileExists(const char* path);

// 0; 1 empty path; 2 cannot be opened (missing, a directory, not readable);
// 3 size unknown or too large for a BinStr; 4 no memory; 5 read error;
// 6 fewer bytes than the size.  out is unchanged on failure.
int readWholeFile(const char* path, BinStr& out);

// Replaces the file by exactly the bytes of data.  The bytes go to a new file
// beside the target that is renamed over it only once complete, so a failed
// write never damages the old file.  New files get mode 0600; a replaced
// file keeps its mode, and one that may not be written is not replaced.
// 0; 1 empty path; 3 cannot create and the path has 512 characters or more;
// 5 no directory part to create, or still cannot create (or put in place)
// the file after making its directories; 6 the write fails.
// tempPrefix names the new file beside the target (null: ".tmp-").
int writeWholeFile(const char* path, const BinStr& data, const char* tempPrefix = nullptr);

// A file written piece by piece that takes the place of its target only
// when complete: the bytes go to a new file beside the target (as
// writeWholeFile's do), commit() puts it in place, and a writer that goes
// without commit() removes it, so a failed write leaves neither a partial
// output nor a damaged old file.
class ReplacingFile {
 public:
  ReplacingFile();
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // The codes of writeWholeFile (0, 1, 3, 5, 6).  path must stay valid
  // until commit() or abandon().  makeDirectories false: a missing directory
  // is not made (5), as a file opened for writing would not have it.
  int open(const char* path, const char* tempPrefix = nullptr, bool makeDirectories = true);
  // false when the bytes cannot be written (the file is then abandoned).
  bool write(const void* p, size_t n);
  // 0 in place; 5 cannot be put in place; 6 a write or the flush failed.
  int commit();
  // Removes the new file; the target stays as it was.
  void abandon();
  // The new file while it is being written, for a writer that reads back
  // what it wrote (after a seek).
  zd::File& file() { return m_file; }

 private:
  zd::File m_file;
  char* m_temp = nullptr;
  const char* m_path = nullptr;
  bool m_failed = false;
};
