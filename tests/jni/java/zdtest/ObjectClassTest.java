package zdtest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import com.tavo.tavoapi.cert.X509Certificate;
import com.tavo.tavoapi.cms.SignedData;
import com.tavo.tavoapi.ocsp.OCSPRequest;
import com.tavo.tavoapi.ocsp.OCSPResponse;
import com.tavo.tavoapi.protocol.OCSP;
import com.tavo.tavoapi.util.Ldap;
import com.tavo.tavoapi_jni;
import java.nio.charset.StandardCharsets;
import java.time.LocalDateTime;
import java.time.ZoneId;
import org.junit.Test;

/** The object classes: results in their fields, failures in errBuff. */
public class ObjectClassTest {
    private final byte[] signer = Pki.read("signer.der");
    private final byte[] data = "content of the object classes".getBytes(StandardCharsets.US_ASCII);

    private static void ok(byte[] errBuff, int rc) {
        assertEquals("rc " + rc + ": " + Pki.text(errBuff), 0, rc);
    }

    @Test
    public void certificateFields() {
        X509Certificate c = new X509Certificate();
        java.security.cert.X509Certificate oracle = Pki.parse(signer);
        ok(c.errBuff, c._getSerialNumber(signer));
        assertArrayEquals(oracle.getSerialNumber().toByteArray(), c.binBuff);
        ok(c.errBuff, c._getNotBefore(signer));
        assertEquals(oracle.getNotBefore().getTime() / 1000, c.longBuff);
        ok(c.errBuff, c._getSubjectPublicKeyInfo(signer));
        assertArrayEquals(oracle.getPublicKey().getEncoded(), c.binBuff);
    }

    @Test
    public void timesAfter2038InLongFields() {
        byte[] far = Pki.read("far.der");
        X509Certificate c = new X509Certificate();
        ok(c.errBuff, c._getNotAfter(far));
        long expected = Pki.parse(far).getNotAfter().getTime() / 1000;
        assertTrue(expected > (1L << 31));
        assertEquals(expected, c.longBuff);

        // A signing time after 2038 reaches the callback whole.
        SignedData sd = new SignedData();
        ok(sd.errBuff, sd._verify(null, Pki.sign(data, "20400101000000")));
        // A message without CA certificates gives null as the last argument.
        assertNull(sd.getSigners().get(0).caPubs);
        long want = LocalDateTime.of(2040, 1, 1, 0, 0).atZone(ZoneId.systemDefault()).toEpochSecond();
        assertEquals(want, sd.getSigners().get(0).signingTime);
    }

    @Test
    public void certificateFailureInErrBuff() {
        X509Certificate c = new X509Certificate();
        int rc = c._getNotAfter(new byte[] {0x30, 0x00});
        assertNotEquals(0, rc);
        assertTrue(Pki.text(c.errBuff), Pki.text(c.errBuff).startsWith("ErrCode=" + rc + ",ErrMsg=[TAVO_CERT_Load] "));
        assertEquals(0, c.longBuff);
    }

    @Test
    public void verifyCallsBackPerSigner() {
        tavoapi_jni j = new tavoapi_jni();
        byte[] one = Pki.sign(data, "");
        assertEquals(0, j._CMS_MakeSignedDataWithAddSigner(signer, Pki.read("ee.p8"), one, "", 0));
        byte[] two = j.baReturnArray;

        // No data: the content is embedded and lands in msgBuff.
        SignedData sd = new SignedData();
        ok(sd.errBuff, sd._verify(null, two));
        assertEquals(2, sd.getSigners().size());
        for (int i = 0; i < 2; i++) {
            SignedData.Signer s = sd.getSigners().get(i);
            assertEquals(i, s.index);
            assertEquals(2, s.count);
            assertArrayEquals(signer, s.cert);
            assertEquals(256, s.tbtData.length);
            assertNull(s.timeStampToken);
        }
        assertArrayEquals(data, sd.msgBuff);

        // An empty array given: the same callbacks, msgBuff untouched.
        SignedData sd2 = new SignedData();
        ok(sd2.errBuff, sd2._verify(new byte[0], two));
        assertEquals(2, sd2.getSigners().size());
        assertNull(sd2.msgBuff);
    }

