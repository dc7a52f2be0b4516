package com.tavo.tavoapi.tsa;

import com.tavo.tavoapi.TavoApi;

/** The fields of a time-stamp token (the DER of its ContentInfo). */
public class TimeStampToken {
    static {
        TavoApi.load();
    }

    public byte[] errBuff;
    public String policyBuff;
    public String hashAlgBuff;
    /** genTime as seconds since 1970 UTC, and its fraction in microseconds. */
    public long genTimeBuff;
    public long genTime_microBuff;
    public byte[] tsaCertBuff;
    public byte[] msgImprintBuff;
    public byte[] serialNumBuff;
    public byte[] nonceBuff;

    public native int _getInfo(byte[] token);
}
