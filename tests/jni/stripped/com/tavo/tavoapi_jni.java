package com.tavo;

import com.tavo.tavoapi.TavoApi;

/** The flat class without "bDetailErrMsg" and without "setSignTimes". */
public class tavoapi_jni {
    static {
        TavoApi.load();
    }

    public byte[] baReturnArray;
    public int nReturnInt;
    public int nSignerCnt;
    public int option;
    public String confFile;
    public byte[] capubs;
    public String[] signerCerts;

    public void setSignerCerts(String[] certs) {
        signerCerts = certs;
    }

    public native int _CMS_MakeSignedData(byte[] cert, byte[] key, byte[] data, String signTime, int hash);

    public native int _CMS_ProcessSignedData(byte[] signedData);

    public native int _CMS_ProcessSignedData2(byte[] signedData);
}
