package com.tavo.tavoapi.cert;

import com.tavo.tavoapi.TavoApi;

/** The certificate class without "binBuff". */
public class X509Certificate {
    static {
        TavoApi.load();
    }

    public byte[] errBuff;
    public long longBuff;

    public native int _getSerialNumber(byte[] cert);

    public native int _getNotAfter(byte[] cert);
}
