package com.tavo.tavoapi.ocsp;

import com.tavo.tavoapi.TavoApi;

/** OCSPRequest without "errBuff". */
public class OCSPRequest {
    static {
        TavoApi.load();
    }

    public native int _generateReqMsg(byte[] cert, byte[] signerCert, byte[] signerKey);
}
