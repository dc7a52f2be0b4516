package com.tavo.tavoapi.tsa;

import com.tavo.tavoapi.TavoApi;

/**
 * The fields of a time-stamp token (the DER of its ContentInfo), as
 * TAVO_TSP_GetTokenInfo2 reads them; the token's signature is verified,
 * its signer not judged.  One object per thread.
 */
public class TimeStampToken {
    static {
        TavoApi.load();
    }

    /** On a failure: "ErrCode=%d,ErrMsg=%s" (CP949); read the other fields only after 0. */
    public byte[] errBuff;
    /** The policy, OID arcs separated by blanks. */
    public String policyBuff;
    /** The imprint's hash algorithm, OID arcs separated by blanks. */
    public String hashAlgBuff;
    /** genTime as seconds since 1970 UTC. */
    public long genTimeBuff;
    /** genTime's fraction in microseconds (0 without one). */
    public long genTime_microBuff;
    /** The signer's certificate, DER. */
    public byte[] tsaCertBuff;
    /** The imprint's hashedMessage. */
    public byte[] msgImprintBuff;
    /** The serial number's octets. */
    public byte[] serialNumBuff;
    /** The nonce's octets (empty when none). */
    public byte[] nonceBuff;

    /**
     * Reads the token's fields into this object.
     *
     * @param token the DER of the token's ContentInfo
     * @return 0, 1609 (not a token), 1606 (its signature does not verify), 1506
     */
    public native int _getInfo(byte[] token);
}
