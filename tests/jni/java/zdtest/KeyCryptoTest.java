package zdtest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;

import com.tavo.tavoapi.cert.X509Certificate;
import com.tavo.tavoapi.crypto.Cipher;
import com.tavo.tavoapi.crypto.PrivateKey;
import com.tavo.tavoapi.crypto.PublicKey;
import com.tavo.tavoapi.crypto.Signature;
import com.tavo.tavoapi.util.Pem;
import com.tavo.tavoapi_jni;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.MessageDigest;
import javax.crypto.Mac;
import javax.crypto.SecretKey;
import org.junit.Test;

/** Keys, ciphers, signatures and PEM through the flat and the object classes. */
public class KeyCryptoTest {
    private static final String PASSWORD = "비밀번호";
    private final byte[] signer = Pki.read("signer.der");
    private final byte[] key = Pki.read("ee.p8");
    private final byte[] data = "data of the key and cipher tests".getBytes(StandardCharsets.US_ASCII);

    private static void ok(tavoapi_jni j, int rc) {
        assertEquals("rc " + rc + ": " + Pki.text(j.bDetailErrMsg), 0, rc);
    }

    private static void ok(byte[] errBuff, int rc) {
        assertEquals("rc " + rc + ": " + Pki.text(errBuff), 0, rc);
    }

    private byte[] spki() {
        X509Certificate c = new X509Certificate();
        ok(c.errBuff, c._getSubjectPublicKeyInfo(signer));
        return c.binBuff;
    }

    private static int openssl(String... args) throws Exception {
        String[] cmd = new String[args.length + 1];
        cmd[0] = "openssl";
        System.arraycopy(args, 0, cmd, 1, args.length);
        return new ProcessBuilder(cmd).redirectErrorStream(true).redirectOutput(ProcessBuilder.Redirect.DISCARD)
                .start().waitFor();
    }

    @Test
    public void koreanPasswordOpensTheSameFiles() throws Exception {
        // openssl encrypted the key under the CP949 bytes of the password.
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j._PRIKEY_Decrypt(PASSWORD, Pki.read("ee.enc.p8")));
        assertArrayEquals(key, j.baReturnArray);
        assertEquals(1301, j._PRIKEY_Decrypt("비밀번호!", Pki.read("ee.enc.p8")));

        // And a key the library encrypts opens in openssl with those bytes.
        ok(j, j._PRIKEY_Encrypt(32, PASSWORD, key));
        Path enc = Files.createTempFile("zd", ".p8");
        Path plain = Files.createTempFile("zd", ".der");
        try {
            Files.write(enc, j.baReturnArray);
            assertEquals(0, openssl("pkcs8", "-topk8", "-nocrypt", "-inform", "DER", "-in", enc.toString(), "-passin",
                    "file:" + Pki.dir().resolve("password.cp949"), "-outform", "DER", "-out", plain.toString()));
            assertArrayEquals(key, Files.readAllBytes(plain));
        } finally {
            Files.delete(enc);
            Files.delete(plain);
        }

