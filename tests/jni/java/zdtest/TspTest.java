package zdtest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;

import com.tavo.tavoapi.cms.SignedData;
import com.tavo.tavoapi.tsa.TimeStampRes;
import com.tavo.tavoapi.tsa.TimeStampToken;
import com.tavo.tavoapi_jni;
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.AfterClass;
import org.junit.BeforeClass;
import org.junit.Test;

/**
 * Time-stamping against the test authority of the C tests (openssl ts
 * behind a small HTTP server on a free loopback port), stopped after the
 * last test whatever its outcome.
 */
public class TspTest {
    private static Process peer;
    private static int port;
    private static Path modeDir;
    private final byte[] signer = Pki.read("signer.der");

    @BeforeClass
    public static void startAuthority() throws Exception {
        modeDir = Files.createTempDirectory("zd-tsa");
        Path d = Pki.dir();
        peer = new ProcessBuilder("python3", System.getProperty("zd.source") + "/tests/api/tsp/tsa_peer.py",
                d.resolve("ts.cnf").toString(), d.resolve("tsa.key").toString(), d.resolve("tsa.pem").toString(),
                modeDir.toString()).redirectError(ProcessBuilder.Redirect.INHERIT).start();
        BufferedReader out = new BufferedReader(new InputStreamReader(peer.getInputStream(), StandardCharsets.US_ASCII));
        port = Integer.parseInt(out.readLine().trim());
        // The rest of its output (one line per request) is drained so that it never blocks.
        Thread drain = new Thread(() -> {
            try {
                while (out.readLine() != null) {
                    // nothing
                }
            } catch (java.io.IOException e) {
                // the authority has gone
            }
        });
        drain.setDaemon(true);
        drain.start();
    }

    @AfterClass
    public static void stopAuthority() throws Exception {
        if (peer != null) {
            peer.destroy();
            peer.waitFor();
        }
        Files.deleteIfExists(modeDir.resolve("mode"));
        Files.deleteIfExists(modeDir);
    }

    private static void mode(String m) throws Exception {
        Files.write(modeDir.resolve("mode"), m.getBytes(StandardCharsets.US_ASCII));
    }

    private tavoapi_jni trusting() {
        tavoapi_jni j = new tavoapi_jni();
        j.trustedRoots = Pki.b64(Pki.read("ca.der"));
        return j;
    }

    private static void ok(tavoapi_jni j, int rc) {
        assertEquals("rc " + rc + ": " + Pki.text(j.bDetailErrMsg), 0, rc);
    }

    @Test
    public void stampASignatureAndReadTheToken() throws Exception {
        mode("normal");
        // The signer's signature value is what the authority stamps.
        SignedData sd = new SignedData();
        assertEquals(0, sd._verify(null, Pki.sign("stamped content".getBytes(StandardCharsets.US_ASCII), "")));
        byte[] tbt = sd.getSigners().get(0).tbtData;

        tavoapi_jni j = trusting();
        ok(j, j._TSP_GetToken(tbt, 4, "", false, null, null, "127.0.0.1", port, ""));
        assertArrayEquals(Pki.read("tsa.der"), j.baTSACert);
        byte[] token = j.baToken;
        ok(j, j._TSP_VerifyToken(token, tbt));
        assertNotEquals(0, j._TSP_VerifyToken(token, "other".getBytes(StandardCharsets.US_ASCII)));
        // Without a trusted root the authority is not trusted.
        assertNotEquals(0, new tavoapi_jni()._TSP_VerifyToken(token, tbt));

        ok(j, j._TSP_GetTokenInfo(token));
        assertTrue(j.sTPolicy, j.sTPolicy.contains("1") && !j.sTGenTime.isEmpty() && !j.sTSerialNum.isEmpty());

        TimeStampToken t = new TimeStampToken();
        assertEquals(Pki.text(t.errBuff), 0, t._getInfo(token));
        assertArrayEquals(Pki.read("tsa.der"), t.tsaCertBuff);
        assertTrue(Math.abs(t.genTimeBuff - System.currentTimeMillis() / 1000) < 300);
        assertEquals(32, t.msgImprintBuff.length);
        assertEquals(16, t.nonceBuff.length);

        // The token attached to the signer reaches the callback.
        SignedData with = new SignedData();
        assertEquals(0, with._setTimeStampToken(Pki.sign("x".getBytes(StandardCharsets.US_ASCII), ""), 0, token));
        assertEquals(0, with._verify(null, with.outBuff));
        assertArrayEquals(token, with.getSigners().get(0).timeStampToken);
    }

    @Test
    public void requestAndExchangeStepByStep() throws Exception {
        mode("normal");
        tavoapi_jni j = new tavoapi_jni();
        byte[] data = "data".getBytes(StandardCharsets.US_ASCII);
        ok(j, j._TSP_MakeReqMsg(data, 4, "", true, signer, Pki.read("ee.p8")));
        ok(j, j._TSP_SendAndRecv("127.0.0.1", port, j.baReturnArray));
        byte[] response = j.baReturnArray;
        // A response is accepted only in the call that kept its request.
        tavoapi_jni v = trusting();
        int rc = v._TSP_VerifyResMsg(response);
        assertNotEquals(0, rc);
        assertTrue(Pki.text(v.bDetailErrMsg).startsWith("ErrCode=" + rc + ",ErrMsg=[TAVO_TSP_VerifyResMsg2] "));
    }

    @Test
    public void refusalLandsInTheResponseObject() throws Exception {
        mode("rejection");
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j._TSP_MakeReqMsg("data".getBytes(StandardCharsets.US_ASCII), 4, "", false, null, null));
        ok(j, j._TSP_SendAndRecv("127.0.0.1", port, j.baReturnArray));
        TimeStampRes r = new TimeStampRes();
        assertEquals(Pki.text(r.errBuff), 0, r._verifyResMsg(j.baReturnArray));
        assertEquals(2, r.status);
        assertTrue(r.pkiFreeText, !r.pkiFreeText.isEmpty());
        assertEquals(0, r.timeStampToken.length);
        // Through the flat class the refusal is a failure with its code.
        tavoapi_jni g = trusting();
        assertEquals(1607, g._TSP_GetToken("data".getBytes(StandardCharsets.US_ASCII), 4, "", false, null, null,
                "127.0.0.1", port, ""));
    }
}
