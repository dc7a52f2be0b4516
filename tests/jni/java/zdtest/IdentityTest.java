package zdtest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;

import com.tavo.tavoapi_jni;
import org.junit.Test;

/** Challenge-response authentication, identity checks and the validation server from Java. */
public class IdentityTest {
    private final byte[] signer = Pki.read("signer.der");
    private final byte[] key = Pki.read("ee.p8");

    private static void ok(tavoapi_jni j, int rc) {
        assertEquals("rc " + rc + ": " + Pki.text(j.bDetailErrMsg), 0, rc);
    }

    private static void failsIn(tavoapi_jni j, int rc, String export) {
        assertNotEquals(0, rc);
        assertTrue(Pki.text(j.bDetailErrMsg),
                Pki.text(j.bDetailErrMsg).startsWith("ErrCode=" + rc + ",ErrMsg=[" + export + "] "));
    }

    @Test
    public void challengeResponse() {
        tavoapi_jni server = new tavoapi_jni();
        ok(server, server._SIGEA_MakeChallenge());
        byte[] challenge = server.baReturnArray;
        assertEquals(20, challenge.length);

        tavoapi_jni client = new tavoapi_jni();
        ok(client, client._SIGEA_MakeResponse(challenge, signer, key));
        byte[] response = client.baReturnArray;

        ok(server, server._SIGEA_VerifyResponse(response, challenge));
        assertArrayEquals(signer, server.baReturnArray);

        // Each call has its own context: a second challenge is another one.
        ok(server, server._SIGEA_MakeChallenge());
        assertEquals(1810, server._SIGEA_VerifyResponse(response, server.baReturnArray));
        failsIn(client, client._SIGEA_MakeResponse(new byte[] {0x30, 0x00}, signer, key), "TAVO_SIGEA_MakeResponse");
    }

    @Test
    public void identityOfAHolderWithoutIdentityData() {
        tavoapi_jni j = new tavoapi_jni();
        // The test certificate carries no identity data, the key no random.
        failsIn(j, j.VID_Verify(signer, new byte[20], "8001011234567"), "TAVO_VID_Verify");
        failsIn(j, j._VID_GetRandomFromPriKey(key), "TAVO_VID_GetRandomFromPriKey");
    }

    @Test
    public void validationServerNotConfigured() {
        String work = Pki.dir().resolve("work").toString();
        String conf = Pki.dir().resolve("settings.ini").toString();
        tavoapi_jni j = new tavoapi_jni();
        failsIn(j, j.CERT_VerifyByZIZ(work, conf, signer, signer), "TAVO_CERT_VerifyByZIZ");
        failsIn(j, j.VID_VerifyByZIZ(work, conf, signer, null, "8001011234567", signer), "TAVO_VID_VerifyByZIZ");
    }
}
