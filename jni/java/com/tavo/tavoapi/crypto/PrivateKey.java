package com.tavo.tavoapi.crypto;

import com.tavo.tavoapi.TavoApi;

/** What a decrypted PKCS#8 private key is: its algorithm and its length. */
public class PrivateKey {
    static {
        TavoApi.load();
    }

    public byte[] errBuff;
    public String keyAlg;
    public String keyLen;

    public native int _parsePrivateKey(byte[] priKey);
}
