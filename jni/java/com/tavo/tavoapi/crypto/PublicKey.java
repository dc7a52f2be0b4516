package com.tavo.tavoapi.crypto;

import com.tavo.tavoapi.TavoApi;

/** What a public key (SubjectPublicKeyInfo) is: its algorithm and its length. */
public class PublicKey {
    static {
        TavoApi.load();
    }

    public byte[] errBuff;
    public String keyAlg;
    public String keyLen;

    public native int _parsePublicKey(byte[] pubKey);
}
