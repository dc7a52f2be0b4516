package zdtest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import com.tavo.tavoapi_jni;
import java.nio.charset.StandardCharsets;
import java.util.Base64;
import org.junit.Test;

/** The flat class com.tavo.tavoapi_jni: results and error fields. */
public class FlatClassTest {
    private final byte[] ca = Pki.read("ca.der");
    private final byte[] signer = Pki.read("signer.der");
    private final byte[] key = Pki.read("ee.p8");

    private static void ok(tavoapi_jni j, int rc) {
        assertEquals("rc " + rc + ": " + Pki.text(j.bDetailErrMsg), 0, rc);
    }

    @Test
    public void versionAndInfo() {
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j._API_GetVersion());
        assertEquals("V1.5.0.0", Pki.text(j.baReturnArray));
        ok(j, j.API_GetInfo(""));
        assertTrue(Pki.text(j.baReturnArray).contains("zadadod_ed"));
        assertTrue(Pki.text(j.baReturnArray).contains("[API 버전] : V1.5.0.0"));
    }

    @Test
    public void certificateFieldsGoToTheirFields() {
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j.CERT_GetSubjectName(signer));
        assertTrue(Pki.text(j.baReturnArray).equalsIgnoreCase("cn=Java Signer,o=Java,c=KR"));
        ok(j, j.CERT_GetIssuerName(signer));
        assertTrue(Pki.text(j.baReturnArray).equalsIgnoreCase("cn=Java CA,o=Java,c=KR"));
        // The serial number is a text field, the UID a byte field.
        j.baReturnArray = null;
        ok(j, j.CERT_GetSerialNum(signer));
        assertEquals(Pki.parse(signer).getSerialNumber().toString(16), j.sReturnString.replaceFirst("^0+(?=.)", "").toLowerCase());
        assertNull(j.baReturnArray);
        ok(j, j.CERT_GetPubKeyAlg(signer));
        assertTrue(j.sReturnString, j.sReturnString.toLowerCase().contains("rsa"));
        ok(j, j.CERT_GetValidity(signer));
        assertTrue(j.sReturnString, j.sReturnString.matches(".*\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d.*"));
        ok(j, j.CERT_GetKeyUsage(signer));
        assertTrue(j.baReturnArray.length > 0);
        ok(j, j.CERT_GetBasicConstraints(ca));
        assertTrue(j.baReturnArray.length > 0);
        ok(j, j.CERT_GetRemainDays(signer, 1));
        assertTrue(String.valueOf(j.nReturnInt), j.nReturnInt >= 6 && j.nReturnInt <= 8);
    }

    @Test
    public void koreanSubjectComesAsCp949() {
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j.CERT_GetSubjectName(Pki.read("korean.der")));
        String subject = new String(j.baReturnArray, Pki.CP949);
        assertTrue(subject, subject.contains("홍길동"));
        assertTrue(new String(j.baReturnArray, StandardCharsets.ISO_8859_1)
                .contains(new String("홍길동".getBytes(Pki.CP949), StandardCharsets.ISO_8859_1)));
    }

    @Test
    public void certificateLists() {
        byte[] list = Pki.list(ca, signer);
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j._CERT_GetCertCount(list));
        assertEquals(2, j.nReturnInt);
        ok(j, j._CERT_GetCert(list, 0));
        byte[] first = j.baReturnArray;
        ok(j, j._CERT_GetCert(list, 1));
        assertTrue(java.util.Arrays.equals(first, ca) ^ java.util.Arrays.equals(j.baReturnArray, ca));
        assertNotEquals(0, j._CERT_GetCert(list, 2));
    }

    @Test
    public void base64BothWays() {
        tavoapi_jni j = new tavoapi_jni();
        byte[] data = {0, 1, 2, (byte) 0xff, 0x7f};
        ok(j, j._BASE64_Encode(data));
        assertArrayEquals(data, Base64.getMimeDecoder().decode(j.sReturnString));
        ok(j, j._BASE64_Decode(j.sReturnString));
        assertArrayEquals(data, j.baReturnArray);
    }

    @Test
    public void signAndVerify() {
        byte[] data = "a contract of the flat class".getBytes(StandardCharsets.US_ASCII);
        tavoapi_jni j = new tavoapi_jni();
        j.option = 0x200;
        ok(j, j._CMS_MakeSignedData(signer, key, data, "20300102030405", 4));
        byte[] signed = j.baReturnArray;
        // The object's option word was applied: a ContentInfo of id-signedData.
        byte[] signedDataOid = {0x06, 0x09, 0x2a, (byte) 0x86, 0x48, (byte) 0x86, (byte) 0xf7, 0x0d, 0x01, 0x07, 0x02};
        assertArrayEquals(signedDataOid, java.util.Arrays.copyOfRange(signed, 4, 15));

        tavoapi_jni v = new tavoapi_jni();
        ok(v, v._CMS_ProcessSignedData(signed));
        assertArrayEquals(data, v.baData);
        assertArrayEquals(signer, v.baSignerCert);
        assertEquals("20300102030405", v.sSignTime);

        ok(j, j._CMS_MakeSignedDataWithAddSigner(signer, key, signed, "20310102030405", 1));
        ok(v, v._CMS_ProcessSignedData2(j.baReturnArray));
        assertEquals(2, v.nSignerCnt);
        assertArrayEquals(data, v.baReturnArray);
        assertEquals(2, v.signerCerts.length);
        for (String c : v.signerCerts) {
            assertArrayEquals(signer, Base64.getMimeDecoder().decode(c));
        }
        assertEquals(2, v.signTimes.length);
        assertTrue(v.signTimes[0] + " " + v.signTimes[1],
                java.util.Arrays.asList(v.signTimes).containsAll(java.util.Arrays.asList("20300102030405", "20310102030405")));
    }

    @Test
    public void validateAndRevocation() {
        String work = Pki.dir().resolve("work").toString();
        String conf = Pki.dir().resolve("settings.ini").toString();
        tavoapi_jni j = new tavoapi_jni();
        byte[] caPubs = Pki.list(ca);
        ok(j, j.CERT_Verify(work, Pki.b64(ca), caPubs, 1, 0x4, true, "", "", signer, 1, "", conf, false, null, null));
        int rc = j.CERT_Verify(work, Pki.b64(ca), caPubs, 1, 0x4, true, "", "", Pki.read("revoked.der"), 1, "", conf,
                false, null, null);
        assertEquals(1215, rc);
        assertEquals("폐지된 인증서 입니다.", Pki.text(j.baReturnArray));
        String detail = Pki.text(j.bDetailErrMsg);
        assertTrue(detail, detail.startsWith("ErrCode=1215,ErrMsg=[TAVO_CERT_Verify] "));
        // Two roots joined by "$": both are added, so the CA is trusted; a piece
        // that is not Base64 ends the native with the decoder's code.
        ok(j, j.CERT_Verify(work, Pki.b64(signer) + "$" + Pki.b64(ca), caPubs, 1, 0x4, true, "", "", signer, 1, "", conf,
                false, null, null));
        assertEquals(1901, j.CERT_Verify(work, Pki.b64(ca) + "$*", caPubs, 1, 0x4, true, "", "", signer, 1, "", conf,
                false, null, null));
    }

    @Test
    public void crlStatusInRawForm() {
        // The flat natives run on the JVM's directory (no work directory set
        // in this JVM), where the test keeps the CRL in the cache.
        tavoapi_jni j = new tavoapi_jni();
        j.capubs = Pki.list(ca);
        ok(j, j._CERT_CheckStatByCRL(Pki.read("revoked.der")));
        assertTrue(j.sReturnString, j.sReturnString.matches("\\d{14}Z"));
        assertEquals(1, j.nReturnInt);
        ok(j, j._CERT_CheckStatByCRL(signer));
        assertEquals("", j.sReturnString);
        assertEquals(-1, j.nReturnInt);
    }

    @Test
    public void errorFields() {
        // Null and empty arrays both arrive empty: 1006 before the C call, so
        // the context has no text.
        for (byte[] none : new byte[][] {null, new byte[0]}) {
            tavoapi_jni j = new tavoapi_jni();
            assertEquals(1006, j._CMS_ProcessSignedData(none));
            assertEquals("올바르지 않은 인자값", Pki.text(j.baReturnArray));
            assertEquals("ErrCode=1006,ErrMsg=NO ERROR MESSAGE !", Pki.text(j.bDetailErrMsg));
            assertNull(j.baData);
        }
        tavoapi_jni j = new tavoapi_jni();
        int rc = j._CMS_ProcessSignedData(new byte[] {0x30, 0x03, 0x02, 0x01, 0x01});
        assertNotEquals(0, rc);
        assertTrue(Pki.text(j.bDetailErrMsg),
                Pki.text(j.bDetailErrMsg).startsWith("ErrCode=" + rc + ",ErrMsg=[TAVO_CMS_ProcessSignedData] "));
    }

    @Test
    public void standaloneOcspIsNotOffered() {
        tavoapi_jni j = new tavoapi_jni();
        assertEquals(1007, j._CERT_CheckStatByOCSP(signer, null, null, "http://127.0.0.1:1/"));
        assertEquals("해당 시스템에서 지원되지 않는 함수 임", Pki.text(j.baReturnArray));
        assertTrue(Pki.text(j.bDetailErrMsg).startsWith("ErrCode=1007,ErrMsg=[TAVO_CERT_CheckStatByOCSP] "));
    }

    @Test
    public void directoryFailureIsReported() {
        tavoapi_jni j = new tavoapi_jni();
        int rc = j._LDAP_GetDataByURL(1, "ldap://127.0.0.1:1/cn=Java CA,o=Java,c=KR?cACertificate");
        assertNotEquals(0, rc);
        assertTrue(Pki.text(j.bDetailErrMsg), Pki.text(j.bDetailErrMsg).startsWith("ErrCode=" + rc + ",ErrMsg=[TAVO_LDAP_"));
    }
}
