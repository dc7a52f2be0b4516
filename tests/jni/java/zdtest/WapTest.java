package zdtest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;

import com.tavo.tavoapi.cms.SignedContent;
import com.tavo.tavoapi_jni;
import java.nio.charset.StandardCharsets;
import java.time.LocalDateTime;
import java.time.ZoneId;
import org.junit.Test;

/** The WAP formats through the flat class and SignedContent. */
public class WapTest {
    private final byte[] signer = Pki.read("signer.der");
    private final byte[] data = "a WAP message".getBytes(StandardCharsets.US_ASCII);

    private static void ok(tavoapi_jni j, int rc) {
        assertEquals("rc " + rc + ": " + Pki.text(j.bDetailErrMsg), 0, rc);
    }

    @Test
    public void signedContentWithATimeAfter2038() {
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j._WCMS_MakeSignedContent(signer, Pki.read("ee.p8"), data, "20400102030405"));
        byte[] sc = j.baReturnArray;
        tavoapi_jni v = new tavoapi_jni();
        ok(v, v._WCMS_ProcessSignedContent(sc));
        assertArrayEquals(data, v.baData);
        assertArrayEquals(signer, v.baSignerCert);
        assertEquals("20400102030405", v.sSignTime);

        SignedContent c = new SignedContent();
        assertEquals(Pki.text(c.errBuff), 0, c._verify(sc));
        assertArrayEquals(data, c.msgBuff);
        assertArrayEquals(signer, c.certBuff);
        assertEquals(LocalDateTime.of(2040, 1, 2, 3, 4, 5).atZone(ZoneId.systemDefault()).toEpochSecond(), c.genTime);

        sc[sc.length - 1] ^= 1;
        int rc = c._verify(sc);
        assertNotEquals(0, rc);
        assertTrue(Pki.text(c.errBuff), Pki.text(c.errBuff).startsWith("ErrCode=" + rc + ",ErrMsg="));
    }

    @Test
    public void envelopedDataAndItsSessionKey() {
        byte[] wap = Pki.read("wap.der");
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j._WCMS_MakeWapEnvelopedData(wap, data, 48));
        assertEquals(48, j.nSymAlg);
        tavoapi_jni o = new tavoapi_jni();
        ok(o, o._WCMS_ProcessWapEnvelopedData(wap, Pki.read("wap.p8"), j.baReturnArray));
        assertArrayEquals(data, o.baReturnArray);
        assertArrayEquals(j.baKey, o.baKey);
        assertArrayEquals(j.baIV, o.baIV);
        assertNotEquals(0, o._WCMS_ProcessWapEnvelopedData(signer, Pki.read("ee.p8"), j.baReturnArray));
    }
}
