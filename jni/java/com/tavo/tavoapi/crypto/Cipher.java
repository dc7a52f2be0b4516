package com.tavo.tavoapi.crypto;

import com.tavo.tavoapi.TavoApi;

/**
 * Encryption: RSA with a DER SubjectPublicKeyInfo (option bit 0x2 chooses
 * RSAES-OAEP), and the symmetric algorithms under a key and IV given for the
 * call.  Results land in baReturnArray, failures ("ErrCode=%d,ErrMsg=%s") in
 * errBuff.
 */
public class Cipher {
    static {
        TavoApi.load();
    }

    public byte[] errBuff;
    public byte[] baReturnArray;

    public native int _encrypt(byte[] pubKeyInfo, byte[] data, int option);

    public native int _decrypt(byte[] pubKeyInfo, byte[] data, int option);

    /** padding 1: none (the data a whole number of blocks); otherwise PKCS#5. */
    public native int _encrypt(int symAlg, byte[] key, byte[] iv, int padding, byte[] data);

    public native int _decrypt(int symAlg, byte[] key, byte[] iv, int padding, byte[] data);

    /** The file inPath encrypted into outPath; baReturnArray becomes empty. */
    public native int _encrypt_File(int symAlg, byte[] key, byte[] iv, int padding, String inPath, String outPath);

    public native int _decrypt_File(int symAlg, byte[] key, byte[] iv, int padding, String inPath, String outPath);
}
