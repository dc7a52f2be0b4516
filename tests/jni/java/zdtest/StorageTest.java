package zdtest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;

import com.tavo.tavoapi_jni;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.Test;

/** Certificates, keys and files in storage through the flat class. */
public class StorageTest {
    private final byte[] signer = Pki.read("signer.der");
    private final byte[] key = Pki.read("ee.p8");

    private static void ok(tavoapi_jni j, int rc) {
        assertEquals("rc " + rc + ": " + Pki.text(j.bDetailErrMsg), 0, rc);
    }

    @Test
    public void certificateAndKeyInFiles() throws Exception {
        Path dir = Files.createTempDirectory("zd-storage");
        String certPath = dir.resolve("인증서/signCert.der").toString();
        String keyPath = dir.resolve("인증서/signPri.key").toString();
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j.STORAGE_WriteCert(1, certPath, 1, signer, ""));
        // The path is the file system's: Java finds the file by its name.
        assertArrayEquals(signer, Files.readAllBytes(dir.resolve("인증서/signCert.der")));
        ok(j, j.STORAGE_ReadCert(1, certPath, 1, ""));
        assertArrayEquals(signer, j.baReturnArray);

        ok(j, j.STORAGE_WritePriKey(1, keyPath, "비밀번호", 1, 48, key, ""));
        ok(j, j.STORAGE_ReadPriKey(1, keyPath, "비밀번호", 1, ""));
        assertArrayEquals(key, j.baReturnArray);
        assertEquals(1301, j.STORAGE_ReadPriKey(1, keyPath, "틀린 암호", 1, ""));

        ok(j, j.STORAGE_DeletePriKey(1, keyPath, "비밀번호", 1, ""));
        ok(j, j.STORAGE_DeleteCert(1, certPath, 1, ""));
        assertNotEquals(0, j.STORAGE_ReadCert(1, certPath, 1, ""));
        Files.delete(dir.resolve("인증서"));
        Files.delete(dir);
    }

    @Test
    public void wholeFiles() throws Exception {
        Path f = Files.createTempFile("zd", ".bin");
        tavoapi_jni j = new tavoapi_jni();
        byte[] data = {0, 1, 2, 3};
        ok(j, j._STORAGE_WriteFile(f.toString(), data));
        ok(j, j._STORAGE_ReadFile(f.toString()));
        assertArrayEquals(data, j.baReturnArray);
        Files.delete(f);
        assertNotEquals(0, j._STORAGE_ReadFile(f.toString()));
    }

    @Test
    public void storageModuleLoadedForTheCall() {
        String module = System.getProperty("zd.storageModule");
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j.STORAGE_WriteCert(2, "1234", 1, signer, module));
        ok(j, j.STORAGE_ReadCert(2, "1234", 1, module));
        assertArrayEquals(signer, j.baReturnArray);
        // A failing read keeps its own code and texts (the module's among them).
        assertEquals(1415, j.STORAGE_ReadCert(2, "0000", 1, module));
        assertTrue(Pki.text(j.bDetailErrMsg), Pki.text(j.bDetailErrMsg).startsWith("ErrCode=1415,ErrMsg=[TAVO_STORAGE_ReadCert] "));
        assertTrue(Pki.text(j.bDetailErrMsg), Pki.text(j.bDetailErrMsg).contains("wrong pin"));
        // Each call loads the module for itself; a failed one leaves the next unharmed.
        ok(j, j.STORAGE_ReadCert(2, "1234", 1, module));
    }

    @Test
    public void moduleThatCannotBeLoaded() {
        tavoapi_jni j = new tavoapi_jni();
        int rc = j.STORAGE_ReadCert(2, "1234", 1, Pki.dir().resolve("no-such-module.so").toString());
        assertNotEquals(0, rc);
        assertTrue(Pki.text(j.bDetailErrMsg), Pki.text(j.bDetailErrMsg).startsWith("ErrCode=" + rc + ",ErrMsg=[TAVO_STORAGE_Load] "));
    }
}
