// The library's settings file: INI-style text of [section] lines, key = value
// lines and "#" comments, names compared exactly.  Two readers (line by line,
// and over the whole file) accept slightly different layouts; both are kept
// because settings files written for one are read by the other.  Writing a
// value rewrites the whole file beside itself and renames it into place.
#pragma once

class ProfileFile {
 public:
  ProfileFile();
  virtual ~ProfileFile();

  // 0; 1 no file there, or something else than a file (the path is kept,
  // so a missing file can be created);
  // 2 the path has 256 characters or more; 3 the directory part with the
  // temporary name would not fit 256 characters.
  int setPath(const char* path);

  // Line reader.  getInt: the leading decimal number of the value, def when
  // the value is absent or does not start with a number.  getString: the
  // value cut to outSize - 1 characters and its length, or def (cut) and 0.
  int getInt(const char* section, const char* key, int def);
  int getString(const char* section, const char* key, char* out, int outSize, const char* def);
  // The same with the whole-file reader.
  int getIntWhole(const char* section, const char* key, int def);
  int getStringWhole(const char* section, const char* key, char* out, int outSize, const char* def);

  // Writer: 0 written; 1 the file cannot be created (or exists but cannot be
  // read, so it is left alone); 2 the file was created with the value;
  // 3 the new file cannot be written beside it; 4 a line longer than 4095
  // bytes (nothing changed).
  int setString(const char* section, const char* key, const char* value);
  int setInt(const char* section, const char* key, int value);

  const char* getPath() const { return path; }
  const char* getTempPath() const { return tempPath; }

  // Raw readers, for their status codes.  Line reader: 0 found, 1 cannot
  // open, 2 a line before the section holds no name, 3 no section, 4 empty
  // value, 5 value does not fit, 6 no key.  Whole-file reader: 0 found, 1
  // unreadable or empty, 2 no section, 3 no key, 4 no "=", 6 does not fit,
  // 7 empty value.
  int readLine(const char* section, const char* key, char* out, int outSize);
  int readWhole(const char* section, const char* key, char* out, int outSize);

 private:
  using Reader = int (ProfileFile::*)(const char*, const char*, char*, int);
  int typedInt(Reader read, const char* section, const char* key, int def, int bufSize);
  int typedString(Reader read, const char* section, const char* key, char* out, int outSize, const char* def);

  char path[256];
  char tempPath[256];
};
