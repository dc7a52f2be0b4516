package zdtest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import com.tavo.tavoapi.cms.SignedData;
import com.tavo.tavoapi_jni;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Comparator;
import java.util.stream.Stream;
import org.junit.After;
import org.junit.Before;
import org.junit.Test;

/** SignedData and EnvelopedData over files, through SignedData and the flat class. */
public class FileStreamTest {
    private final byte[] signer = Pki.read("signer.der");
    private final byte[] key = Pki.read("ee.p8");
    private final byte[] data = "a file of the Java tests\n".repeat(1000).getBytes(StandardCharsets.US_ASCII);
    private Path dir;
    private String in;

    @Before
    public void scratch() throws Exception {
        dir = Files.createTempDirectory("zd-files");
        in = file("파일.txt");
        Files.write(dir.resolve("파일.txt"), data);
    }

    @After
    public void clean() throws Exception {
        try (Stream<Path> s = Files.walk(dir)) {
            s.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
        }
    }

    private String file(String name) {
        return dir.resolve(name).toString();
    }

    private static void ok(tavoapi_jni j, int rc) {
        assertEquals("rc " + rc + ": " + Pki.text(j.bDetailErrMsg), 0, rc);
    }

    @Test
    public void signedFileEmbeddedAndDetached() throws Exception {
        SignedData sd = new SignedData();
        assertEquals(Pki.text(sd.errBuff), 0, sd._signData_File(signer, key, in, 4, "20400101000000", file("s.p7"), false, 0));
        assertEquals(Pki.text(sd.errBuff), 0, sd._verify_File(file("s.p7"), file("out.txt"), false));
        assertArrayEquals(data, Files.readAllBytes(dir.resolve("out.txt")));
        assertEquals(1, sd.getSigners().size());
        SignedData.Signer s = sd.getSigners().get(0);
        assertEquals(0, s.index);
        assertEquals(1, s.count);
        assertArrayEquals(signer, s.cert);
        assertTrue(s.signingTime > (1L << 31));
        assertNull(s.timeStampToken);

        SignedData d = new SignedData();
        assertEquals(Pki.text(d.errBuff), 0, d._signData_File(signer, key, in, 0, "", file("d.p7"), true, 0x200));
        assertEquals(Pki.text(d.errBuff), 0, d._verify_File(file("d.p7"), in, true));
        assertEquals(1, d.getSigners().size());
        Files.write(dir.resolve("other.txt"), "other".getBytes(StandardCharsets.US_ASCII));
        int rc = d._verify_File(file("d.p7"), file("other.txt"), true);
        assertNotEquals(0, rc);
        assertTrue(Pki.text(d.errBuff), Pki.text(d.errBuff).startsWith("ErrCode=" + rc + ",ErrMsg="));
    }

    @Test
    public void envelopedFileWithAndWithoutItsCiphertext() throws Exception {
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j.CMS_MakeEnvelopedData_File(signer, in, 48, 0, file("e.p7"), ""));
        assertEquals(0, j.baReturnArray.length);
        assertEquals(48, j.nSymAlg);
        tavoapi_jni o = new tavoapi_jni();
        ok(o, o._CMS_ProcessEnvelopedData_File(signer, key, file("e.p7"), file("out.txt")));
        assertArrayEquals(data, Files.readAllBytes(dir.resolve("out.txt")));
        assertArrayEquals(j.baKey, o.baKey);

        ok(j, j.CMS_MakeEnvelopedData_File(signer, in, 32, 0x200, file("n.p7"), file("n.bin")));
        ok(o, o._CMS_ProcessEnvelopedData_NoContent_File(signer, key, file("n.p7"), file("n.bin"), file("out2.txt")));
        assertArrayEquals(data, Files.readAllBytes(dir.resolve("out2.txt")));
        assertNotEquals(0, o._CMS_ProcessEnvelopedData_File(signer, key, file("missing.p7"), file("out3.txt")));
    }
}
