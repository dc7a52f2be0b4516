// Result codes and their texts, and the stage rule of the one-shot calls.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/core/zeft.h"

namespace {

// Keeps a literal copy of the engine's result codes, names and texts and compares ZEFT_ResultTable
// with it row by row. The same rows then predict what ZEFT_GetErrorString returns for a code made
// of stage * 1000 + result. The remaining tests cover codes outside that grid and the text buffer
// of each thread.
struct Row {
  int code;
  const char* name;
  const char* text;
};

// The comparison is exact and by position, so row order and punctuation count; the text of 108 has
// no full stop.
const Row kRows[] = {
    {0, "ZEFT_OK", "Successfully completed."},
    {1, "ZEFT_FAIL", "Incompletely terminated."},
    {101, "ZEFT_INVALID_DATA", "Invalid input or output data."},
    {102, "ZEFT_MEMORY_ERROR", "Memory allocation failed."},
    {103, "ZEFT_NOT_ENOUGH_BUFFER", "Output buffer is not enough."},
    {104, "ZEFT_INVALID_MODE", "Invalid algorithm mode."},
    {105, "ZEFT_INVALID_ALGORITHM", "Invalid algorithm identifier."},
    {106, "ZEFT_INVALID_KEY_POINTER", "Invalid key pointer."},
    {107, "ZEFT_INVALID_KEY", "Invalid key value."},
    {108, "ZEFT_INVALID_DATA_POINTER", "Invalid input or output data pointer"},
    {109, "ZEFT_INVALID_INIT_VECTOR", "Initial vector required."},
    {110, "ZEFT_STAGED_OPERATION_FAILED", "Staged operation failed."},
    {111, "ZEFT_INVALID_FILE_POINTER", "Invalid file pointer."},
    {112, "ZEFT_INVALID_CLASS", "Invalid class."},
    {113, "ZEFT_ASN1_OPERATION_FAILED", "ASN.1 parsing error."},
    {114, "ZEFT_INVALID_ENCRYPTED_DATA", "Invalid encrypted data."},
    {115, "ZEFT_INVALID_SIGNATURE", "Invalid signature format."},
    {116, "ZEFT_VERIFY_FAIL", "Verification of signature or MAC failed."},
};

TEST(ZeftResult, TableHoldsEveryCodeNameAndTextInOrder) {
  int i = 0;
  // The engine's table ends with a row whose text is null.
  for (const ZeftResultRow* r = ZEFT_ResultTable; r->text; ++r, ++i) {
    // Stops before kRows is read past its end if the engine's table has grown.
    ASSERT_LT(i, 18);
    EXPECT_EQ(r->code, kRows[i].code);
    EXPECT_STREQ(r->name, kRows[i].name);
    EXPECT_STREQ(r->text, kRows[i].text);
  }
  // Catches a table that ends early.
  EXPECT_EQ(i, 18);
}

TEST(ZeftResult, TextCarriesStageWordTextAndWholeCode) {
  const std::string words[] = {"", "Init stage;", "Update stage;", "Final stage;"};
  for (const Row& r : kRows) {
    for (int stage = 0; stage <= 3; ++stage) {
      const int code = stage * 1000 + r.code;
      // The space stays even when the stage word is empty: 116 gives " Verification of signature
      // or MAC failed.(116)", and 3116 puts "Final stage;" in front.
      EXPECT_EQ(ZEFT_GetErrorString(code), words[stage] + " " + r.text + "(" + std::to_string(code) + ")");
    }
  }
}

TEST(ZeftResult, StagesWithoutAWordAndUnknownCodes) {
  EXPECT_STREQ(ZEFT_GetErrorString(4116), " Verification of signature or MAC failed.(4116)");
  EXPECT_STREQ(ZEFT_GetErrorString(13105), "Final stage; Invalid algorithm identifier.(13105)");
  EXPECT_STREQ(ZEFT_GetErrorString(117), "");
  // 1002 has a valid stage, but there is no result 2, so the text is empty.
  EXPECT_STREQ(ZEFT_GetErrorString(1002), "");
  EXPECT_STREQ(ZEFT_GetErrorString(-1), "");
}

TEST(ZeftResult, EachThreadKeepsItsOwnText) {
  // The pointer is held across the other thread's call; a buffer shared by both would now show
  // that thread's text.
  const char* mine = ZEFT_GetErrorString(3116);
  std::string theirs;
  // Copied into a string inside the thread, because the text belongs to that thread.
  std::thread([&] { theirs = ZEFT_GetErrorString(1105); }).join();
  EXPECT_STREQ(mine, "Final stage; Verification of signature or MAC failed.(3116)");
  EXPECT_EQ(theirs, "Init stage; Invalid algorithm identifier.(1105)");
}

}  // namespace
