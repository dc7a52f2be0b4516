package zdtest;

import com.tavo.tavoapi_jni;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.cert.CertificateException;
import java.security.cert.CertificateFactory;
import java.security.cert.X509Certificate;
import java.util.Base64;

/** The files tests/jni/make_pki.sh made (the directory is -Dzd.pki). */
final class Pki {
    static final Charset CP949 = Charset.forName("x-windows-949");

    private Pki() {
    }

    static Path dir() {
        return Paths.get(System.getProperty("zd.pki"));
    }

    static byte[] read(String name) {
        try {
            return Files.readAllBytes(dir().resolve(name));
        } catch (IOException e) {
            throw new AssertionError(e);
        }
    }

    static X509Certificate parse(byte[] der) {
        try {
            return (X509Certificate) CertificateFactory.getInstance("X.509")
                    .generateCertificate(new ByteArrayInputStream(der));
        } catch (CertificateException e) {
            throw new AssertionError(e);
        }
    }

    static String b64(byte[] der) {
        return Base64.getEncoder().encodeToString(der);
    }

    /** CP949 bytes of a library text as a Java String. */
    static String text(byte[] cp949) {
        return cp949 == null ? null : new String(cp949, CP949);
    }

    /** The certificates as one SEQUENCE OF Certificate, made by the library. */
    static byte[] list(byte[]... certs) {
        tavoapi_jni j = new tavoapi_jni();
        byte[] list = null;
        for (byte[] c : certs) {
            if (j.CERT_AddCert(c, list) != 0) {
                throw new AssertionError("CERT_AddCert: " + text(j.bDetailErrMsg));
            }
            list = j.baReturnArray;
        }
        return list;
    }

    /** A signed message over data made through the flat class (ContentInfo form). */
    static byte[] sign(byte[] data, String signTime) {
        tavoapi_jni j = new tavoapi_jni();
        j.option = 0x200;
        int rc = j._CMS_MakeSignedData(read("signer.der"), read("ee.p8"), data, signTime, 0);
        if (rc != 0) {
            throw new AssertionError("_CMS_MakeSignedData " + rc + ": " + text(j.bDetailErrMsg));
        }
        return j.baReturnArray;
    }
}
