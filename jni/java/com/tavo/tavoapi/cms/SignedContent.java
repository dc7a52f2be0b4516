package com.tavo.tavoapi.cms;

import com.tavo.tavoapi.TavoApi;

/** A WAP SignedContent: _verify leaves its content, signer and signing time here. */
public class SignedContent {
    static {
        TavoApi.load();
    }

    public byte[] errBuff;
    public byte[] msgBuff;
    public byte[] certBuff;
    /** Seconds since 1970 UTC. */
    public long genTime;

    public native int _verify(byte[] signedContent);
}
