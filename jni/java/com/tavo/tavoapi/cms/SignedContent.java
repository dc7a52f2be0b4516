package com.tavo.tavoapi.cms;

import com.tavo.tavoapi.TavoApi;

/**
 * A WAP SignedContent: {@link #_verify} leaves its content, signer and
 * signing time here.  One object per thread.
 */
public class SignedContent {
    static {
        TavoApi.load();
    }

    /** On a failure: "ErrCode=%d,ErrMsg=%s" (CP949); read the other fields only after 0. */
    public byte[] errBuff;
    /** The content. */
    public byte[] msgBuff;
    /** The signer's certificate, DER (not validated: see tavoapi_jni.CERT_Verify). */
    public byte[] certBuff;
    /** The signing time in seconds since 1970 UTC (0 for a nonce). */
    public long genTime;

    /**
     * Verifies a SignedContent with the certificate it carries.
     *
     * @param signedContent the message
     * @return 0, 1519 (not readable), 1523, 1810 (it does not verify)
     */
    public native int _verify(byte[] signedContent);
}
