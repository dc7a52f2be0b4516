package com.tavo.tavoapi.cms;

import com.tavo.tavoapi.TavoApi;
import java.util.ArrayList;
import java.util.List;

/**
 * CMS SignedData: verification in memory and over files, with each
 * verified signer handed to {@link #setSignerCert} (kept in
 * {@link #getSigners}), signing files, and time-stamp tokens attached to a
 * signer.  A failure leaves "ErrCode=%d,ErrMsg=%s" (CP949) in
 * {@link #errBuff}; read the other fields only after 0.  The signers'
 * certificates are not validated here: give them to
 * {@code tavoapi_jni.CERT_Verify}.  One object per thread.
 */
public class SignedData {
    static {
        TavoApi.load();
    }

    /** One verified signer, as setSignerCert received it. */
    public static final class Signer {
        /** The signer's position, from 0. */
        public final int index;
        /** The number of signers of the message. */
        public final int count;
        /** The signer's certificate, DER. */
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

    /** On a failure: "ErrCode=%d,ErrMsg=%s" (CP949). */
    public byte[] errBuff;
    /** The embedded content, when _verify was given no data. */
    public byte[] msgBuff;
    /** The message made by _setTimeStampToken. */
    public byte[] outBuff;

    private final List<Signer> signers = new ArrayList<>();

    /**
     * The signers of the last verification, in their order.
     *
     * @return the list setSignerCert filled (cleared when signer 0 arrives)
     */
    public List<Signer> getSigners() {
        return signers;
    }

    /**
     * Called by {@link #_verify} once per verified signer (index 0 first)
     * and by {@link #_verify_File} once for signer 0; keeps it in
     * {@link #getSigners}.  A subclass may override it to receive the
     * signers itself.
     *
     * @param index the signer's position, from 0
     * @param count the number of signers
     * @param cert the signer's certificate, DER
     * @param signingTime its signing time in seconds since 1970 UTC, 0 without
     * @param tbtData its signature value, what a time-stamp authority stamps
     * @param timeStampToken its time-stamp token, or null
     * @param caPubs the message's other certificates (SEQUENCE OF
     *        Certificate), or null
     */
    protected void setSignerCert(int index, int count, byte[] cert, long signingTime, byte[] tbtData,
                                 byte[] timeStampToken, byte[] caPubs) {
        if (index == 0) {
            signers.clear();
        }
        signers.add(new Signer(index, count, cert, signingTime, tbtData, timeStampToken, caPubs));
    }

    /**
     * Verifies every signer of signedData; each verified signer goes to
     * {@link #setSignerCert}.
     *
     * @param data the detached content, or null when the content is
     *        embedded (it then lands in {@link #msgBuff})
     * @param signedData the message, bare or in a ContentInfo
     * @return 0; the codes of TAVO_CMS_ProcessSignedData2 (1500 it does not
     *         verify, 1506 no signer certificate); 5002 setSignerCert is
     *         missing or threw
     */
    public native int _verify(byte[] data, byte[] signedData);

    /**
     * Attaches a time-stamp token to a signer; the message into {@link #outBuff}.
     *
     * @param signedData the message
     * @param signerIndex the signer, from 0
     * @param token the token, the DER of its ContentInfo
     * @return 0 or 1500 (no such signer, or it has a token already)
     */
    public native int _setTimeStampToken(byte[] signedData, int signerIndex, byte[] token);

    /**
     * Signs the file dataPath into the file signedDataPath, which appears
     * only on success (mode 0600).  Nothing is written into the fields on
     * success.
     *
     * @param cert the signer's certificate, DER
     * @param priKey its decrypted PKCS#8 PrivateKeyInfo
     * @param dataPath the content file
     * @param hashAlg 1 SHA-1, 2 MD5, 3 HAS-160, 4 SHA-256; 0 the hash of
     *        the certificate's own signature
     * @param signTime a time text, or null for now
     * @param signedDataPath the message file to write
     * @param noContent true: a detached SignedData (the content stays in its
     *        file); false: the bare SignedData with the content
     * @param option merged into the option word (0x200 wraps a detached
     *        message in a ContentInfo, 0x400 adds the CA certificates)
     * @return 0 or the code of TAVO_CMS_MakeSignedData_File (1510, 1305,
     *         1402, 1403)
     */
    public native int _signData_File(byte[] cert, byte[] priKey, String dataPath, int hashAlg, String signTime,
                                     String signedDataPath, boolean noContent, int option);

    /**
     * Verifies a message file; signer 0 goes to {@link #setSignerCert}.
     *
     * @param signedDataPath the message file
     * @param dataPath with noContent, the content file (only read);
     *        without, the file that receives the content once verified
     * @param noContent true for a detached message
     * @return 0 or the code of TAVO_CMS_ProcessSignedData_File2 (or its
     *         NoContent form); 5002 setSignerCert is missing or threw
     */
    public native int _verify_File(String signedDataPath, String dataPath, boolean noContent);
}
