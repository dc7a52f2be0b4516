package com.tavo.tavoapi.util;

import com.tavo.tavoapi.TavoApi;

/**
 * A directory entry by its common name (TAVO_LDAP_GetDataByCN).
 * {@link #confFile} (read by the native) names the configuration file with
 * the directory time-out.  One object per thread.
 */
public class Ldap {
    static {
        TavoApi.load();
    }

    /** On a failure: "ErrCode=%d,ErrMsg=%s" (CP949); read the other fields only after 0. */
    public byte[] errBuff;
    /** The settings file with [LDAP] LDAP_TIME_OUT, or null. */
    public String confFile;
    /** The entry's DN as TAVO_LDAP_GetDataByCN gives it. */
    public String dnBuff;
    /** The value found. */
    public byte[] dataBuff;

    /**
     * The value of a data type at the entry "cn=" + cn of the directory at
     * ip:port; {@link #dnBuff} and {@link #dataBuff} receive what the C
     * function wrote.
     *
     * @param ip the directory's host or address
     * @param port its port (389 as a rule)
     * @param dataType 1 CA certificate, 2 signing certificate, 3 encryption
     *        certificate, 5 ARL, 6 CRL, 7 delta CRL, 8 trust list
     * @param cn the entry's common name
     * @return 0 or the code of TAVO_LDAP_GetDataByCN (2003, 2004-2009)
     */
    public native int _getDataByCN(String ip, int port, int dataType, String cn);
}
