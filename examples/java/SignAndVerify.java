import com.tavo.tavoapi.TavoApi;
import com.tavo.tavoapi.cms.SignedData;
import com.tavo.tavoapi_jni;
import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.time.Instant;
import java.util.Arrays;

/**
 * Signs a file with a certificate and its private key through the installed
 * zadadod_ed.jar, then verifies the message and shows its signer.
 *
 *   java -Djava.library.path=LIBDIR -cp LIBDIR/zadadod_ed.jar:. SignAndVerify \
 *       cert.der key.p8 file [signed.der]
 *
 * key.p8 is the certificate's private key as a plain PKCS#8 PrivateKeyInfo
 * (DER).  The library's texts are CP949.
 */
public final class SignAndVerify {
    private static final Charset CP949 = Charset.forName("x-windows-949");

    public static void main(String[] args) throws Exception {
        if (args.length < 3) {
            System.err.println("usage: SignAndVerify cert.der key.p8 file [signed.der]");
            System.exit(2);
        }
        byte[] cert = Files.readAllBytes(Paths.get(args[0]));
        byte[] key = Files.readAllBytes(Paths.get(args[1]));
        byte[] data = Files.readAllBytes(Paths.get(args[2]));
        // The library keeps its cache under the work directory.
        String answer = TavoApi._setWorkDir(System.getProperty("java.io.tmpdir"));
        if (!answer.isEmpty()) {
            fail("work directory", 1, answer.getBytes(CP949));
        }

        tavoapi_jni api = new tavoapi_jni();
        api.option = 0x200;  // the SignedData in a ContentInfo
        int rc = api._CMS_MakeSignedData(cert, key, data, null, 4 /* SHA-256 */);
        if (rc != 0) {
            fail("signing", rc, api.bDetailErrMsg);
        }
        byte[] signed = api.baReturnArray;
        System.out.println("signed " + data.length + " bytes into a SignedData of " + signed.length + " bytes");
        if (args.length > 3) {
            Files.write(Paths.get(args[3]), signed);
        }

        SignedData verifier = new SignedData();
        rc = verifier._verify(null, signed);
        if (rc != 0) {
            fail("verification", rc, verifier.errBuff);
        }
        if (!Arrays.equals(data, verifier.msgBuff)) {
            fail("verification", 1, "the content differs".getBytes(CP949));
        }
        for (SignedData.Signer s : verifier.getSigners()) {
            api.CERT_GetSubjectName(s.cert);
            System.out.println("verified signer " + (s.index + 1) + " of " + s.count + ": "
                    + new String(api.baReturnArray, CP949) + ", signed at " + Instant.ofEpochSecond(s.signingTime));
        }
    }

    private static void fail(String step, int rc, byte[] text) {
        System.err.println(step + " failed (" + rc + "): " + (text == null ? "" : new String(text, CP949)));
        System.exit(1);
    }
}
