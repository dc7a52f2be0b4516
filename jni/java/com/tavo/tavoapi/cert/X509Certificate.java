package com.tavo.tavoapi.cert;

import com.tavo.tavoapi.TavoApi;

/**
 * Fields of a DER certificate.  Each native takes the certificate, returns 0
 * or a result code, and leaves its result in binBuff or longBuff, or the
 * text "ErrCode=%d,ErrMsg=%s" of a failure in errBuff.
 */
public class X509Certificate {
    static {
        TavoApi.load();
    }

    public byte[] errBuff;
    public byte[] binBuff;
    /** Times as seconds since 1970 UTC (64-bit, so also after 2038). */
    public long longBuff;

    /** The serial number's bytes into binBuff. */
    public native int _getSerialNumber(byte[] cert);

    /** notBefore into longBuff. */
    public native int _getNotBefore(byte[] cert);

    /** notAfter into longBuff. */
    public native int _getNotAfter(byte[] cert);

    /** The DER SubjectPublicKeyInfo into binBuff. */
    public native int _getSubjectPublicKeyInfo(byte[] cert);
}
