package zdtest;

import static org.junit.Assert.assertEquals;

import com.tavo.tavoapi.TavoApi;
import com.tavo.tavoapi_jni;
import org.junit.FixMethodOrder;
import org.junit.Test;
import org.junit.runners.MethodSorters;

/**
 * The process-wide work directory, seen through the CRL cache beneath it:
 * the JVM runs in a folder without a cache, and the PKI's work folder has
 * the CA's CRL.  The steps build on each other, in name order.
 */
@FixMethodOrder(MethodSorters.NAME_ASCENDING)
public class WorkDirTest {
    private static final String TOO_LONG = "The length of work directory path can't exceed 1024.";

    /** The PKI's work folder spelt with "/." steps to exactly n bytes. */
    private static String workDirOfLength(int n) {
        String dir = Pki.dir().resolve("work").toAbsolutePath().toString();
        StringBuilder b = new StringBuilder();
        while (b.length() + dir.length() < n - 1) {
            b.append("/.");
        }
        if (b.length() + dir.length() < n) {
            b.append('/');
        }
        String path = b + dir;
        assertEquals(n, path.length());
        return path;
    }

    /** The revoked certificate's reason code by the cached CRL, or the failure. */
    private static int revokedReason() {
        tavoapi_jni j = new tavoapi_jni();
        j.capubs = Pki.list(Pki.read("ca.der"));
        int rc = j._CERT_CheckStatByCRL(Pki.read("revoked.der"));
        return rc == 0 ? j.nReturnInt : -rc;
    }

    @Test
    public void step1BeforeAnySettingTheJvmsFolderIsUsed() {
        // The test runs in the PKI's own folder (not its work folder): no cache.
        assertEquals(true, revokedReason() < -1);
    }

    @Test
    public void step2TooLongPathsAreRefused() {
        tavoapi_jni j = new tavoapi_jni();
        assertEquals(1, j._API_Init(workDirOfLength(1024)));
        assertEquals(TOO_LONG, Pki.text(j.errBuff));
        assertEquals(TOO_LONG, TavoApi._setWorkDir(workDirOfLength(1024)));
        assertEquals(true, revokedReason() < -1);
    }

    @Test
    public void step3A1023BytePathIsTaken() {
        assertEquals("", TavoApi._setWorkDir(workDirOfLength(1023)));
        assertEquals(1, revokedReason());
    }

    @Test
    public void step4LaterSettingsKeepTheFirst() {
        assertEquals("", TavoApi._setWorkDir("/nonexistent"));
        assertEquals(0, new tavoapi_jni()._API_Init("/nonexistent"));
        assertEquals(1, revokedReason());
    }
}
