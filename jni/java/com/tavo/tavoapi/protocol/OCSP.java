package com.tavo.tavoapi.protocol;

import com.tavo.tavoapi.TavoApi;

/**
 * The standalone OCSP exchange is not offered by the library: the native
 * answers 1007 with the text in errBuff.
 */
public class OCSP {
    static {
        TavoApi.load();
    }

    /** The text of the 1007 answer. */
    public byte[] errBuff;

    /**
     * Not offered.
     *
     * @param url the responder
     * @param request the request
     * @param second unused
     * @return 1007, always
     */
    public native int _sendAndRecv(String url, byte[] request, byte[] second);
}
