#!/usr/bin/env python3
"""What the end-to-end runs of the locked program need beyond plain signing, done with `openssl`:

  stamp FILE... --tsa-cert PEM --tsa-key KEY
      Each FILE, signed by sign_appended.py, gets an RFC 3161 timestamp from now: `openssl ts`
      answers as the time-stamping authority (the certificate PEM, the key KEY) for the
      signature's value, and its token joins the signer's unsigned attributes, where a
      Windows signature carries it too.
  backdate SIGNATURE --key KEY --at TIME
      The detached signature SIGNATURE (made by `openssl cms -sign` with its default
      attributes) claims TIME (UTCTime, YYMMDDhhmmssZ) as its signing time, its attributes
      signed again with KEY: a signature as the publisher made it back then.
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "trust"))
from make_fixtures import (RFC3161_TIMESTAMP_OID, SIGNING_TIME_OID, add_unsigned_attribute, attribute,  # noqa: E402
                           der, der_children, der_content, der_oid, edited_signature, split_appended,
                           write_appended)

TSA_CONFIG = """\
[tsa]
default_tsa = end_to_end
[end_to_end]
serial = {work}/serial
signer_digest = sha256
digests = sha256
default_policy = 1.3.6.1.4.1.55555.2
accuracy = secs:1
ess_cert_id_alg = sha256
"""


def openssl(*arguments, data=None):
    result = subprocess.run(["openssl", *arguments], input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.exit("failed: openssl %s\n%s" % (" ".join(arguments), result.stderr.decode(errors="replace")))
    return result.stdout


def timestamp_token(value, certificate, key):
    """The DER token of an RFC 3161 answer, made now, for the SHA-256 digest of VALUE."""
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "tsa.cnf"), "w") as config:
            config.write(TSA_CONFIG.format(work=work))
        with open(os.path.join(work, "serial"), "w") as serial:
            serial.write("01\n")
        with open(os.path.join(work, "value"), "wb") as stamped:
            stamped.write(value)
        query, token = os.path.join(work, "query.tsq"), os.path.join(work, "token.der")
        openssl("ts", "-query", "-data", os.path.join(work, "value"), "-sha256", "-cert", "-no_nonce", "-out", query)
        openssl("ts", "-reply", "-config", os.path.join(work, "tsa.cnf"), "-queryfile", query, "-signer", certificate,
                "-inkey", key, "-token_out", "-out", token)
        with open(token, "rb") as answer:
            return answer.read()


def stamp(arguments):
    for path in arguments.files:
        content, signature = split_appended(path)

        def add_token(signer):
            if signer[-1][0] != 0x04:
                sys.exit("%s: the signature is timestamped already or carries other unsigned attributes" % path)
            token = timestamp_token(der_content(signer[-1]), arguments.tsa_cert, arguments.tsa_key)
            add_unsigned_attribute(attribute(RFC3161_TIMESTAMP_OID, token))(signer)

        write_appended(path, content, edited_signature(signature, add_token))


def backdate(arguments):
    with open(arguments.signature, "rb") as signature_file:
        signature = signature_file.read()

    def sign_again(signer):
        at = next(index for index, part in enumerate(signer) if part[0] == 0xA0)
        if signer[-1][0] != 0x04:
            sys.exit("%s: the signature carries unsigned attributes" % arguments.signature)
        attributes = der_children(der_content(signer[at]))
        times = [index for index, part in enumerate(attributes)
                 if der_children(der_content(part))[0] == der_oid(SIGNING_TIME_OID)]
        if len(times) != 1:
            sys.exit("%s: no signing time to change" % arguments.signature)
        attributes[times[0]] = attribute(SIGNING_TIME_OID, der(0x17, arguments.at.encode()))
        # A SET OF in DER is sorted; the signature covers the set as a SET, not as [0].
        attributes = b"".join(sorted(attributes))
        signer[at] = der(0xA0, attributes)
        signer[-1] = der(0x04, openssl("dgst", "-sha256", "-sign", arguments.key, data=der(0x31, attributes)))

    with open(arguments.signature, "wb") as out:
        out.write(edited_signature(signature, sign_again))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    stamp_command = commands.add_parser("stamp")
    stamp_command.add_argument("files", nargs="+")
    stamp_command.add_argument("--tsa-cert", required=True)
    stamp_command.add_argument("--tsa-key", required=True)
    stamp_command.set_defaults(run=stamp)
    backdate_command = commands.add_parser("backdate")
    backdate_command.add_argument("signature")
    backdate_command.add_argument("--key", required=True)
    backdate_command.add_argument("--at", required=True)
    backdate_command.set_defaults(run=backdate)
    arguments = parser.parse_args()
    arguments.run(arguments)


if __name__ == "__main__":
    main()