        ok(j, j._PRIKEY_ChangePasswd(PASSWORD, "새 암호", Pki.read("ee.enc.p8")));
        ok(j, j._PRIKEY_Decrypt("새 암호", j.baReturnArray));
        assertArrayEquals(key, j.baReturnArray);
        ok(j, j._PRIKEY_CheckKeyPair(signer, key));
    }

    // The JDK's HMAC keyed by raw octets.
    private static SecretKey rawKey(byte[] octets, String algorithm) {
        return new SecretKey() {
            @Override public String getAlgorithm() { return algorithm; }
            @Override public String getFormat() { return "RAW"; }
            @Override public byte[] getEncoded() { return octets.clone(); }
        };
    }

    @Test
    public void koreanMacKeyIsItsCp949Bytes() throws Exception {
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j._CRYPT_GenMAC(3, "비밀", data));
        Mac mac = Mac.getInstance("HmacSHA256");
        mac.init(rawKey("비밀".getBytes(Pki.CP949), "HmacSHA256"));
        assertArrayEquals(mac.doFinal(data), j.baReturnArray);
        ok(j, j._CRYPT_VerifyMAC(3, "비밀", data, j.baReturnArray));
        assertNotEquals(0, j._CRYPT_VerifyMAC(3, "비밀!", data, mac.doFinal(data)));
    }

    @Test
    public void digestsAndRandom() throws Exception {
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j._CRYPT_Hash(4, data));
        assertArrayEquals(MessageDigest.getInstance("SHA-256").digest(data), j.baReturnArray);
        ok(j, j._CRYPT_GenRandom(33));
        assertEquals(33, j.baReturnArray.length);
        ok(j, j._CRYPT_GenKeyAndIV(48));
        assertEquals(48, j.nSymAlg);
        assertEquals(16, j.baKey.length);
        assertEquals(16, j.baIV.length);
    }

    @Test
    public void symmetricFlatAndCipher() throws Exception {
        byte[] k = new byte[16];
        byte[] iv = new byte[16];
        k[0] = 1;
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j.CRYPT_Encrypt(48, k, iv, data));
        byte[] flat = j.baReturnArray;
        Cipher c = new Cipher();
        ok(c.errBuff, c._encrypt(48, k, iv, 0, data));
        assertArrayEquals(flat, c.baReturnArray);
        ok(c.errBuff, c._decrypt(48, k, iv, 2, flat));
        assertArrayEquals(data, c.baReturnArray);
        // Padding 1: no padding, so a whole block stays a block.
        byte[] block = new byte[32];
        ok(c.errBuff, c._encrypt(48, k, iv, 1, block));
        assertEquals(32, c.baReturnArray.length);
        ok(c.errBuff, c._encrypt(48, k, iv, 0, block));
        assertEquals(48, c.baReturnArray.length);

        Path in = Files.createTempFile("zd", ".in");
        Path out = Files.createTempFile("zd", ".out");
        Path back = Files.createTempFile("zd", ".back");
        try {
            Files.write(in, data);
            ok(c.errBuff, c._encrypt_File(48, k, iv, 0, in.toString(), out.toString()));
            assertEquals(0, c.baReturnArray.length);
            assertArrayEquals(flat, Files.readAllBytes(out));
            ok(j, j.CRYPT_Decrypt_File(48, k, iv, out.toString(), back.toString()));
            assertArrayEquals(data, Files.readAllBytes(back));
        } finally {
            Files.delete(in);
            Files.delete(out);
            Files.delete(back);
        }
    }

    @Test
    public void publicKeyEncryptionBothWays() {
        byte[] spki = spki();
        Cipher c = new Cipher();
        ok(c.errBuff, c._encrypt(spki, data, 0x2));
        tavoapi_jni j = new tavoapi_jni();
        ok(j, j.CRYPT_AsymDecrypt(1, key, c.baReturnArray, 0x2));
        assertArrayEquals(data, j.baReturnArray);
        // The private-key operation, undone with the public key.
        ok(j, j.CRYPT_AsymEncrypt(1, key, data, 0x1));
        ok(c.errBuff, c._decrypt(spki, j.baReturnArray, 0x1));
        assertArrayEquals(data, c.baReturnArray);
    }

    @Test
    public void signaturesCheckedByJava() throws Exception {
        java.security.Signature oracle = java.security.Signature.getInstance("SHA256withRSA");
        oracle.initVerify(Pki.parse(signer).getPublicKey());
        Signature s = new Signature();
        ok(s.errBuff, s._sign(4, key, spki(), data));
        oracle.update(data);
        assertTrue(oracle.verify(s.outBuff));
        ok(s.errBuff, s._verify(4, spki(), data, s.outBuff));
        int rc = s._verify(4, spki(), "other".getBytes(StandardCharsets.US_ASCII), s.outBuff);
        assertNotEquals(0, rc);
        assertTrue(Pki.text(s.errBuff).startsWith("ErrCode=" + rc + ",ErrMsg="));

        tavoapi_jni j = new tavoapi_jni();
        ok(j, j._CRYPT_Sign(signer, key, 4, data));
        oracle.update(data);
        assertTrue(oracle.verify(j.baReturnArray));
        ok(j, j._CRYPT_Verify(signer, 4, data, j.baReturnArray));
    }

    @Test
    public void keyDescriptions() {
        PrivateKey pri = new PrivateKey();
        ok(pri.errBuff, pri._parsePrivateKey(key));
        assertEquals("RSA", pri.keyAlg);
        assertEquals("2048 Bits", pri.keyLen);
        PublicKey pub = new PublicKey();
        ok(pub.errBuff, pub._parsePublicKey(spki()));
        assertEquals("RSA", pub.keyAlg);
        assertEquals("2048 Bits", pub.keyLen);
        assertNotEquals(0, pub._parsePublicKey(new byte[] {0x30, 0x00}));
        assertTrue(Pki.text(pub.errBuff).startsWith("ErrCode="));
    }

    @Test
    public void pemTypesCountFromOne() {
        Pem p = new Pem();
        ok(p.errBuff, p._encode(2, signer));
        assertTrue(p.strBuff, p.strBuff.startsWith("-----BEGIN CERTIFICATE-----"));
        String armoured = p.strBuff;
        for (int type : new int[] {0, 1, 7}) {
            ok(p.errBuff, p._encode(type, signer));
            assertTrue(p.strBuff, !p.strBuff.contains("-----"));
        }
        ok(p.errBuff, p._decode(armoured));
        assertArrayEquals(signer, p.byteBuff);
    }
}
