package com.tavo.tavoapi.util;

import com.tavo.tavoapi.TavoApi;

/**
 * PEM armour on and off (TAVO_PEM_Encode and TAVO_PEM_Decode).  Types
 * count from 1, one above the C numbers: 2 "CERTIFICATE", 3 "WTLS
 * CERTIFICATE", 4 "X509 CRL", 5 and 6 "PKCS7"; 1 and any other value give
 * the Base64 lines alone.  One object per thread.
 */
public class Pem {
    static {
        TavoApi.load();
    }

    /** On a failure: "ErrCode=%d,ErrMsg=%s" (CP949); read the other fields only after 0. */
    public byte[] errBuff;
    /** The PEM text of {@link #_encode}. */
    public String strBuff;
    /** The bytes of {@link #_decode}. */
    public byte[] byteBuff;

    /**
     * The PEM text of data ("-----BEGIN label-----", 64-character lines,
     * CR LF) into {@link #strBuff}.
     *
     * @param type the armour, as the class says
     * @param data the DER (not empty: 1006)
     * @return 0, 1006 or 4105
     */
    public native int _encode(int type, byte[] data);

    /**
     * The bytes between the BEGIN and END lines of a PEM text (whatever the
     * label; the whole text when it has no "-----") into {@link #byteBuff}.
     *
     * @param pem the PEM text
     * @return 0 or 4106 (no END line, or no valid Base64)
     */
    public native int _decode(String pem);
}
