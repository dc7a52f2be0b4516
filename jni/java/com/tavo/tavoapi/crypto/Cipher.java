package com.tavo.tavoapi.crypto;

import com.tavo.tavoapi.TavoApi;

/**
 * Encryption: RSA with a DER SubjectPublicKeyInfo, and the symmetric
 * algorithms (16 DES, 32 triple DES, 48 SEED, 64 NEAT, 80 ARIA, CBC) under
 * a key and IV given for the call.  Results land in {@link #baReturnArray},
 * failures ("ErrCode=%d,ErrMsg=%s") in {@link #errBuff}; read the result
 * only after 0.  One object per thread.
 */
public class Cipher {
    static {
        TavoApi.load();
    }

    /** On a failure: "ErrCode=%d,ErrMsg=%s" (CP949); read the other fields only after 0. */
    public byte[] errBuff;
    /** The result. */
    public byte[] baReturnArray;

    /**
     * RSA encryption with a public key: RSAES-OAEP (SHA-1) unless option
     * holds 0x1, PKCS#1 v1.5 then (option is merged into the default word
     * 0x22).
     *
     * @param pubKeyInfo the DER SubjectPublicKeyInfo
     * @param data the data (it must fit the key: 1806)
     * @param option 0 (OAEP) or 0x1 (PKCS#1 v1.5)
     * @return 0 or 1806
     */
    public native int _encrypt(byte[] pubKeyInfo, byte[] data, int option);

    /**
     * Recovers with a public key what the private key encrypted
     * (TAVO_CRYPT_AsymDecrypt2 with key type 2).
     *
     * @param pubKeyInfo the DER SubjectPublicKeyInfo
     * @param data the ciphertext
     * @param option merged into the option word
     * @return 0 or 1807
     */
    public native int _decrypt(byte[] pubKeyInfo, byte[] data, int option);

    /**
     * Symmetric encryption in CBC mode; the ciphertext into {@link #baReturnArray}.
     *
     * @param symAlg the symmetric number
     * @param key the key (its length fits the cipher: 1801)
     * @param iv the IV (1802 otherwise)
     * @param padding 1: none (the data a whole number of blocks); otherwise PKCS#5
     * @param data the plaintext
     * @return 0, 1800, 1801, 1802, 1806
     */
    public native int _encrypt(int symAlg, byte[] key, byte[] iv, int padding, byte[] data);

    /**
     * The reverse of the symmetric {@code _encrypt}; the plaintext into
     * {@link #baReturnArray}.
     *
     * @param symAlg the symmetric number
     * @param key the key
     * @param iv the IV
     * @param padding 1: none; otherwise PKCS#5
     * @param data the ciphertext
     * @return 0, 1807 (a wrong key or a cut ciphertext), 1800-1802
     */
    public native int _decrypt(int symAlg, byte[] key, byte[] iv, int padding, byte[] data);

    /**
     * The file inPath encrypted into outPath, which appears only on success;
     * {@link #baReturnArray} becomes empty.
     *
     * @param symAlg the symmetric number
     * @param key the key
     * @param iv the IV
     * @param padding 1: none; otherwise PKCS#5
     * @param inPath the file to read
     * @param outPath the file to write
     * @return 0, 1402, 1403, 1800-1802, 1806
     */
    public native int _encrypt_File(int symAlg, byte[] key, byte[] iv, int padding, String inPath, String outPath);

    /**
     * The reverse of {@link #_encrypt_File}.
     *
     * @param symAlg the symmetric number
     * @param key the key
     * @param iv the IV
     * @param padding 1: none; otherwise PKCS#5
     * @param inPath the ciphertext file
     * @param outPath the plaintext file to write
     * @return 0, 1807, 1402, 1403
     */
    public native int _decrypt_File(int symAlg, byte[] key, byte[] iv, int padding, String inPath, String outPath);
}
