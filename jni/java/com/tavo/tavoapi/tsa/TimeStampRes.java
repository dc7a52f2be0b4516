package com.tavo.tavoapi.tsa;

import com.tavo.tavoapi.TavoApi;

/**
 * The verdict on a TimeStampResp.  A response is accepted only for the
 * request kept by the context that made it, and every native has a context
 * of its own, so a granted response gives 1610 here: use
 * {@code tavoapi_jni._TSP_GetToken}, which requests, exchanges and verifies
 * in one call.  A refusal of the authority returns 0 with its status and
 * text (and an empty token).  One object per thread.
 */
public class TimeStampRes {
    static {
        TavoApi.load();
    }

    /** On a failure: "ErrCode=%d,ErrMsg=%s" (CP949); read the other fields only after 0. */
    public byte[] errBuff;
    /** The token (empty for a refusal). */
    public byte[] timeStampToken;
    /** The PKIStatus of a refusal. */
    public int status;
    /** The refusal's first statusString (empty when none). */
    public String pkiFreeText;

    /**
     * Reads a response: a refusal's status and text into {@link #status}
     * and {@link #pkiFreeText} (returning 0).
     *
     * @param resMsg the DER TimeStampResp
     * @return 0 for a refusal; 1610 for a granted response (no kept
     *         request); 1604, 1606, 1608 for what is not a readable response
     */
    public native int _verifyResMsg(byte[] resMsg);
}
