#!/usr/bin/env python3
"""Signs a file the way the updater verifies files that are not Windows executables: the
content, a DER PKCS#7 detached signature over it, the 12-byte signature information block
(id type 2, big-endian signature length) and the marker "~Module signature appended~\\n"
(the Linux kernel's module-signature layout).

Usage: sign_appended.py CONTENT OUTPUT --signer CERT.pem --key KEY.pem [--chain CERTS.pem]
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

MARKER = b"~Module signature appended~\n"


def append_signature(content_path, output, signer_certificate, signer_key, extra_certificates=None,
                     attributes=False, digest="sha256", certificates=True, detached=True):
    with tempfile.TemporaryDirectory() as work:
        signature_path = os.path.join(work, "signature.p7s")
        command = ["openssl", "cms", "-sign", "-binary", "-outform", "DER", "-md", digest, "-in", content_path,
                   "-out", signature_path, "-signer", signer_certificate, "-inkey", signer_key]
        if not attributes:
            command.append("-noattr")
        if extra_certificates:
            command += ["-certfile", extra_certificates]
        if not certificates:
            command.append("-nocerts")
        if not detached:
            command.append("-nodetach")
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            sys.exit("failed: %s\n%s" % (" ".join(command), result.stdout.decode(errors="replace")))
        with open(signature_path, "rb") as signature_file:
            signature = signature_file.read()
    with open(output, "wb") as out, open(content_path, "rb") as content:
        shutil.copyfileobj(content, out, 1 << 20)
        out.write(signature)
        out.write(struct.pack(">BBBBB3xI", 0, 0, 2, 0, 0, len(signature)))
        out.write(MARKER)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("content")
    parser.add_argument("output")
    parser.add_argument("--signer", required=True, help="the signer's certificate (PEM)")
    parser.add_argument("--key", required=True, help="the signer's private key (PEM)")
    parser.add_argument("--chain", help="further certificates to carry in the signature (PEM)")
    arguments = parser.parse_args()
    append_signature(arguments.content, arguments.output, arguments.signer, arguments.key, arguments.chain)


if __name__ == "__main__":
    main()
