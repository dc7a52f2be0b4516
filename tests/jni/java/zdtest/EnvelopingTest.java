package zdtest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;

import com.tavo.tavoapi_jni;
import java.nio.charset.StandardCharsets;
import org.junit.Test;

/** Enveloping through the flat class: the messages open, and each reports its session key. */
public class EnvelopingTest {
    private final byte[] signer = Pki.read("signer.der");
    private final byte[] key = Pki.read("ee.p8");
    private final byte[] data = "enveloped for the Java side".getBytes(StandardCharsets.US_ASCII);

    private static void ok(tavoapi_jni j, int rc) {
        assertEquals("rc " + rc + ": " + Pki.text(j.bDetailErrMsg), 0, rc);
    }

    @Test
    public void envelopeAndOpen() {
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j.CMS_MakeEnvelopedData(signer, data, 48, 0x200));
        assertEquals(48, j.nSymAlg);
        byte[] sessionKey = j.baKey;
        byte[] env = j.baReturnArray;
        tavoapi_jni o = new tavoapi_jni();
        ok(o, o._CMS_ProcessEnvelopedData(signer, key, env));
        assertArrayEquals(data, o.baReturnArray);
        assertArrayEquals(sessionKey, o.baKey);

        ok(j, j.CMS_MakeEnvelopedDataWithMultiRecipients(Pki.list(signer, Pki.read("revoked.der")), data, 32, 0));
        ok(o, o._CMS_ProcessEnvelopedData(signer, key, j.baReturnArray));
        assertArrayEquals(data, o.baReturnArray);
        assertNotEquals(0, o._CMS_ProcessEnvelopedData(signer, key, data));
    }

    @Test
    public void signedAndEnveloped() {
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j._CMS_MakeSignedAndEnvData(signer, key, signer, data, 48, 4));
        tavoapi_jni o = new tavoapi_jni();
        ok(o, o._CMS_ProcessSignedAndEnvData(signer, key, j.baReturnArray));
        assertArrayEquals(data, o.baData);
        assertArrayEquals(signer, o.baSignerCert);
        assertArrayEquals(j.baKey, o.baKey);
    }

    @Test
    public void encryptedData() {
        byte[] k = new byte[16];
        byte[] iv = new byte[16];
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j.CMS_MakeEncryptedData(48, k, iv, data));
        tavoapi_jni o = new tavoapi_jni();
        ok(o, o._CMS_ProcessEncryptedData(k, j.baReturnArray));
        assertArrayEquals(data, o.baReturnArray);
        assertArrayEquals(k, o.baKey);
    }
}
