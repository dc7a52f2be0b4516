package com.tavo.tavoapi.ocsp;

import com.tavo.tavoapi.TavoApi;

/**
 * Standalone OCSP requests are not offered by the library (certificate
 * validation checks by OCSP itself): the native answers 1007 with its text
 * in errBuff.
 */
public class OCSPRequest {
    static {
        TavoApi.load();
    }

    public byte[] errBuff;

    public native int _generateReqMsg(byte[] cert, byte[] signerCert, byte[] signerKey);
}
