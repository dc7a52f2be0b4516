package com.tavo.tavoapi.util;

import com.tavo.tavoapi.TavoApi;

/**
 * A directory entry by its common name.  confFile (read by the native)
 * names the configuration file with the directory time-out; the entry's DN
 * lands in dnBuff and the value in dataBuff.
 */
public class Ldap {
    static {
        TavoApi.load();
    }

    public byte[] errBuff;
    public String confFile;
    public String dnBuff;
    public byte[] dataBuff;

    /**
     * dataType: 1 CA certificate, 2 signing certificate, 3 encryption
     * certificate, 5 ARL, 6 CRL, 7 delta CRL, 8 trust list.
     */
    public native int _getDataByCN(String ip, int port, int dataType, String cn);
}
