// The CP949 tables of the Korean text conversion, generated from glibc's
// iconv by tools/gen_cp949.py into base/KscTables.cpp.
#pragma once
#include <cstdint>

namespace zd {

// CP949 codes kCp949First..kCp949Last, indexed by code - kCp949First; 0 marks
// an undefined code.
constexpr int kCp949First = 0x8141;
constexpr int kCp949Last = 0xC8FE;
constexpr int kCp949TableSize = kCp949Last - kCp949First + 1;  // 18366
extern const uint16_t kCp949ToUcs2[kCp949TableSize];

// The CP949 bytes (lead, trail) of each precomposed Hangul syllable.
constexpr uint16_t kHangulFirst = 0xAC00;
constexpr uint16_t kHangulLast = 0xD7A3;
constexpr int kHangulCount = kHangulLast - kHangulFirst + 1;  // 11172
extern const uint8_t kHangulToCp949[kHangulCount][2];

}  // namespace zd
