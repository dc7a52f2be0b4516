package zdtest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;

import com.tavo.tavoapi.cms.SignedData;
import com.tavo.tavoapi_jni;
import org.junit.Test;

/**
 * A result the Java heap cannot hold (the JVM runs with -Xmx64m): 5003, no
 * OutOfMemoryError thrown, and the JVM goes on.
 */
public class NoMemoryTest {
    @Test
    public void resultArrayTooLargeIs5003() {
        byte[] big = new byte[40 << 20];
        tavoapi_jni j = new tavoapi_jni();
        assertEquals(5003, j._CMS_MakeSignedData(Pki.read("signer.der"), Pki.read("ee.p8"), big, "", 0));
        assertNull(j.baReturnArray);
        big = null;

        byte[] data = {1, 2, 3};
        assertEquals(0, j._CMS_MakeSignedData(Pki.read("signer.der"), Pki.read("ee.p8"), data, "", 0));
        SignedData sd = new SignedData();
        assertEquals(0, sd._verify(null, j.baReturnArray));
        assertArrayEquals(data, sd.msgBuff);
    }
}
