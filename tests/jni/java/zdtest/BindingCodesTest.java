package zdtest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;

import com.tavo.tavoapi.cert.X509Certificate;
import com.tavo.tavoapi.cms.SignedData;
import com.tavo.tavoapi.ocsp.OCSPRequest;
import com.tavo.tavoapi_jni;
import org.junit.Test;

/**
 * The binding's own codes, on classes of the library's names that lack a
 * field or a callback (tests/jni/stripped, first on the class path).  No
 * native throws: the JVM's NoSuchFieldError and NoSuchMethodError become
 * codes.
 */
public class BindingCodesTest {
    private final byte[] signer = Pki.read("signer.der");

    @Test
    public void missingResultFieldIs5000() {
        X509Certificate c = new X509Certificate();
        assertEquals(5000, c._getSerialNumber(signer));
        assertNull(c.errBuff);
        // The class still serves the natives whose fields it has.
        assertEquals(0, c._getNotAfter(signer));
    }

    @Test
    public void missingErrBuffTurnsFailuresInto5000() {
        assertEquals(5000, new OCSPRequest()._generateReqMsg(signer, null, null));
    }

    @Test
    public void missingErrorFieldOfTheFlatClassIs5000() {
        tavoapi_jni j = new tavoapi_jni();
        assertEquals(5000, j._CMS_ProcessSignedData(null));
        assertNotNull(j.baReturnArray);
        assertEquals("올바르지 않은 인자값", Pki.text(j.baReturnArray));
    }

    @Test
    public void missingCallbackIs5002() {
        tavoapi_jni j = new tavoapi_jni();
        assertEquals(0, j._CMS_MakeSignedData(signer, Pki.read("ee.p8"), new byte[] {1, 2, 3}, "", 0));
        byte[] signed = j.baReturnArray;
        SignedData sd = new SignedData();
        assertEquals(5002, sd._verify(null, signed));
        assertEquals("Java method call error", Pki.text(sd.errBuff));
        assertNull(sd.msgBuff);

        // The flat class has setSignerCerts but not setSignTimes.
        assertEquals(5002, j._CMS_ProcessSignedData2(signed));
        assertEquals(1, j.nSignerCnt);
        assertEquals(1, j.signerCerts.length);
    }
}
