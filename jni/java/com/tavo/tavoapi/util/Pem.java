package com.tavo.tavoapi.util;

import com.tavo.tavoapi.TavoApi;

/**
 * PEM armour.  Types: 2 "CERTIFICATE", 3 "WTLS CERTIFICATE", 4 "RSA PRIVATE
 * KEY", 5 "PRIVATE KEY", 6 "ENCRYPTED PRIVATE KEY"; any other value gives
 * the Base64 lines alone.
 */
public class Pem {
    static {
        TavoApi.load();
    }

    public byte[] errBuff;
    public String strBuff;
    public byte[] byteBuff;

    /** The PEM text into strBuff. */
    public native int _encode(int type, byte[] data);

    /** The bytes of a PEM text into byteBuff. */
    public native int _decode(String pem);
}
