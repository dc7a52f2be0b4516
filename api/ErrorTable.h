// The fixed description of each result code of the C interface.
#pragma once

// The CP949 text of code, or the text for codes without one.  Constant text
// valid for the life of the process; no lock, no allocation.
const char* GetErrMsgOfCode(int code);
