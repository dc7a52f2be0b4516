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

    /** The text of the 1007 answer. */
    public byte[] errBuff;

    /**
     * Not offered.
     *
     * @param response the response
     * @param request the request
     * @return 1007, always
     */
    public native int _processResMsg(byte[] response, byte[] request);

    /**
     * Not offered.
     *
     * @param response the response
     * @param request the request
     * @return 1007, always
     */
    public native int _verify(byte[] response, byte[] request);
}
