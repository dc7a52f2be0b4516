import com.tavo.tavoapi.TavoApi;
import com.tavo.tavoapi.cms.SignedData;
import com.tavo.tavoapi_jni;
import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.Instant;
import java.util.Arrays;
import java.util.Base64;

/**
 * The main road through the installed zadadod_ed.jar: signs a file with a
 * certificate and its private key, verifies the message, and validates the
 * signer that came out of it against a trusted root, with the end entity's
 * CRL from the library's cache.
 *
 *   java -Djava.library.path=LIBDIR -cp LIBDIR/zadadod_ed.jar:. SignAndVerify \
 *       cert.der key.p8 root.der workdir file [signed.der]
 *
 * key.p8 is the certificate's private key as a plain PKCS#8 PrivateKeyInfo
 * (DER); root.der the self-signed root that issued the certificate; workdir
 * the work directory whose cache/CRL holds the root's CRL (the DER, named by
 * the certificate's LDAP distribution point).  The library's texts are
 * CP949.
 */
public final class SignAndVerify {
    private static final Charset CP949 = Charset.forName("x-windows-949");

    public static void main(String[] args) throws Exception {
        if (args.length < 5) {
            System.err.println("usage: SignAndVerify cert.der key.p8 root.der workdir file [signed.der]");
            System.exit(2);
        }
        byte[] cert = Files.readAllBytes(Paths.get(args[0]));
        byte[] key = Files.readAllBytes(Paths.get(args[1]));
        byte[] root = Files.readAllBytes(Paths.get(args[2]));
        String workDir = args[3];
        byte[] data = Files.readAllBytes(Paths.get(args[4]));
        // Once per process: a later call would keep this directory.
        String answer = TavoApi._setWorkDir(workDir);
        if (!answer.isEmpty()) {
            fail("work directory", 1, answer.getBytes(CP949));
        }

        // One object per thread; each native opens its own context.
        tavoapi_jni api = new tavoapi_jni();
        api.option = 0x200;  // the SignedData in a ContentInfo
        int rc = api._CMS_MakeSignedData(cert, key, data, null, 4 /* SHA-256 */);
        if (rc != 0) {
            fail("signing", rc, api.bDetailErrMsg);
        }
        byte[] signed = api.baReturnArray;  // read only after 0
        System.out.println("signed " + data.length + " bytes into a SignedData of " + signed.length + " bytes");
        if (args.length > 5) {
            Files.write(Paths.get(args[5]), signed);
        }

        SignedData verifier = new SignedData();
        rc = verifier._verify(null, signed);
        if (rc != 0) {
            fail("verification", rc, verifier.errBuff);
        }
        if (!Arrays.equals(data, verifier.msgBuff)) {
            fail("verification", 1, "the content differs".getBytes(CP949));
        }
        byte[] signer = null;
        for (SignedData.Signer s : verifier.getSigners()) {
            api.CERT_GetSubjectName(s.cert);
            System.out.println("verified signer " + (s.index + 1) + " of " + s.count + ": "
                    + new String(api.baReturnArray, CP949) + ", signed at " + Instant.ofEpochSecond(s.signingTime));
            if (signer == null) {
                signer = s.cert;
            }
        }

        // A verified signature says who signed; validation says whether to
        // believe the certificate.  The CA certificates of the path, root
        // included, go in as one SEQUENCE OF Certificate.
        rc = api.CERT_AddCert(root, null);
        if (rc != 0) {
            fail("CA list", rc, api.bDetailErrMsg);
        }
        byte[] caPubs = api.baReturnArray;
        Path settings = Files.createTempFile("settings", ".ini");
        Files.write(settings, "[VALIDATOIN_OPTION]\n".getBytes(CP949));
        try {
            rc = api.CERT_Verify(null, Base64.getEncoder().encodeToString(root), caPubs,
                    1 /* full path validation */, 0x4 /* the end entity's CRL */, true /* from the cache */,
                    null /* now */, null, signer, 1 /* a signing certificate */, null, settings.toString(),
                    false, null, null);
        } finally {
            Files.delete(settings);
        }
        if (rc != 0) {
            fail("validation", rc, api.bDetailErrMsg);
        }
        api.CERT_GetSubjectName(signer);
        System.out.println("validated signer " + new String(api.baReturnArray, CP949)
                + ": the path to the trusted root holds and the CRL does not list it");
    }

    private static void fail(String step, int rc, byte[] text) {
        System.err.println(step + " failed (" + rc + "): " + (text == null ? "" : new String(text, CP949)));
        System.exit(1);
    }
}