    @Test
    public void detachedMessageOfOpenssl() {
        byte[] content = Pki.read("stamped.txt");
        SignedData sd = new SignedData();
        ok(sd.errBuff, sd._verify(content, Pki.read("detached.p7")));
        assertEquals(1, sd.getSigners().size());
        assertArrayEquals(signer, sd.getSigners().get(0).cert);
        assertNull(sd.msgBuff);
        int rc = sd._verify("other data".getBytes(StandardCharsets.US_ASCII), Pki.read("detached.p7"));
        assertNotEquals(0, rc);
        assertTrue(Pki.text(sd.errBuff), Pki.text(sd.errBuff).startsWith("ErrCode=" + rc + ",ErrMsg="));
    }

    @Test
    public void caCertificatesAndTokenReachTheCallback() {
        byte[] ca = Pki.read("ca.der");
        tavoapi_jni j = new tavoapi_jni();
        j.option = 0x200 | 0x400;
        j.capubs = Pki.list(ca);
        assertEquals(0, j._CMS_MakeSignedData(signer, Pki.read("ee.p8"), data, "", 0));
        byte[] token = Pki.read("token.der");
        SignedData sd = new SignedData();
        ok(sd.errBuff, sd._setTimeStampToken(j.baReturnArray, 0, token));
        ok(sd.errBuff, sd._verify(null, sd.outBuff));
        SignedData.Signer s = sd.getSigners().get(0);
        assertArrayEquals(token, s.timeStampToken);
        assertNotNull(s.caPubs);
        tavoapi_jni k = new tavoapi_jni();
        assertEquals(0, k._CERT_GetCert(s.caPubs, 0));
        assertArrayEquals(ca, k.baReturnArray);
    }

    @Test
    public void verifyFailureInErrBuff() {
        SignedData sd = new SignedData();
        byte[] signed = Pki.sign(data, "");
        // The last byte belongs to the signature value.
        signed[signed.length - 1] ^= 1;
        int rc = sd._verify(null, signed);
        assertNotEquals(0, rc);
        assertTrue(Pki.text(sd.errBuff), Pki.text(sd.errBuff).startsWith("ErrCode=" + rc + ",ErrMsg="));
        assertEquals(0, sd.getSigners().size());
    }

    @Test
    public void standaloneOcspAnswers1007() {
        byte[] any = {0x30, 0x00};
        OCSPRequest req = new OCSPRequest();
        assertEquals(1007, req._generateReqMsg(signer, null, null));
        assertTrue(Pki.text(req.errBuff).startsWith("ErrCode=1007,ErrMsg="));
        OCSPResponse res = new OCSPResponse();
        assertEquals(1007, res._processResMsg(any, any));
        assertEquals(1007, res._verify(any, any));
        assertTrue(Pki.text(res.errBuff).startsWith("ErrCode=1007,ErrMsg="));
        OCSP p = new OCSP();
        assertEquals(1007, p._sendAndRecv("http://127.0.0.1:1/", any, any));
        assertTrue(Pki.text(p.errBuff).startsWith("ErrCode=1007,ErrMsg="));
    }

    @Test
    public void directoryFailureInErrBuff() {
        Ldap l = new Ldap();
        int rc = l._getDataByCN("127.0.0.1", 1, 1, "Java CA");
        assertNotEquals(0, rc);
        assertTrue(Pki.text(l.errBuff), Pki.text(l.errBuff).startsWith("ErrCode=" + rc + ",ErrMsg=[TAVO_LDAP_GetDataByCN] "));
        assertNull(l.dnBuff);
    }
}
