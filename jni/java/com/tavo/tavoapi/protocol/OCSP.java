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

    public byte[] errBuff;

    public native int _sendAndRecv(String url, byte[] request, byte[] second);
}
