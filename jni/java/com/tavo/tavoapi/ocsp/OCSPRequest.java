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

    /** The text of the 1007 answer. */
    public byte[] errBuff;

    /**
     * Not offered.
     *
     * @param cert the certificate
     * @param signerCert the requester's certificate
     * @param signerKey the requester's key
     * @return 1007, always
     */
    public native int _generateReqMsg(byte[] cert, byte[] signerCert, byte[] signerKey);
}
