// The session's life: its context made on the work directory and finished
// with it, and the two error texts of a failure.
#include "jni/JniApiSession.h"

#include "api/ErrorTable.h"
#include "jni/JniFrame.h"

JniApiSession::JniApiSession() { TAVO_API_Init(&m_ctx, zd::jni::workDirOrDot().c_str()); }

JniApiSession::JniApiSession(const BinStr& workDir) {
  TAVO_API_Init(&m_ctx, workDir.isEmpty() ? zd::jni::workDirOrDot().c_str() : workDir.c_str());
}

JniApiSession::~JniApiSession() { TAVO_API_Finish(&m_ctx); }

int JniApiSession::makeError(int code) {
  char text[2048] = {};
  const int rc = TAVO_API_GetErrInfo(m_ctx, sizeof text, text);
  // A text longer than the buffer comes cut to its size: its head, which
  // names the export, is worth more than no text.
  const char* detail = (rc == 0 || rc == 1004) ? text : "NO ERROR MESSAGE !";
  m_shortMsg = GetErrMsgOfCode(code);
  const int f = m_detailMsg.format("ErrCode=%d,ErrMsg=%s", code, detail);
  if (m_shortMsg.getStatus() != BinStr::kOk || f != BinStr::kOk) return zd::jni::kNoMemory;
  return code;
}

int JniApiSession::setHash(int hash) { return hash == 0 ? 0 : TAVO_API_SetHashAlgo(m_ctx, hash); }
