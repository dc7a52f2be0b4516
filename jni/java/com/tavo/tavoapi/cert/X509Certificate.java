package com.tavo.tavoapi.cert;

import com.tavo.tavoapi.TavoApi;

/**
 * Fields of a DER certificate.  Each native takes the certificate, returns 0
 * or a result code (1245 not a certificate, 1200 one that does not decode),
 * and leaves its result in binBuff or longBuff, or the text
 * "ErrCode=%d,ErrMsg=%s" of a failure in errBuff.  One object per thread.
 */
public class X509Certificate {
    static {
        TavoApi.load();
    }

    /** On a failure: "ErrCode=%d,ErrMsg=%s" (CP949); read the other fields only after 0. */
    public byte[] errBuff;
    /** The bytes read. */
    public byte[] binBuff;
    /** Times as seconds since 1970 UTC (64-bit, so also after 2038). */
    public long longBuff;

    /**
     * The serial number's INTEGER contents (a leading 00 kept) into {@link #binBuff}.
     *
     * @param cert the certificate, DER
     * @return 0, 1245, 1200
     */
    public native int _getSerialNumber(byte[] cert);

    /**
     * notBefore into {@link #longBuff}.
     *
     * @param cert the certificate, DER
     * @return 0, 1245, 1200
     */
    public native int _getNotBefore(byte[] cert);

    /**
     * notAfter into {@link #longBuff}.
     *
     * @param cert the certificate, DER
     * @return 0, 1245, 1200
     */
    public native int _getNotAfter(byte[] cert);

    /**
     * The DER SubjectPublicKeyInfo into {@link #binBuff}, the form
     * {@code Signature} and {@code Cipher} take.
     *
     * @param cert the certificate, DER
     * @return 0, 1245, 1200
     */
    public native int _getSubjectPublicKeyInfo(byte[] cert);
}
