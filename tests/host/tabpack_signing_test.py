"""tabpack's signed archives as a release pipeline and an auditor meet them:
keys, signatures and digests made and checked by tabpack, every change made
after signing found, and signatures that OpenSSL's command line makes and
checks over the same bytes."""

import os
import shutil
import stat
import struct
import subprocess
import tempfile
import unittest

TABPACK = os.environ.get("OVWIN_TABPACK",
                         os.path.join(os.path.dirname(__file__), "..", "..", "build", "host", "bin", "tabpack"))
# The fixed start of a P-256 public key in X.509 SubjectPublicKeyInfo form,
# followed by the uncompressed point 04 || X || Y.
P256_SPKI_PREFIX = bytes.fromhex("3059301306072a8648ce3d020106082a8648ce3d030107034200")


def tabpack(*args):
    return subprocess.run([TABPACK, *args], capture_output=True)


def openssl(*args, data=None):
    result = subprocess.run(["openssl", *args], capture_output=True, input=data)
    if result.returncode != 0:
        raise RuntimeError("openssl %s: %s" % (" ".join(args), result.stderr.decode(errors="replace")))
    return result.stdout


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def signed_bytes(archive):
    """The bytes the signature covers, and the signature r||s."""
    header_size, = struct.unpack_from("<I", archive, 10)
    table_offset, = struct.unpack_from("<I", archive, 22)
    records = (header_size - 100) // 100
    head = bytearray(archive[:header_size])
    signature = bytes(head[26:90])
    head[26:90] = bytes(64)
    return bytes(head) + archive[table_offset:table_offset + 32 * records], signature


def der_signature(signature):
    """r||s as the DER sequence of two integers OpenSSL reads."""
    def integer(value):
        value = value.lstrip(b"\0") or b"\0"
        if value[0] & 0x80:
            value = b"\0" + value
        return b"\x02" + bytes([len(value)]) + value
    body = integer(signature[:32]) + integer(signature[32:])
    return b"\x30" + bytes([len(body)]) + body


def raw_signature(der):
    """The DER sequence back as r||s."""
    assert der[0] == 0x30
    values, at = [], 2
    for _ in range(2):
        length = der[at + 1]
        values.append(der[at + 2:at + 2 + length].lstrip(b"\0").rjust(32, b"\0"))
        at += 2 + length
    return values[0] + values[1]


