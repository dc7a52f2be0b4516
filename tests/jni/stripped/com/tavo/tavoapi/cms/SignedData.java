package com.tavo.tavoapi.cms;

import com.tavo.tavoapi.TavoApi;

/** SignedData without the callback "setSignerCert". */
public class SignedData {
    static {
        TavoApi.load();
    }

    public byte[] errBuff;
    public byte[] msgBuff;
    public byte[] outBuff;

    public native int _verify(byte[] data, byte[] signedData);
}
