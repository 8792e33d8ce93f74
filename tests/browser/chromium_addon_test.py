#!/usr/bin/python3
"""scripts/browser/chromium-addon: the key, the id and the CRX3 package Chromium checks.

  chromium_addon_test.py TOOL

The package is read back here the way Chromium reads it: the header's RSA proof must
verify over the signed data and the zip, and the id signed into it must be the key's.
"""

import base64
import hashlib
import io
import json
import os
import stat
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, padding

TOOL = None


def run(*args):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)


def fields(data):
    """A protobuf message's length-delimited fields as (number, bytes) pairs."""
    found, at = [], 0

    def varint():
        nonlocal at
        value, shift = 0, 0
        while True:
            byte = data[at]
            at += 1
            value |= (byte & 0x7F) << shift
            shift += 7
            if not byte & 0x80:
                return value

    while at < len(data):
        key = varint()
        if key & 7 != 2:
            raise AssertionError(f"field {key >> 3} is not length-delimited")
        length = varint()
        found.append((key >> 3, data[at:at + length]))
        at += length
    return found


class ChromiumAddOn(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # One key for all: making an RSA key takes a while.
        cls.keys = tempfile.TemporaryDirectory()
        cls.key = os.path.join(cls.keys.name, "key.pem")
        assert run("throwaway-key", cls.key).returncode == 0
        identity = run("identity", cls.key)
        assert identity.returncode == 0, identity.stderr
        cls.public, cls.id = identity.stdout.split()

    @classmethod
    def tearDownClass(cls):
        cls.keys.cleanup()

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addon = os.path.join(self.folder.name, "addon")
        os.makedirs(os.path.join(self.addon, "pictures"))
        self.files = {"manifest.json": json.dumps({"manifest_version": 3, "version": "1.0", "key": self.public}),
                      "background.js": "chrome.runtime.connectNative('x');\n",
                      "pictures/done.png": "\x89PNG not really"}
        for name, text in self.files.items():
            with open(os.path.join(self.addon, name), "w") as out:
                out.write(text)
        self.crx = os.path.join(self.folder.name, "out.crx")

    def tearDown(self):
        self.folder.cleanup()

    def test_the_package_verifies_as_chromium_checks_it(self):
        packed = run("pack", self.key, self.addon, self.crx)
        self.assertEqual(packed.returncode, 0, packed.stderr)
        data = open(self.crx, "rb").read()
        self.assertEqual(data[:4], b"Cr24")
        version, header_length = struct.unpack("<II", data[4:12])
        self.assertEqual(version, 3)
        header, archive = data[12:12 + header_length], data[12 + header_length:]

        proofs = [value for number, value in fields(header) if number == 2]
        signed = [value for number, value in fields(header) if number == 10000]
        self.assertEqual(len(proofs), 1)
        self.assertEqual(len(signed), 1)
        proof = dict(fields(proofs[0]))
        der = base64.b64decode(self.public)
        self.assertEqual(proof[1], der)
        self.assertEqual(dict(fields(signed[0])), {1: hashlib.sha256(der).digest()[:16]})
        # The id is the signed crx_id, each hex digit written as a-p.
        self.assertEqual(self.id, hashlib.sha256(der).hexdigest()[:32].translate(
            str.maketrans("0123456789abcdef", "abcdefghijklmnop")))
        # Raises when the signature does not cover exactly these bytes.
        serialization.load_der_public_key(der).verify(
            proof[2], b"CRX3 SignedData\x00" + struct.pack("<I", len(signed[0])) + signed[0] + archive,
            padding.PKCS1v15(), hashes.SHA256())

        with zipfile.ZipFile(io.BytesIO(archive)) as zipped:
            self.assertEqual({name: zipped.read(name).decode("latin-1") for name in zipped.namelist()},
                             {name: text.encode().decode("latin-1") for name, text in self.files.items()})

        # The same inputs make the same package.
        self.assertEqual(run("pack", self.key, self.addon, self.crx).returncode, 0)
        self.assertEqual(open(self.crx, "rb").read(), data)

    def test_the_private_key_is_kept_and_never_printed(self):
        before = open(self.key, "rb").read()
        self.assertEqual(run("throwaway-key", self.key).returncode, 0)
        self.assertEqual(open(self.key, "rb").read(), before)
        self.assertEqual(stat.S_IMODE(os.stat(self.key).st_mode), 0o600)
        for result in (run("identity", self.key), run("pack", self.key, self.addon, self.crx)):
            self.assertNotIn("PRIVATE", result.stdout + result.stderr)

    def test_refusals_leave_no_package(self):
        other = os.path.join(self.folder.name, "other.pem")
        run("throwaway-key", other)
        elliptic = os.path.join(self.folder.name, "ec.pem")
        with open(elliptic, "wb") as out:
            out.write(ec.generate_private_key(ec.SECP256R1()).private_bytes(
                serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()))
        garbage = os.path.join(self.folder.name, "garbage.pem")
        with open(garbage, "w") as out:
            out.write("not a key")
        empty = os.path.join(self.folder.name, "empty")
        os.makedirs(empty)
        cases = [
            ("a key other than the manifest's", other, self.addon, "names another key"),
            ("a missing key", os.path.join(self.folder.name, "none.pem"), self.addon, "cannot read"),
            ("not a key", garbage, self.addon, "not an unencrypted PEM"),
            ("not RSA", elliptic, self.addon, "not an RSA key"),
            ("no manifest", self.key, empty, "no readable manifest.json"),
        ]
        for what, key, folder, message in cases:
            with self.subTest(what):
                result = run("pack", key, folder, self.crx)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(self.crx))
        self.assertEqual(run("pack", self.key).returncode, 2)


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
