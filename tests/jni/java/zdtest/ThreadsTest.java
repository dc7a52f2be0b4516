package zdtest;

import static org.junit.Assert.assertEquals;

import com.tavo.tavoapi.cert.X509Certificate;
import com.tavo.tavoapi.cms.SignedData;
import com.tavo.tavoapi_jni;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.Test;

/** Eight Java threads calling natives at once: each call has its own context. */
public class ThreadsTest {
    @Test
    public void eightThreadsSignAndVerify() throws Exception {
        byte[] signer = Pki.read("signer.der");
        byte[] key = Pki.read("ee.p8");
        long notAfter = Pki.parse(signer).getNotAfter().getTime() / 1000;
        ExecutorService pool = Executors.newFixedThreadPool(8);
        List<Future<String>> results = new ArrayList<>();
        for (int t = 0; t < 8; t++) {
            final int id = t;
            Callable<String> work = () -> {
                for (int round = 0; round < 6; round++) {
                    byte[] data = ("thread " + id + " round " + round).getBytes(StandardCharsets.US_ASCII);
                    tavoapi_jni j = new tavoapi_jni();
                    int rc = j._CMS_MakeSignedData(signer, key, data, "", 0);
                    if (rc != 0) {
                        return "sign " + rc + " " + Pki.text(j.bDetailErrMsg);
                    }
                    SignedData sd = new SignedData();
                    rc = sd._verify(null, j.baReturnArray);
                    if (rc != 0 || !Arrays.equals(data, sd.msgBuff) || sd.getSigners().size() != 1) {
                        return "verify " + rc + " " + Pki.text(sd.errBuff);
                    }
                    X509Certificate c = new X509Certificate();
                    if (c._getNotAfter(signer) != 0 || c.longBuff != notAfter) {
                        return "notAfter " + Pki.text(c.errBuff);
                    }
                    // A failure on one thread leaves its own text, not another's.
                    if (j._CMS_ProcessSignedData(data) == 0
                            || !Pki.text(j.bDetailErrMsg).contains("[TAVO_CMS_ProcessSignedData]")) {
                        return "failure text " + Pki.text(j.bDetailErrMsg);
                    }
                }
                return "ok";
            };
            results.add(pool.submit(work));
        }
        for (Future<String> f : results) {
            assertEquals("ok", f.get());
        }
        pool.shutdown();
    }
}