class SignedArchives(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="ovwin-tabpack-signing-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        for name, contents in (("engine.dat", b"engine contents\n"), ("font.dat", b"font contents\n")):
            write(self.path(name), contents)
        with open(self.path("archive.manifest"), "w") as f:
            f.write("engine.dat CUR newer 2023-07-14T09:30:00Z\nunused\nfont.dat FON always\n")
        self.key_id = self.keygen("signer")

    def path(self, name):
        return os.path.join(self.scratch, name)

    def keygen(self, name):
        result = tabpack("keygen", self.path(name + ".pem"), self.path(name + ".pub"))
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.decode().split()[1].rstrip(":")

    def create(self, name, *options):
        result = tabpack("create", *options, self.path(name), self.path("archive.manifest"))
        self.assertEqual(result.returncode, 0, result.stderr)
        return self.path(name)

    def verify(self, archive, key="signer"):
        return tabpack("verify", *(["--key", self.path(key + ".pub")] if key else []), archive)

    def test_keygen_writes_a_pkcs8_key_only_its_owner_reads_and_the_public_key_raw_and_for_the_registry(self):
        private, public = self.path("signer.pem"), self.path("signer.pub")
        self.assertEqual(stat.S_IMODE(os.stat(private).st_mode), 0o600)
        self.assertTrue(read(private).startswith(b"-----BEGIN PRIVATE KEY-----\n"))
        self.assertIn(b"prime256v1", openssl("pkey", "-in", private, "-noout", "-text"))
        point = read(public)
        self.assertEqual(openssl("pkey", "-in", private, "-pubout", "-outform", "DER"),
                         P256_SPKI_PREFIX + b"\x04" + point)
        self.assertEqual(self.key_id, openssl("dgst", "-sha256", "-hex", "-r", data=point).decode()[:16])

        lines = [",".join("%02x" % b for b in point[i:i + 16]) for i in range(0, 64, 16)]
        expected = ("Windows Registry Editor Version 5.00\r\n"
                    "\r\n"
                    "; The public key of the archive signing key %s. With it the launcher installs\r\n"
                    "; only archives signed by that key.\r\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Altavy Solutions Inc.\\Launcher]\r\n"
                    "\"ArchivePublicKey\"=hex:%s\r\n" % (self.key_id, ",\\\r\n  ".join(lines)))
        self.assertEqual(read(public + ".reg").decode("ascii"), expected)

        # A signing key is never replaced, and nothing else is written then.
        os.remove(public)
        before = read(private)
        result = tabpack("keygen", private, public)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"nothing written", result.stderr)
        self.assertEqual(read(private), before)
        self.assertFalse(os.path.exists(public))

    def test_signing_adds_the_table_after_the_contents_and_signing_again_changes_only_the_signature(self):
        plain = read(self.create("plain.tab"))
        archive = self.create("signed.tab")
        result = tabpack("sign", archive, self.path("signer.pem"))
        self.assertEqual((result.returncode, result.stdout.decode()),
                         (0, "%s: signed by key %s\n" % (archive, self.key_id)))
        signed = read(archive)
        self.assertEqual(len(signed), len(plain) + 3 * 32)
        self.assertEqual(struct.unpack_from("<I", signed, 14), (len(signed),))  # ArchiveSize counts the table
        self.assertEqual(struct.unpack_from("<I", signed, 22), (len(plain),))  # which follows the contents
        self.assertEqual(signed[18:22], b"OVS1")
        self.assertEqual(signed[90:98].hex(), self.key_id)
        self.assertEqual(signed[98:100], b"\0\0")
        self.assertEqual(signed[100:len(plain)], plain[100:])  # records and contents untouched
        table = signed[len(plain):]
        self.assertEqual(table[32:64], bytes(32))  # the unused record
        self.assertEqual(table[64:96].hex(), openssl("dgst", "-sha256", "-hex", "-r", self.path("font.dat"))
                         .decode()[:64])

        result = self.verify(archive)
        self.assertEqual((result.returncode, result.stdout.decode()), (0, (
            "{0}: signed by key {1}; signature and 3 digests verified\n"
            "{0}: sound, 3 file records, {2} bytes\n").format(archive, self.key_id, len(signed))))
        result = self.verify(archive, key=None)
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"3 digests verified; signature not checked", result.stdout)
        self.assertTrue(tabpack("list", archive).stdout.endswith(b"\nSigned by key %s.\n" % self.key_id.encode()))

        self.assertEqual(tabpack("sign", archive, self.path("signer.pem")).returncode, 0)
        again = read(archive)
        self.assertEqual(len(again), len(signed))
        self.assertEqual(again[:26] + again[90:], signed[:26] + signed[90:])
        self.assertEqual(self.verify(archive).returncode, 0)

        # create --sign makes the same archive in one step; --no-size keeps ArchiveSize 0.
        once = read(self.create("once.tab", "--sign", self.path("signer.pem")))
        self.assertEqual(once[:26] + once[90:], signed[:26] + signed[90:])
        unsized = read(self.create("unsized.tab", "--no-size", "--sign", self.path("signer.pem")))
        self.assertEqual(struct.unpack_from("<I", unsized, 14), (0,))
        self.assertEqual(self.verify(self.path("unsized.tab")).returncode, 0)

    def test_every_change_after_signing_is_refused_with_its_line(self):
        archive = self.create("signed.tab", "--no-size", "--sign", self.path("signer.pem"))
        original = read(archive)
        table = len(original) - 96
        self.keygen("other")

        def flip(at):
            return lambda data: data[:at] + bytes([data[at] ^ 1]) + data[at + 1:]

        cases = [
            ("signature", flip(50), "signer", ["signature does not verify with key %s" % self.key_id]),
            ("header's ArchiveSize", flip(14), "signer",
             ["ArchiveSize 1 differs from the file's size", "signature does not verify"]),
            ("record's rule", flip(100 + 84), "signer", ["signature does not verify"]),
            ("table", flip(table + 5), "signer",
             ["record 1: contents do not match their digest", "signature does not verify"]),
            ("contents", flip(400), "signer", ["record 1: contents do not match their digest"]),
            ("unused record's digest", flip(table + 40), "signer",
             ["record 2: unused, but its digest is not 32 zero bytes", "signature does not verify"]),
            ("truncated table", lambda data: data[:-1], "signer",
             ["digest table (offset %d, 96 bytes) runs past the end of the file (%d bytes)" %
              (table, len(original) - 1)]),
            ("closing bytes", flip(99), "signer", ["signature block is malformed"]),
            ("wrong key", lambda data: data, "other", ["signed by key %s, not by key " % self.key_id]),
            ("no signature", lambda data: data[:18] + bytes(82) + data[100:table], "signer",
             ["not signed, but --key asks for a signature by key %s" % self.key_id]),
        ]
        for change, changed, key, lines in cases:
            with self.subTest(change):
                write(archive, changed(original))
                result = self.verify(archive, key)
                self.assertEqual(result.returncode, 1)
                findings = result.stdout.decode().splitlines()
                self.assertEqual(len(findings), len(lines), findings)
                for finding, line in zip(findings, lines):
                    self.assertIn(line, finding)

    def test_sign_refuses_what_it_cannot_sign_and_leaves_the_archive_as_it_was(self):
        archive = self.create("plain.tab")
        before = read(archive)
        openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-384", "-out", self.path("p384.pem"))
        cases = [
            (archive, self.path("missing.pem"), "cannot read the signing key"),
            (archive, self.path("p384.pem"), "not an ECDSA key on the curve P-256"),
            (archive, self.path("signer.pub"), "holds no private key"),
            (self.path("unsound.tab"), self.path("signer.pem"), "is not sound"),
        ]
        write(self.path("unsound.tab"), before[:14] + struct.pack("<I", len(before) + 1) + before[18:])
        for target, key, reason in cases:
            with self.subTest(reason):
                expected = read(target)
                result = tabpack("sign", target, key)
                self.assertEqual(result.returncode, 1)
                self.assertIn(reason, result.stderr.decode())
                self.assertEqual(read(target), expected)
        result = tabpack("create", "--sign", self.path("missing.pem"), archive, self.path("archive.manifest"))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(read(archive), before)
        self.assertEqual(sorted(os.listdir(self.scratch)), sorted(
            ["archive.manifest", "engine.dat", "font.dat", "p384.pem", "plain.tab", "signer.pem",
             "signer.pub", "signer.pub.reg", "unsound.tab"]))

    def test_signatures_interoperate_with_openssl(self):
        archive = self.create("signed.tab", "--sign", self.path("signer.pem"))
        message, signature = signed_bytes(read(archive))
        write(self.path("message"), message)
        write(self.path("signature.der"), der_signature(signature))
        write(self.path("public.der"), P256_SPKI_PREFIX + b"\x04" + read(self.path("signer.pub")))
        self.assertEqual(openssl("dgst", "-sha256", "-verify", self.path("public.der"), "-keyform", "DER",
                                 "-signature", self.path("signature.der"), self.path("message")), b"Verified OK\n")

        # OpenSSL's own signature over the same bytes, in the archive's place.
        der = openssl("dgst", "-sha256", "-sign", self.path("signer.pem"), self.path("message"))
        data = read(archive)
        write(archive, data[:26] + raw_signature(der) + data[90:])
        self.assertEqual(self.verify(archive).returncode, 0)

        # A key OpenSSL made, in its older EC form too, signs through tabpack.
        openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", self.path("ossl.pem"))
        openssl("ec", "-in", self.path("ossl.pem"), "-out", self.path("ossl-ec.pem"))
        spki = openssl("pkey", "-in", self.path("ossl.pem"), "-pubout", "-outform", "DER")
        write(self.path("ossl.pub"), spki[-64:])
        for key in ("ossl.pem", "ossl-ec.pem"):
            with self.subTest(key):
                self.assertEqual(tabpack("sign", archive, self.path(key)).returncode, 0)
                self.assertEqual(self.verify(archive, "ossl").returncode, 0)

    def test_misuse_of_the_signing_commands_exits_2(self):
        cases = [
            (("create", "a.tab", "m", "--sign"), "unknown option --sign"),
            (("create", "--sign"), "missing value for --sign"),
            (("verify", "--key"), "missing value for --key"),
            (("keygen", "private.pem"), "wrong arguments for keygen"),
            (("sign", "a.tab"), "wrong arguments for sign"),
            (("list", "--key", "k", "a.tab"), "unknown option --key"),
        ]
        for args, problem in cases:
            with self.subTest(args=args):
                result = tabpack(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.decode(), "tabpack: %s\nTry 'tabpack --help'.\n" % problem)


if __name__ == "__main__":
    unittest.main()
