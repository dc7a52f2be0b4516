package com.tavo.tavoapi.cms;

import com.tavo.tavoapi.TavoApi;
import java.util.ArrayList;
import java.util.List;

/**
 * CMS SignedData.  _verify verifies every signer of a message and hands each
 * one to setSignerCert; errors leave "ErrCode=%d,ErrMsg=%s" in errBuff.
 */
public class SignedData {
    static {
        TavoApi.load();
    }

    /** One verified signer, as setSignerCert received it. */
    public static final class Signer {
        public final int index;
        public final int count;
        public final byte[] cert;
        /** Seconds since 1970 UTC, 0 without a signing time. */
        public final long signingTime;
        /** The signature value, what a time-stamp authority stamps. */
        public final byte[] tbtData;
        /** null when the signer carries no time-stamp token. */
        public final byte[] timeStampToken;
        /** The message's CA certificates (SEQUENCE OF Certificate), or null. */
        public final byte[] caPubs;

        Signer(int index, int count, byte[] cert, long signingTime, byte[] tbtData, byte[] timeStampToken,
               byte[] caPubs) {
            this.index = index;
            this.count = count;
            this.cert = cert;
            this.signingTime = signingTime;
            this.tbtData = tbtData;
            this.timeStampToken = timeStampToken;
            this.caPubs = caPubs;
        }
    }

    public byte[] errBuff;
    /** The embedded content, when _verify was given no data. */
    public byte[] msgBuff;
    /** The message made by _setTimeStampToken. */
    public byte[] outBuff;

    private final List<Signer> signers = new ArrayList<>();

    /** The signers of the last verification, in their order. */
    public List<Signer> getSigners() {
        return signers;
    }

    /** Called by _verify once per verified signer. */
    protected void setSignerCert(int index, int count, byte[] cert, long signingTime, byte[] tbtData,
                                 byte[] timeStampToken, byte[] caPubs) {
        if (index == 0) {
            signers.clear();
        }
        signers.add(new Signer(index, count, cert, signingTime, tbtData, timeStampToken, caPubs));
    }

    /**
     * Verifies signedData.  data: the detached content, or null when the
     * content is embedded (it then lands in msgBuff).
     */
    public native int _verify(byte[] data, byte[] signedData);

    /** Attaches a time-stamp token to signer signerIndex; the message into outBuff. */
    public native int _setTimeStampToken(byte[] signedData, int signerIndex, byte[] token);

    /**
     * Signs the file dataPath into signedDataPath; noContent: the detached
     * form.  hashAlg 0 keeps the certificate's own hash.
     */
    public native int _signData_File(byte[] cert, byte[] priKey, String dataPath, int hashAlg, String signTime,
                                     String signedDataPath, boolean noContent, int option);

    /** Verifies a message file (dataPath: its content, for the detached form or as the output). */
    public native int _verify_File(String signedDataPath, String dataPath, boolean noContent);
}
