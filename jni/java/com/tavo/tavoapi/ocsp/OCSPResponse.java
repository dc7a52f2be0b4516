package com.tavo.tavoapi.ocsp;

import com.tavo.tavoapi.TavoApi;

/**
 * Standalone OCSP responses are not offered by the library: both natives
 * answer 1007 with the text in errBuff.
 */
public class OCSPResponse {
    static {
        TavoApi.load();
    }

    public byte[] errBuff;

    public native int _processResMsg(byte[] response, byte[] request);

    public native int _verify(byte[] response, byte[] request);
}
