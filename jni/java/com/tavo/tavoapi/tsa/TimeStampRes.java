package com.tavo.tavoapi.tsa;

import com.tavo.tavoapi.TavoApi;

/**
 * The verdict on a TimeStampResp.  A response is accepted only for the
 * request kept by the call that made it; a refusal of the authority returns
 * 0 with its status and text (and an empty token).
 */
public class TimeStampRes {
    static {
        TavoApi.load();
    }

    public byte[] errBuff;
    public byte[] timeStampToken;
    public int status;
    public String pkiFreeText;

    public native int _verifyResMsg(byte[] resMsg);
}
