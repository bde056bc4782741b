#!/usr/bin/env python3
"""Makes the signature-test fixtures in a folder: a test PKI made with `openssl`, tiny PE32+
images and installer packages (made with `wixl`) signed with `osslsigncode`, and scripts with
an appended PKCS#7 signature made with `openssl cms`, information pages with detached
signatures beside them, each fixture a good file or one damaged in one known way; and files
with their SHA-256 digests as `sha256sum` gives them.

Usage: make_fixtures.py FOLDER [--big-pe MIB --big-script MIB]

FOLDER/anchors.pem holds the certificates to trust, FOLDER/root.pem the test root alone (for
`osslsigncode verify -CAfile`). Keys stay in FOLDER/pki. FOLDER/complete is written last.
"""

import argparse
import calendar
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compound_file  # noqa: E402
import installer_package  # noqa: E402
import sign_appended as appended_signature  # noqa: E402

CA_CONFIG = """\
[ca]
default_ca = test_ca
[test_ca]
database = {pki}/index.txt
new_certs_dir = {pki}/issued
serial = {pki}/serial
default_md = sha256
policy = any_name
unique_subject = no
copy_extensions = none
[any_name]
commonName = supplied
organizationName = optional
[root_ca]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[netscape_type_root_ca]
basicConstraints = critical,CA:true
keyUsage = critical,digitalSignature,keyCertSign,cRLSign
extendedKeyUsage = codeSigning
nsCertType = critical,client,server,email,objsign,sslCA,emailCA,objCA
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[issuing_ca]
basicConstraints = critical,CA:true,pathlen:0
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[web_ca]
basicConstraints = critical,CA:true,pathlen:0
keyUsage = critical,keyCertSign,cRLSign
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[code_signer]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[mail_signer]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = emailProtection
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[self_code_signer]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
[timestamp_authority]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
"""

LONG_AGO, FAR_AHEAD = "20190101000000Z", "20450101000000Z"
# The expired publisher's certificate was good in 2020 only.
EXPIRED_FROM, EXPIRED_UNTIL = "20200101000000Z", "20210101000000Z"
# The future publisher's certificate becomes good long after any run of these tests.
NOT_YET_FROM = "20440101000000Z"
SIGNED_IN_2020 = 1590969600  # 2020-06-01
# The times good timestamps vouch for, each apart from the others and from the signing time
# the signer claims, so that a test can tell which one a verifier reports.
STAMPED_IN_2020 = 1591014896  # 2020-06-01T12:34:56Z, in RFC 3161 tokens
COUNTERSIGNED_IN_2020 = "200701093000Z"  # 2020-07-01T09:30:00Z, in counter-signatures
STAMPED_IN_2022 = 1640995200  # 2022-01-01, after the expired certificate ended

MODULE_SIGNATURE_MARKER = appended_signature.MARKER

CONTENT_TYPE_OID = "1.2.840.113549.1.9.3"
SIGNING_TIME_OID = "1.2.840.113549.1.9.5"
COUNTER_SIGNATURE_OID = "1.2.840.113549.1.9.6"
RFC3161_TIMESTAMP_OID = "1.3.6.1.4.1.311.3.3.1"
NESTED_SIGNATURE_OID = "1.3.6.1.4.1.311.2.4.1"
# What a polyglot would carry in an unsigned attribute: 80 bytes of script for a host that
# looks for it behind binary data, under an attribute type of no meaning.
SCRIPT_ATTRIBUTE_OID = "1.3.6.1.4.1.55555.1"
SCRIPT = b'<script>new ActiveXObject("WScript.Shell").Run("calc.exe");close()</script>\r\n\r\n\n'


def run(*command, cwd=None):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=cwd)
    if result.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), result.stdout.decode(errors="replace")))


class Pki:
    """A small CA that issues certificates with fixed validity periods."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(os.path.join(folder, "issued"))
        open(os.path.join(folder, "index.txt"), "w").close()
        with open(os.path.join(folder, "serial"), "w") as serial:
            serial.write("1000\n")
        self.config = os.path.join(folder, "ca.cnf")
        with open(self.config, "w") as config:
            config.write(CA_CONFIG.format(pki=folder))

    def path(self, name, suffix):
        return os.path.join(self.folder, name + suffix)

    def issue(self, name, subject, extensions, issuer=None, start=LONG_AGO, end=FAR_AHEAD):
        """Makes NAME.key and NAME.pem; issuer None makes a self-signed certificate."""
        key, request, certificate = self.path(name, ".key"), self.path(name, ".csr"), self.path(name, ".pem")
        run("openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request,
            "-subj", subject)
        signing = ["-selfsign", "-keyfile", key] if issuer is None else \
            ["-cert", self.path(issuer, ".pem"), "-keyfile", self.path(issuer, ".key")]
        run("openssl", "ca", "-config", self.config, "-batch", "-notext", "-in", request, "-out", certificate,
            "-startdate", start, "-enddate", end, "-extensions", extensions, *signing)
        return certificate

    def bundle(self, output, *names):
        with open(output, "wb") as out:
            for name in names:
                with open(self.path(name, ".pem"), "rb") as part:
                    out.write(part.read())
        return output


def write_pe(path, code_size=0x200, pe32=False):
    """A valid PE32+ (or PE32) console image: one .text section (xor eax,eax; ret, then filler)
    and data after the section that is not 8-aligned. Written in pieces, so that big images
    are never held whole."""
    file_alignment, section_alignment = 0x200, 0x1000
    raw_size = (code_size + file_alignment - 1) // file_alignment * file_alignment
    virtual_size = (raw_size + section_alignment - 1) // section_alignment * section_alignment
    dos = bytearray(64)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 0x40)
    optional_size = 224 if pe32 else 240
    coff = struct.pack("<HHIIIHH", 0x14C if pe32 else 0x8664, 1, 0, 0, 0, optional_size, 0x0102 if pe32 else 0x0022)
    if pe32:
        optional = struct.pack("<HBBIIIIIII", 0x10B, 14, 0, raw_size, 0, 0, 0x1000, 0x1000, 0, 0x400000)
        sizes = "IIII"
    else:
        optional = struct.pack("<HBBIIIIIQ", 0x20B, 14, 0, raw_size, 0, 0, 0x1000, 0x1000, 0x140000000)
        sizes = "QQQQ"
    optional += struct.pack("<IIHHHHHHIIIIHH" + sizes + "II", section_alignment, file_alignment,
                            6, 0, 0, 0, 6, 0, 0, 0x1000 + virtual_size, 0x200, 0, 3, 0x8160,
                            0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    optional += bytes(16 * 8)
    assert len(optional) == optional_size
    section = struct.pack("<8sIIIIIIHHI", b".text", code_size, 0x1000, raw_size, 0x200, 0, 0, 0, 0, 0x60000020)
    headers = bytes(dos) + b"PE\0\0" + coff + optional + section
    block = b"\x31\xc0\xc3" + bytes((index * 7) & 0xFF for index in range(3, min(raw_size, 1 << 20)))
    with open(path, "wb") as out:
        out.write(headers + bytes(0x200 - len(headers)))
        remaining = raw_size
        while remaining > 0:
            piece = min(remaining, len(block))
            out.write(block[:piece])
            remaining -= piece
        out.write(b"overlay, not 8-aligned")


def certificate_table(path):
    """Offset of the certificate-table directory entry, table offset and table size."""
    with open(path, "rb") as image:
        data = image.read(4096)
    pe_offset = struct.unpack_from("<I", data, 0x3C)[0]
    entry = pe_offset + 24 + 112 + 4 * 8
    offset, size = struct.unpack_from("<II", data, entry)
    return entry, offset, size


def der_length(data, at):
    """Total length of the DER element at data[at]."""
    first = data[at + 1]
    if first < 0x80:
        return 2 + first
    count = first & 0x7F
    return 2 + count + int.from_bytes(data[at + 2:at + 2 + count], "big")


def der(tag, content):
    """One DER element."""
    size = len(content)
    if size < 0x80:
        return bytes([tag, size]) + content
    length = size.to_bytes((size.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(length)]) + length + content


def der_children(content):
    """The elements inside a constructed element's content."""
    children, at = [], 0
    while at < len(content):
        end = at + der_length(content, at)
        children.append(content[at:end])
        at = end
    return children


def der_content(element):
    first = element[1]
    return element[2 + (first & 0x7F if first & 0x80 else 0):]


def der_oid(text):
    numbers = [int(part) for part in text.split(".")]
    encoded = bytearray([numbers[0] * 40 + numbers[1]])
    for number in numbers[2:]:
        chunk = [number & 0x7F]
        number >>= 7
        while number:
            chunk.append(0x80 | (number & 0x7F))
            number >>= 7
        encoded += bytes(reversed(chunk))
    return der(0x06, bytes(encoded))


def attribute(oid, value):
    return der(0x30, der_oid(oid) + der(0x31, value))


def pe_signature(path):
    """The bytes of the image at PATH and the DER signature in its certificate table."""
    with open(path, "rb") as image:
        data = image.read()
    entry, offset, size = certificate_table(path)
    return data, data[offset + 8:offset + 8 + der_length(data, offset + 8)]


def write_pe_signature(source, output, signature):
    """The image at SOURCE with SIGNATURE in place of its own."""
    with open(source, "rb") as image:
        data = image.read()
    entry, offset, size = certificate_table(source)
    padding = bytes(-len(signature) % 8)
    table = struct.pack("<IHH", 8 + len(signature) + len(padding), 0x0200, 2) + signature + padding
    image = bytearray(data[:offset] + table)
    struct.pack_into("<I", image, entry + 4, len(table))
    with open(output, "wb") as out:
        out.write(image)


def edited_signature(signature, edit_signer=None, edit_parts=None):
    """SIGNATURE (a ContentInfo of SignedData) with the children of its first SignerInfo
    changed in place by EDIT_SIGNER and then the children of the SignedData by EDIT_PARTS."""
    content_type, parts = signed_data_parts(signature)
    if edit_signer:
        signer_infos = der_children(der_content(parts[-1]))
        signer = der_children(der_content(signer_infos[0]))
        edit_signer(signer)
        signer_infos[0] = der(0x30, b"".join(signer))
        parts[-1] = der(0x31, b"".join(signer_infos))
    if edit_parts:
        edit_parts(parts)
    return signed_data(content_type, parts)


def edit_pe_signature(source, output, edit_signer=None, edit_parts=None):
    data, signature = pe_signature(source)
    write_pe_signature(source, output, edited_signature(signature, edit_signer, edit_parts))


def add_unsigned_attribute(encoded_attribute):
    """A signer edit: ENCODED_ATTRIBUTE joins the signer's unsigned attributes."""
    def edit(signer):
        if signer[-1][0] == 0xA1:
            signer[-1] = der(0xA1, der_content(signer[-1]) + encoded_attribute)
        else:
            signer.append(der(0xA1, encoded_attribute))
    return edit


def in_unsigned_attribute(oid, edit_signer=None, edit_parts=None):
    """A signer edit: the signature held in the signer's unsigned attribute OID (a nested
    signature, a timestamp token) edited as edited_signature does."""
    def edit(signer):
        attributes = der_children(der_content(signer[-1]))
        for index, part in enumerate(attributes):
            if der_children(der_content(part))[0] == der_oid(oid):
                inner = der_children(der_content(der_children(der_content(part))[1]))[0]
                attributes[index] = attribute(oid, edited_signature(inner, edit_signer, edit_parts))
        signer[-1] = der(0xA1, b"".join(attributes))
    return edit


def stamp_the_stamp(signer):
    """A signer edit: the signer's RFC 3161 timestamp attribute copied into its own token."""
    stamp = next(part for part in der_children(der_content(signer[-1]))
                 if der_children(der_content(part))[0] == der_oid(RFC3161_TIMESTAMP_OID))
    in_unsigned_attribute(RFC3161_TIMESTAMP_OID, add_unsigned_attribute(stamp))(signer)


def add_certificates(*paths):
    """A SignedData edit: the certificates of PATHS (PEM) join its certificate set."""
    certificates = b"".join(subprocess.run(["openssl", "x509", "-in", path, "-outform", "DER"], stdout=subprocess.PIPE,
                                           check=True).stdout for path in paths)

    def edit(parts):
        at = next(index for index, part in enumerate(parts) if part[0] == 0xA0)
        parts[at] = der(0xA0, der_content(parts[at]) + certificates)
    return edit


def add_revocation_list(crl_path):
    """A SignedData edit: the CRL at CRL_PATH (DER) as its revocation list."""
    with open(crl_path, "rb") as crl:
        encoded = crl.read()

    def edit(parts):
        at = next(index for index, part in enumerate(parts) if part[0] == 0xA0) + 1
        parts.insert(at, der(0xA1, encoded))
    return edit


def add_counter_signature(pki, signed, output, authority, signing_time):
    """A legacy Authenticode timestamp: a PKCS#9 counter-signature (a SignerInfo over the
    signer's signature value, its signing time a signed attribute) added to the unsigned
    attributes of the signature in SIGNED, the authority's certificate to its certificates."""
    data, signature = pe_signature(signed)
    content_type, signed_data = signed_data_parts(signature)
    signer_infos = der_children(der_content(signed_data[-1]))
    signer = der_children(der_content(signer_infos[0]))
    signature_value = der_content(signer[-1])

    attributes = sorted([
        attribute(CONTENT_TYPE_OID, der_oid("1.2.840.113549.1.7.1")),
        attribute(SIGNING_TIME_OID, der(0x17, signing_time.encode())),
        attribute("1.2.840.113549.1.9.4", der(0x04, hashlib.sha256(signature_value).digest())),
    ])
    signed_attributes = os.path.join(pki.folder, "counter-attributes.der")
    with open(signed_attributes, "wb") as out:
        out.write(der(0x31, b"".join(attributes)))
    counter_value = subprocess.run(["openssl", "dgst", "-sha256", "-sign", pki.path(authority, ".key"),
                                    signed_attributes], stdout=subprocess.PIPE, check=True).stdout
    certificate = subprocess.run(["openssl", "x509", "-in", pki.path(authority, ".pem"), "-outform", "DER"],
                                 stdout=subprocess.PIPE, check=True).stdout
    tbs = der_children(der_content(der_children(der_content(certificate))[0]))
    serial, issuer = tbs[1], tbs[3]
    algorithm = lambda oid: der(0x30, der_oid(oid) + der(0x05, b""))
    counter = der(0x30, der(0x02, b"\x01") + der(0x30, issuer + serial) + algorithm("2.16.840.1.101.3.4.2.1")
                  + der(0xA0, b"".join(attributes)) + algorithm("1.2.840.113549.1.1.1") + der(0x04, counter_value))
    edit_pe_signature(signed, output, add_unsigned_attribute(attribute(COUNTER_SIGNATURE_OID, counter)),
                      add_certificates(pki.path(authority, ".pem")))


def changed(source, target, edit):
    with open(source, "rb") as original:
        data = bytearray(original.read())
    edit(data)
    with open(target, "wb") as out:
        out.write(data)


def flip(at):
    def edit(data):
        data[at if at >= 0 else len(data) + at] ^= 0x55
    return edit


def sign_authenticode(pki, unsigned, output, signer, chain, digest="sha256", timestamp_at=None,
                      timestamp_authority=None, cross_certificates=None, nest=False):
    """A PE image or an installer package signed with osslsigncode. NEST adds the signature as a
    nested one to a signed file; CROSS_CERTIFICATES (PEM) join the signature's certificates."""
    command = ["osslsigncode", "sign", "-certs", chain, "-key", pki.path(signer, ".key"), "-h", digest,
               "-n", "Test installer"]
    if cross_certificates:
        command += ["-ac", cross_certificates]
    if nest:
        command.append("-nest")
    if signer == "expired":
        command += ["-time", str(SIGNED_IN_2020)]
    if timestamp_at:
        command += ["-TSA-certs", pki.path(timestamp_authority, ".pem"), "-TSA-key",
                    pki.path(timestamp_authority, ".key"), "-TSA-time", str(timestamp_at)]
    run(*command, "-in", unsigned, "-out", output)


def append_signature(pki, content_path, output, signer, **options):
    """content | DER PKCS#7 | module_signature info | marker, as the kernel's sign-file lays it out."""
    appended_signature.append_signature(content_path, output, pki.path(signer, ".pem"), pki.path(signer, ".key"),
                                        **options)


def split_appended(path):
    """The content and the DER signature of a file with an appended signature."""
    with open(path, "rb") as signed:
        data = signed.read()
    info = len(data) - len(MODULE_SIGNATURE_MARKER) - 12
    size = struct.unpack_from(">I", data, info + 8)[0]
    return data[:info - size], data[info - size:info]


def write_appended(path, content, signature):
    """CONTENT, SIGNATURE and the trailer that describes it, as sign_appended.py lays it out."""
    with open(path, "wb") as out:
        out.write(content + signature + struct.pack(">BBBBB3xI", 0, 0, 2, 0, 0, len(signature))
                  + MODULE_SIGNATURE_MARKER)


def signed_data_parts(signature):
    """The ContentInfo's content type and the children of its SignedData."""
    content_type, explicit = der_children(der_content(signature))
    return content_type, der_children(der_content(der_content(explicit)))


def signed_data(content_type, parts):
    return der(0x30, content_type + der(0xA0, der(0x30, b"".join(parts))))


def with_two_signers(source, output):
    """The signature of SOURCE with its one SignerInfo present twice: each of them valid."""
    content, signature = split_appended(source)
    content_type, parts = signed_data_parts(signature)
    signer = der_children(der_content(parts[-1]))[0]
    parts[-1] = der(0x31, signer + signer)
    write_appended(output, content, signed_data(content_type, parts))


def with_signed_attributes(pki, signer, key_name, replacements, digest="sha256"):
    """The children of the SignerInfo SIGNER (one without unsigned attributes) with the values
    of its signed attributes of the types in REPLACEMENTS (OID text: encoded value) replaced and
    the attributes signed again with KEY_NAME's key and DIGEST."""
    signer = list(signer)
    at = next(index for index, part in enumerate(signer) if part[0] == 0xA0)

    def replaced(part):
        oid = der_children(der_content(part))[0]
        return next((attribute(key, value) for key, value in replacements.items() if der_oid(key) == oid), part)

    attributes = sorted(replaced(part) for part in der_children(der_content(signer[at])))
    signer[at] = der(0xA0, b"".join(attributes))
    signed_attributes = os.path.join(pki.folder, "signed-attributes.der")
    with open(signed_attributes, "wb") as out:
        out.write(der(0x31, b"".join(attributes)))
    signer[-1] = der(0x04, subprocess.run(["openssl", "dgst", "-" + digest, "-sign", pki.path(key_name, ".key"),
                                           signed_attributes], stdout=subprocess.PIPE, check=True).stdout)
    return signer


def with_signed_content_type(pki, source, output, signer_name, oid):
    """The signature of SOURCE (made with signed attributes) with its content-type attribute
    set to OID and the attributes signed again by the signer: valid but for that claim."""
    content, signature = split_appended(source)
    content_type, parts = signed_data_parts(signature)
    signer = der_children(der_content(der_children(der_content(parts[-1]))[0]))
    signer = with_signed_attributes(pki, signer, signer_name, {CONTENT_TYPE_OID: der_oid(oid)})
    parts[-1] = der(0x31, der(0x30, b"".join(signer)))
    write_appended(output, content, signed_data(content_type, parts))


def make_pki(folder):
    pki = Pki(os.path.join(folder, "pki"))
    pki.issue("root", "/CN=Test Root CA/O=Updater Tests", "root_ca")
    pki.issue("issuing", "/CN=Test Code Signing CA/O=Updater Tests", "issuing_ca", "root")
    pki.issue("publisher", "/CN=Test Publisher/O=Updater Tests", "code_signer", "issuing")
    pki.issue("mailer", "/CN=Test Mail Signer/O=Updater Tests", "mail_signer", "issuing")
    pki.issue("expired", "/CN=Test Expired Publisher/O=Updater Tests", "code_signer", "issuing",
              EXPIRED_FROM, EXPIRED_UNTIL)
    pki.issue("future", "/CN=Test Future Publisher/O=Updater Tests", "code_signer", "issuing",
              NOT_YET_FROM, FAR_AHEAD)
    pki.issue("tsa", "/CN=Test Timestamp Authority/O=Updater Tests", "timestamp_authority", "root")
    pki.issue("web", "/CN=Test Web CA/O=Updater Tests", "web_ca", "root")
    pki.issue("web-publisher", "/CN=Test Web Publisher/O=Updater Tests", "code_signer", "web")
    pki.issue("direct", "/CN=Test Direct Publisher/O=Updater Tests", "self_code_signer")
    pki.issue("other-root", "/CN=Other Root CA/O=Elsewhere", "root_ca")
    pki.issue("other-publisher", "/CN=Other Publisher/O=Elsewhere", "code_signer", "other-root")
    pki.issue("other-tsa", "/CN=Other Timestamp Authority/O=Elsewhere", "timestamp_authority", "other-root")
    # A root that marks its Netscape certificate type critical, as Debian's Secure Boot CA does.
    pki.issue("netscape-type-root", "/CN=Test Netscape Type Root CA/O=Updater Tests", "netscape_type_root_ca")
    pki.issue("netscape-type-publisher", "/CN=Test Netscape Type Publisher/O=Updater Tests", "code_signer",
              "netscape-type-root")
    pki.bundle(os.path.join(folder, "anchors.pem"), "root", "direct")
    pki.bundle(pki.path("publisher-to-root", ".chain"), "publisher", "issuing", "root")
    pki.bundle(pki.path("issuing-to-root", ".pem"), "issuing", "root")
    pki.bundle(pki.path("issuing-and-other-root", ".pem"), "issuing", "other-root")
    crl = pki.path("issuing", ".crl.pem")
    run("openssl", "ca", "-config", pki.config, "-batch", "-gencrl", "-crldays", "30", "-cert", pki.path("issuing", ".pem"),
        "-keyfile", pki.path("issuing", ".key"), "-out", crl)
    run("openssl", "crl", "-in", crl, "-outform", "DER", "-out", pki.path("issuing", ".crl"))
    pki.bundle(os.path.join(folder, "root.pem"), "root")
    for name, parts in {"publisher": ("publisher", "issuing"), "mailer": ("mailer", "issuing"),
                        "expired": ("expired", "issuing"), "web-publisher": ("web-publisher", "web"),
                        "netscape-type-publisher": ("netscape-type-publisher",),
                        "other-publisher": ("other-publisher",)}.items():
        pki.bundle(pki.path(name, ".chain"), *parts)
    return pki


def make_pe_fixtures(pki, folder):
    pe = os.path.join(folder, "pe")
    os.makedirs(pe)
    unsigned = os.path.join(pe, "unsigned.exe")
    write_pe(unsigned)

    def sign(name, signer, **options):
        output = os.path.join(pe, name)
        sign_authenticode(pki, unsigned, output, signer, pki.path(signer, ".chain"), **options)
        return output

    valid = sign("valid.exe", "publisher")
    unsigned32 = os.path.join(pe, "unsigned-pe32.exe")
    write_pe(unsigned32, pe32=True)
    sign_authenticode(pki, unsigned32, os.path.join(pe, "valid-pe32.exe"), "publisher", pki.path("publisher", ".chain"))
    changed(os.path.join(pe, "valid-pe32.exe"), os.path.join(pe, "code-changed-pe32.exe"), flip(0x205))
    sign("valid-sha384.exe", "publisher", digest="sha384")
    sign("valid-sha512.exe", "publisher", digest="sha512")
    sign("sha1.exe", "publisher", digest="sha1")
    sign("untrusted.exe", "other-publisher")
    sign("no-code-signing.exe", "mailer")
    sign("web-ca.exe", "web-publisher")
    sign("netscape-type-root.exe", "netscape-type-publisher")
    sign("expired-timestamped.exe", "expired", timestamp_at=STAMPED_IN_2020, timestamp_authority="tsa")
    sign("expired-timestamped-late.exe", "expired", timestamp_at=STAMPED_IN_2022, timestamp_authority="tsa")
    expired = sign("expired.exe", "expired")
    sign("expired-timestamp-untrusted.exe", "expired", timestamp_at=STAMPED_IN_2020, timestamp_authority="other-tsa")
    add_counter_signature(pki, expired, os.path.join(pe, "expired-countersigned.exe"), "tsa", COUNTERSIGNED_IN_2020)
    add_counter_signature(pki, expired, os.path.join(pe, "expired-countersigned-late.exe"), "tsa", "220101000000Z")
    add_counter_signature(pki, expired, os.path.join(pe, "expired-countersigned-untrusted.exe"), "other-tsa",
                          COUNTERSIGNED_IN_2020)

    # What real signers add beside the signature, then bytes that no digest covers added to
    # it, at the top level, in a timestamp token and in a nested signature.
    script = add_unsigned_attribute(attribute(SCRIPT_ATTRIBUTE_OID, der(0x04, SCRIPT)))
    other_root = pki.path("other-root", ".pem")
    sign_authenticode(pki, unsigned, os.path.join(pe, "with-root.exe"), "publisher",
                      pki.path("publisher-to-root", ".chain"))
    timestamped = sign("timestamped.exe", "publisher", timestamp_at=STAMPED_IN_2020, timestamp_authority="tsa")
    nested = os.path.join(pe, "nested.exe")
    sign_authenticode(pki, valid, nested, "publisher", pki.path("publisher", ".chain"), digest="sha384", nest=True)
    sign_authenticode(pki, nested, os.path.join(pe, "nested-twice.exe"), "publisher", pki.path("publisher", ".chain"),
                      digest="sha512", nest=True)
    edit_pe_signature(valid, os.path.join(pe, "script-attribute.exe"), script)
    run("osslsigncode", "add", "-addUnauthenticatedBlob", "-in", valid, "-out", os.path.join(pe, "unauthenticated-blob.exe"))
    sign("extra-certificate.exe", "publisher", cross_certificates=other_root)
    edit_pe_signature(valid, os.path.join(pe, "revocation-list.exe"), edit_parts=add_revocation_list(pki.path("issuing", ".crl")))
    add_counter_signature(pki, os.path.join(pe, "expired-countersigned.exe"), os.path.join(pe, "countersigned-twice.exe"),
                          "tsa", COUNTERSIGNED_IN_2020)
    edit_pe_signature(timestamped, os.path.join(pe, "timestamp-script-attribute.exe"),
                      in_unsigned_attribute(RFC3161_TIMESTAMP_OID, script))
    # A token stamped in turn carries bytes its authority's signature does not cover.
    edit_pe_signature(timestamped, os.path.join(pe, "timestamp-stamped.exe"), stamp_the_stamp)
    edit_pe_signature(timestamped, os.path.join(pe, "timestamp-extra-certificate.exe"),
                      in_unsigned_attribute(RFC3161_TIMESTAMP_OID, edit_parts=add_certificates(other_root)))
    edit_pe_signature(nested, os.path.join(pe, "nested-script-attribute.exe"),
                      in_unsigned_attribute(NESTED_SIGNATURE_OID, script))
    sign_authenticode(pki, valid, os.path.join(pe, "nested-extra-certificate.exe"), "publisher",
                      pki.path("publisher", ".chain"), digest="sha384", nest=True, cross_certificates=other_root)

    entry, offset, size = certificate_table(valid)
    signature_end = offset + 8 + der_length(open(valid, "rb").read(), offset + 8)

    def table(new_offset, new_size):
        return lambda data: struct.pack_into("<II", data, entry, new_offset, new_size)

    def junk_after_signature(data):
        # Inside the entry's own length, where `osslsigncode verify` does not look.
        data.extend(b"JUNK" * 4)
        struct.pack_into("<I", data, entry + 4, size + 16)
        struct.pack_into("<I", data, offset, size + 16)

    def second_entry(data):
        data.extend(struct.pack("<IHH", 16, 0x0200, 2) + b"JUNKJUNK")
        struct.pack_into("<I", data, entry + 4, size + 16)

    changed(valid, os.path.join(pe, "code-changed.exe"), flip(0x205))
    changed(valid, os.path.join(pe, "overlay-changed.exe"), flip(0x402))
    changed(valid, os.path.join(pe, "header-changed.exe"), flip(0x4E))
    changed(valid, os.path.join(pe, "checksum-changed.exe"), flip(0x40 + 24 + 64))
    # The signer's signature value is the last element of a signature without timestamp.
    changed(valid, os.path.join(pe, "signature-changed.exe"), flip(signature_end - 20))
    changed(valid, os.path.join(pe, "junk-in-table.exe"), junk_after_signature)
    changed(valid, os.path.join(pe, "second-entry.exe"), second_entry)
    changed(valid, os.path.join(pe, "data-appended.exe"), lambda data: data.extend(b"appended after signing\n"))
    changed(valid, os.path.join(pe, "truncated.exe"), lambda data: data.__delitem__(slice(-100, None)))
    changed(valid, os.path.join(pe, "table-offset-outside.exe"), table(offset + 0x10000, size))
    changed(valid, os.path.join(pe, "table-size-outside.exe"), table(offset, 0xFFFFFFF8))
    changed(valid, os.path.join(pe, "table-in-image.exe"), table(0x200, size))
    changed(valid, os.path.join(pe, "table-misaligned.exe"), table(offset + 1, size - 1))

    def oversized_table(data):
        # One entry whose length claims more than any signature needs, to the file's end.
        data.extend(bytes(1 << 20))
        struct.pack_into("<I", data, entry + 4, size + (1 << 20))
        struct.pack_into("<I", data, offset, size + (1 << 20))

    changed(valid, os.path.join(pe, "signature-too-large.exe"), oversized_table)
    changed(valid, os.path.join(pe, "pe-header-outside.exe"), lambda data: struct.pack_into("<I", data, 0x3C, 0xFFFFFFF0))
    changed(valid, os.path.join(pe, "optional-header-size.exe"),
            lambda data: struct.pack_into("<H", data, 0x40 + 4 + 16, 0xFFFF))
    changed(valid, os.path.join(pe, "certificate-type.exe"), lambda data: struct.pack_into("<H", data, offset + 6, 1))
    changed(valid, os.path.join(pe, "certificate-revision.exe"),
            lambda data: struct.pack_into("<H", data, offset + 4, 0x100))


# Who may time-stamp the signature of a publisher whose certificate has expired: only an
# authority with the time-stamping usage along its whole chain to the anchors, valid when it
# stamped, over this signature's own value. Each file below is the expired publisher's image
# stamped in the certificate's lifetime, wrong in one of these ways only.
STAMPING_AUTHORITY_FROM = EXPIRED_UNTIL  # an authority that began after the time it claims


def with_timestamp_of(source, target, output):
    """TARGET's signature with the unsigned attributes (its timestamp) of SOURCE's signer, and
    the certificates of SOURCE that TARGET lacks: a timestamp moved to another signature."""
    _, source_parts = signed_data_parts(pe_signature(source)[1])
    source_signer = der_children(der_content(der_children(der_content(source_parts[-1]))[0]))
    source_certificates = der_children(der_content(next(part for part in source_parts if part[0] == 0xA0)))

    def take_timestamp(signer):
        assert signer[-1][0] == 0x04, "the target is stamped already"
        signer.append(next(part for part in source_signer if part[0] == 0xA1))

    def take_certificates(parts):
        at = next(index for index, part in enumerate(parts) if part[0] == 0xA0)
        certificates = der_children(der_content(parts[at]))
        parts[at] = der(0xA0, b"".join(certificates + [c for c in source_certificates if c not in certificates]))

    edit_pe_signature(target, output, take_timestamp, take_certificates)


def make_timestamp_authority_fixtures(pki, folder):
    pe = os.path.join(folder, "pe")
    pki.issue("tsa-under-web", "/CN=Test Timestamp Authority Under Web CA/O=Updater Tests", "timestamp_authority",
              "web")
    pki.issue("tsa-under-issuing", "/CN=Test Timestamp Authority Under Issuing CA/O=Updater Tests",
              "timestamp_authority", "issuing")
    pki.issue("tsa-later", "/CN=Test Later Timestamp Authority/O=Updater Tests", "timestamp_authority", "root",
              STAMPING_AUTHORITY_FROM, FAR_AHEAD)
    pki.bundle(pki.path("tsa-under-web", ".chain"), "tsa-under-web", "web")
    pki.bundle(pki.path("tsa-under-issuing", ".chain"), "tsa-under-issuing", "issuing")

    def stamp(unsigned, output, authority, certificates):
        run("osslsigncode", "sign", "-certs", pki.path("expired", ".chain"), "-key", pki.path("expired", ".key"),
            "-h", "sha256", "-n", "Test installer", "-time", str(SIGNED_IN_2020), "-TSA-certs", certificates,
            "-TSA-key", pki.path(authority, ".key"), "-TSA-time", str(STAMPED_IN_2020), "-in", unsigned,
            "-out", output)

    unsigned = os.path.join(pe, "unsigned.exe")
    stamp(unsigned, os.path.join(pe, "expired-timestamped-via-intermediate.exe"), "tsa-under-issuing",
          pki.path("tsa-under-issuing", ".chain"))
    # The authority's own certificate names time-stamping; the CA above it is for web servers.
    stamp(unsigned, os.path.join(pe, "expired-timestamped-under-web-ca.exe"), "tsa-under-web",
          pki.path("tsa-under-web", ".chain"))
    stamp(unsigned, os.path.join(pe, "expired-timestamped-before-authority.exe"), "tsa-later",
          pki.path("tsa-later", ".pem"))
    expired = os.path.join(pe, "expired.exe")
    # A counter-signature by a code-signing certificate under the anchors, not by an authority.
    add_counter_signature(pki, expired, os.path.join(pe, "expired-countersigned-by-publisher.exe"), "publisher",
                          COUNTERSIGNED_IN_2020)

    # Timestamps of the expired publisher's signature of another image, moved to this one.
    other = os.path.join(pki.folder, "other-image.exe")
    write_pe(other, code_size=0x400)
    other_stamped = os.path.join(pki.folder, "other-image-stamped.exe")
    stamp(other, other_stamped, "tsa", pki.path("tsa", ".pem"))
    with_timestamp_of(other_stamped, expired, os.path.join(pe, "expired-timestamp-of-another-signature.exe"))
    other_signed = os.path.join(pki.folder, "other-image-signed.exe")
    sign_authenticode(pki, other, other_signed, "expired", pki.path("expired", ".chain"))
    other_countersigned = os.path.join(pki.folder, "other-image-countersigned.exe")
    add_counter_signature(pki, other_signed, other_countersigned, "tsa", COUNTERSIGNED_IN_2020)
    with_timestamp_of(other_countersigned, expired,
                      os.path.join(pe, "expired-countersignature-of-another-signature.exe"))
    # A token whose time was moved after the authority signed it, still within the lifetime;
    # then also the digest of the moved time put among the signed attributes.
    stamped = os.path.join(pe, "expired-timestamped.exe")
    for name, digest_follows in {"expired-timestamp-time-moved.exe": False,
                                 "expired-timestamp-time-and-digest-moved.exe": True}.items():
        edit_pe_signature(stamped, os.path.join(pe, name), in_unsigned_attribute(
            RFC3161_TIMESTAMP_OID, edit_parts=with_token_time("20200915000000Z", digest_follows)))


def with_token_time(when, digest_follows):
    """A SignedData edit of an RFC 3161 token: the time in its TSTInfo replaced by WHEN
    (GeneralizedTime text), and when DIGEST_FOLLOWS the message digest among its signer's
    signed attributes with it; its signature left as it was."""
    def edit(parts):
        encapsulated_type, explicit = der_children(der_content(parts[2]))
        info = der_children(der_content(der_content(der_content(explicit))))
        info[4] = der(0x18, when.encode())
        info = der(0x30, b"".join(info))
        parts[2] = der(0x30, encapsulated_type + der(0xA0, der(0x04, info)))
        if digest_follows:
            signer = der_children(der_content(der_children(der_content(parts[-1]))[0]))
            at = next(index for index, part in enumerate(signer) if part[0] == 0xA0)
            digest = attribute(MESSAGE_DIGEST_OID, der(0x04, hashlib.sha256(info).digest()))
            signer[at] = der(0xA0, b"".join(sorted(
                digest if der_children(der_content(part))[0] == der_oid(MESSAGE_DIGEST_OID) else part
                for part in der_children(der_content(signer[at])))))
            parts[-1] = der(0x31, der(0x30, b"".join(signer)))
    return edit


# Time-stamps whose digests are SHA-1, each otherwise like a good one: re-made from a good
# image's time-stamp with the authority's key.
DIGEST_OIDS = {"sha1": "1.3.14.3.2.26", "sha256": "2.16.840.1.101.3.4.2.1"}
MESSAGE_DIGEST_OID = "1.2.840.113549.1.9.4"


def digest_algorithm(digest):
    return der(0x30, der_oid(DIGEST_OIDS[digest]) + der(0x05, b""))


def signed_again(pki, signer, authority, digest, content):
    """The children of the SignerInfo SIGNER with DIGEST as its digest algorithm, its message
    digest that of CONTENT and its signed attributes signed again by AUTHORITY."""
    signer = list(signer)
    signer[2] = digest_algorithm(digest)
    return with_signed_attributes(pki, signer, authority,
                                  {MESSAGE_DIGEST_OID: der(0x04, hashlib.new(digest, content).digest())}, digest)


def with_stamp_digests(pki, source, output, authority, imprint=None, signer_digest=None, counter_digest=None):
    """SOURCE, whose signer carries one time-stamp, with that stamp made again: an RFC 3161
    token with IMPRINT as its imprint's digest and SIGNER_DIGEST as its signer's, or a
    counter-signature with COUNTER_DIGEST; signed by AUTHORITY."""
    def stamp_again(signer):
        stamped_value = der_content(signer[-2])
        stamp_type, stamp = der_children(der_content(der_children(der_content(signer[-1]))[0]))
        stamp = der_children(der_content(stamp))[0]
        if counter_digest:
            stamp = der(0x30, b"".join(signed_again(pki, der_children(der_content(stamp)), authority, counter_digest,
                                                    stamped_value)))
        else:
            stamp = remade_token(pki, stamp, authority, imprint, signer_digest, stamped_value)
        signer[-1] = der(0xA1, der(0x30, stamp_type + der(0x31, stamp)))

    edit_pe_signature(source, output, stamp_again)


def remade_token(pki, token, authority, imprint, signer_digest, stamped_value):
    """The RFC 3161 TOKEN made again over STAMPED_VALUE (a signature value), its time kept: its
    imprint a digest with IMPRINT, its signer's digest SIGNER_DIGEST, signed by AUTHORITY."""
    token_type, token = signed_data_parts(token)
    encapsulated_type, explicit = der_children(der_content(token[2]))
    info = der_children(der_content(der_content(der_content(explicit))))
    info[2] = der(0x30, digest_algorithm(imprint) + der(0x04, hashlib.new(imprint, stamped_value).digest()))
    info = der(0x30, b"".join(info))
    token[1] = der(0x31, digest_algorithm(signer_digest))
    token[2] = der(0x30, encapsulated_type + der(0xA0, der(0x04, info)))
    token_signer = der_children(der_content(der_children(der_content(token[-1]))[0]))
    token[-1] = der(0x31, der(0x30, b"".join(signed_again(pki, token_signer, authority, signer_digest, info))))
    return signed_data(token_type, token)


def make_stamp_digest_fixtures(pki, folder):
    pe = os.path.join(folder, "pe")
    stamped, countersigned = os.path.join(pe, "expired-timestamped.exe"), os.path.join(pe, "expired-countersigned.exe")
    for name, options in {"expired-timestamp-remade.exe": dict(imprint="sha256", signer_digest="sha256"),
                          "expired-timestamp-sha1-imprint.exe": dict(imprint="sha1", signer_digest="sha256"),
                          "expired-timestamp-sha1-signer.exe": dict(imprint="sha256", signer_digest="sha1")}.items():
        with_stamp_digests(pki, stamped, os.path.join(pe, name), "tsa", **options)
    for name, digest in {"expired-countersignature-remade.exe": "sha256",
                         "expired-countersignature-sha1.exe": "sha1"}.items():
        with_stamp_digests(pki, countersigned, os.path.join(pe, name), "tsa", counter_digest=digest)


def make_script_fixtures(pki, folder):
    scripts = os.path.join(folder, "scripts")
    os.makedirs(scripts)
    content = os.path.join(scripts, "unsigned.sh")
    with open(content, "w") as out:
        out.write("#!/bin/sh\necho 'installing the test product'\n")

    def sign(name, signer, **options):
        output = os.path.join(scripts, name)
        append_signature(pki, content, output, signer, **options)
        return output

    issuing = pki.path("issuing", ".pem")
    valid = sign("valid.sh", "publisher", extra_certificates=issuing)
    attributes = sign("attributes.sh", "publisher", extra_certificates=issuing, attributes=True)
    sign("sha512.sh", "publisher", extra_certificates=issuing, digest="sha512")
    sign("sha1.sh", "publisher", extra_certificates=issuing, digest="sha1")
    sign("anchor-without-certificates.sh", "direct", certificates=False)
    sign("unknown-without-certificates.sh", "publisher", certificates=False)
    sign("untrusted.sh", "other-publisher")
    sign("no-code-signing.sh", "mailer", extra_certificates=issuing)
    sign("expired.sh", "expired", extra_certificates=issuing)
    sign("embedded-content.sh", "publisher", extra_certificates=issuing, detached=False)
    sign("not-yet-valid.sh", "future", extra_certificates=issuing)
    with_two_signers(attributes, os.path.join(scripts, "two-signers.sh"))
    sign("with-root.sh", "publisher", extra_certificates=pki.path("issuing-to-root", ".pem"))
    sign("extra-certificate.sh", "publisher", extra_certificates=pki.path("issuing-and-other-root", ".pem"))
    for name, edit_signer, edit_parts in [
            ("script-attribute.sh", add_unsigned_attribute(attribute(SCRIPT_ATTRIBUTE_OID, der(0x04, SCRIPT))), None),
            ("revocation-list.sh", None, add_revocation_list(pki.path("issuing", ".crl")))]:
        signed_content, signature = split_appended(valid)
        write_appended(os.path.join(scripts, name), signed_content, edited_signature(signature, edit_signer, edit_parts))
    # Signed as an Authenticode SpcIndirectDataContent while the content is plain data.
    with_signed_content_type(pki, attributes, os.path.join(scripts, "content-type-mismatch.sh"), "publisher",
                             "1.3.6.1.4.1.311.2.1.4")
    # A well-formed PKCS#7 that carries data rather than a signature.
    write_appended(os.path.join(scripts, "not-signed-data.sh"), b"#!/bin/sh\n",
                   der(0x30, der_oid("1.2.840.113549.1.7.1") + der(0xA0, der(0x04, b"no signature here"))))
    # A length within the file, but beyond what any signature needs.
    write_appended(os.path.join(scripts, "signature-too-large.sh"), b"#!/bin/sh\n", bytes((1 << 20) + 1))

    size = os.path.getsize(valid)
    info = size - len(MODULE_SIGNATURE_MARKER) - 12
    changed(valid, os.path.join(scripts, "content-changed.sh"), flip(12))
    changed(attributes, os.path.join(scripts, "attributes-content-changed.sh"), flip(12))
    changed(valid, os.path.join(scripts, "signature-changed.sh"), flip(info - 20))
    changed(valid, os.path.join(scripts, "data-appended.sh"), lambda data: data.extend(b"echo appended\n"))
    changed(valid, os.path.join(scripts, "truncated.sh"), lambda data: data.__delitem__(slice(-1, None)))
    changed(valid, os.path.join(scripts, "length-outside.sh"),
            lambda data: struct.pack_into(">I", data, info + 8, size))
    changed(valid, os.path.join(scripts, "length-short.sh"),
            lambda data: struct.pack_into(">I", data, info + 8, struct.unpack_from(">I", data, info + 8)[0] - 1))
    changed(valid, os.path.join(scripts, "id-type.sh"), lambda data: data.__setitem__(info + 2, 1))
    changed(valid, os.path.join(scripts, "info-block.sh"), lambda data: data.__setitem__(info + 0, 1))
    open(os.path.join(scripts, "empty.sh"), "wb").close()


def unhashed_ranges(path):
    """The bytes of the package at PATH that its digest does not cover and that may change
    without the structure check noticing: the signature stream (in one piece, as osslsigncode
    writes it), the names of the entries below the root, which the digest covers only by
    their order, and the state bits and times of the root (but its creation time, which the
    format keeps zero) and of the storages."""
    root = compound_file.read(path)
    signature = root.find(compound_file.SIGNATURE_STREAM)
    with open(path, "rb") as package:
        assert package.read()[signature.offset:signature.offset + len(signature.data)] == signature.data
    return [(signature.offset, len(signature.data))] + \
        [(entry.entry_offset, 2 * len(entry.name)) for entry in root.walk() if entry is not root] + \
        [(entry.entry_offset + 96, 4 if entry is root else 20)
         for entry in root.walk() if entry.children is not None] + [(root.entry_offset + 108, 8)]


def make_package_fixtures(pki, folder):
    msi = os.path.join(folder, "msi")
    os.makedirs(msi)
    unsigned = os.path.join(msi, "unsigned.msi")
    installer_package.make(unsigned, "Updater Test Product")

    def sign(name, signer, **options):
        output = os.path.join(msi, name)
        sign_authenticode(pki, unsigned, output, signer, pki.path(signer, ".chain"), **options)
        return output

    valid = sign("valid.msi", "publisher")
    sign("valid-sha512.msi", "publisher", digest="sha512")
    sign("timestamped.msi", "publisher", timestamp_at=STAMPED_IN_2020, timestamp_authority="tsa")
    sign("sha1.msi", "publisher", digest="sha1")
    sign("untrusted.msi", "other-publisher")
    # From 8 MiB on, osslsigncode writes packages in 4 KiB sectors (version 4).
    large_unsigned = os.path.join(pki.folder, "large-package.msi")
    installer_package.make(large_unsigned, "Updater Test Product", padding=8 << 20)
    sign_authenticode(pki, large_unsigned, os.path.join(msi, "large.msi"), "publisher", pki.path("publisher", ".chain"))
    os.remove(large_unsigned)
    run("osslsigncode", "sign", "-certs", pki.path("publisher", ".chain"), "-key", pki.path("publisher", ".key"),
        "-h", "sha256", "-add-msi-dse", "-in", unsigned, "-out", os.path.join(msi, "extended-signature.msi"))
    with open(os.path.join(msi, "valid-unhashed.txt"), "w") as out:
        out.writelines("%d %d\n" % part for part in unhashed_ranges(valid))

    # The same streams in layouts of our own writing: other trees, sector sizes, many free
    # sectors (and with them a FAT listed in a DIFAT sector).
    package = compound_file.read(valid)
    compound_file.write(package, os.path.join(msi, "rewritten.msi"))
    compound_file.write(package, os.path.join(msi, "version-4.msi"), version=4)
    compound_file.write(package, os.path.join(msi, "many-free-sectors.msi"), free_sectors=14000)

    def edited(name, edit, **options):
        tree = compound_file.read(valid)
        edit(tree)
        compound_file.write(tree, os.path.join(msi, name), **options)

    other_unsigned = os.path.join(pki.folder, "other-package.msi")
    installer_package.make(other_unsigned, "Other Test Product")
    other = os.path.join(pki.folder, "other-package-signed.msi")
    sign_authenticode(pki, other_unsigned, other, "publisher", pki.path("publisher", ".chain"))
    other_signature = compound_file.read(other).find(compound_file.SIGNATURE_STREAM).data
    image_signature = pe_signature(os.path.join(folder, "pe", "valid.exe"))[1]
    summary = "\x05SummaryInformation"

    def set_signature(data):
        return lambda tree: setattr(tree.find(compound_file.SIGNATURE_STREAM), "data", data)

    signature = package.find(compound_file.SIGNATURE_STREAM).data
    edited("stream-added.msi",
           lambda tree: tree.children.append(compound_file.Entry("Injected", b"added after signing")))
    edited("stream-removed.msi", lambda tree: tree.children.remove(tree.find(summary)))
    edited("signature-of-another-package.msi", set_signature(other_signature))
    edited("image-signature.msi", set_signature(image_signature))
    edited("signature-changed.msi", set_signature(signature[:-20] + bytes([signature[-20] ^ 0x55]) + signature[-19:]))
    edited("junk-after-signature.msi", set_signature(signature + b"JUNK"))
    edited("signature-in-storage.msi", lambda tree: tree.children.append(
        compound_file.Entry("Nested", children=[compound_file.Entry(compound_file.SIGNATURE_STREAM, signature)])))
    edited("same-name-twice.msi", lambda tree: tree.children.append(
        compound_file.Entry(summary.lower(), tree.find(summary).data)))
    edited("stray-entry.msi", lambda tree: None, stray_entry="Stray")
    edited("stream-slack.msi", lambda tree: None, slack=b"J")
    edited("out-of-order.msi", lambda tree: None, reverse=True)

    installer_package.change_stream(valid, os.path.join(msi, "stream-changed.msi"))

    # Sectors of two users: the mini FAT in the directory's first sector; one short stream in
    # the mini sector of another (each fills one).
    def share(data, field, source):
        struct.pack_into("<I", data, field, struct.unpack_from("<I", data, source)[0])

    changed(valid, os.path.join(msi, "sector-used-twice.msi"), lambda data: share(data, 60, 48))
    short = [entry for entry in package.children if 0 < len(entry.data) <= compound_file.MINI]
    changed(valid, os.path.join(msi, "mini-sector-used-twice.msi"),
            lambda data: share(data, short[1].entry_offset + 116, short[0].entry_offset + 116))
    changed(valid, os.path.join(msi, "data-appended.msi"), lambda data: data.extend(b"appended after signing\n"))
    changed(valid, os.path.join(msi, "free-sector-with-data.msi"), lambda data: data.extend(b"JUNK" * 128))
    changed(valid, os.path.join(msi, "truncated.msi"), lambda data: data.__delitem__(slice(-100, None)))

    # State bits and a modification time, outside the digest: the root's own (Windows' writer
    # sets the time), never a stream's.
    def with_times(entry):
        return lambda data: (struct.pack_into("<I", data, entry.entry_offset + 96, 1),
                             struct.pack_into("<Q", data, entry.entry_offset + 108, 0x01D6380B1C2D3E4F))

    changed(valid, os.path.join(msi, "root-times.msi"), with_times(package))
    changed(valid, os.path.join(msi, "stream-times.msi"),
            with_times(next(entry for entry in package.children if entry.name != compound_file.SIGNATURE_STREAM)))


# An information page as the site serves it, byte for byte: line ends of both kinds, a lone
# carriage return, a Latin-1 letter and no final line end, all of which a signature over a
# canonical text form (MIME's) would change.
PAGE = (b"<html><head><title>Test Product</title></head><body>\n"
        b"product=Test Product\r\nversion=2.1.0\r\n"
        b"file=setup.exe\nsha256=5f0c7b1e9a3d2c48e6b0f1a2d3c4b5a69788796a5b4c3d2e1f00112233445566\n"
        b"caf\xe9 in the news\r</body></html>")
OTHER_PAGE = PAGE.replace(b"version=2.1.0", b"version=9.9.9")
SIGNED_IN_2020_UTC = "200601000000Z"  # SIGNED_IN_2020 as a signing-time attribute holds it
SPC_INDIRECT_DATA_OID = "1.3.6.1.4.1.311.2.1.4"


def signing_time_of(signature):
    """The signing time among the signed attributes of the DER signature at SIGNATURE, in
    seconds since 1970, as `openssl cms -cmsout -print` reads it; None when there is none."""
    printed = subprocess.run(["openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", signature],
                             stdout=subprocess.PIPE, check=True).stdout.decode()
    found = re.search(r"signedAttrs:.*?object: signingTime.*?\n\s*set:\n\s*(?:UTC|GENERALIZED)TIME:([^\n]+)",
                      printed, re.S)
    if not found:
        return None
    return calendar.timegm(time.strptime(found.group(1).strip(), "%b %d %H:%M:%S %Y GMT"))


def make_page_fixtures(pki, folder):
    """pages/: information pages and detached signatures (DER) beside them, each good or wrong
    in one known way; signing-times.txt names the signing time of each signature that
    `openssl` signed at the time of the run."""
    pages = os.path.join(folder, "pages")
    os.makedirs(pages)
    page, other_page = os.path.join(pages, "page.html"), os.path.join(pages, "other-page.html")
    for path, data in [(page, PAGE), (other_page, OTHER_PAGE)]:
        with open(path, "wb") as out:
            out.write(data)
    changed(page, os.path.join(pages, "page-changed.html"), flip(len(PAGE) // 2))
    changed(page, os.path.join(pages, "page-appended.html"), lambda data: data.extend(b"\n"))
    issuing = pki.path("issuing", ".pem")

    def sign(name, signer, *options, tool="cms", content=page, chain=issuing):
        output = os.path.join(pages, name)
        command = ["openssl", tool, "-sign", "-binary", "-outform", "DER", "-in", content, "-out", output,
                   "-signer", pki.path(signer, ".pem"), "-inkey", pki.path(signer, ".key"), *options]
        run(*command, *(["-certfile", chain] if chain else []))
        return output

    def write(name, data):
        with open(os.path.join(pages, name), "wb") as out:
            out.write(data)

    def read(path):
        with open(path, "rb") as signature:
            return signature.read()

    # As a publisher signs by hand, with the attributes OpenSSL adds by default (CMS_sign's,
    # and PKCS7_sign's through `openssl smime`) and without any.
    genuine = sign("cms.sig", "publisher", "-md", "sha256", "-nosmimecap")
    by_hand = [genuine, sign("cms-smimecap.sig", "publisher", "-md", "sha256"),
               sign("smime.sig", "publisher", "-md", "sha256", tool="smime"),
               sign("sha512.sig", "publisher", "-md", "sha512", "-nosmimecap")]
    with open(os.path.join(pages, "signing-times.txt"), "w") as out:
        out.writelines("%s %d\n" % (os.path.basename(path), signing_time_of(path)) for path in by_hand)
    sign("no-attributes.sig", "publisher", "-md", "sha256", "-noattr")
    sign("other-page.sig", "publisher", "-md", "sha256", "-nosmimecap", content=other_page)
    sign("mailer.sig", "mailer", "-md", "sha256", "-nosmimecap")
    sign("untrusted.sig", "other-publisher", "-md", "sha256", "-nosmimecap", chain=None)
    sign("attached.sig", "publisher", "-md", "sha256", "-nosmimecap", "-nodetach")
    sign("sha1.sig", "publisher", "-md", "sha1", "-nosmimecap")
    sign("authenticode-content.sig", "publisher", "-md", "sha256", "-nosmimecap", "-econtent_type",
         SPC_INDIRECT_DATA_OID)
    expired = sign("expired.sig", "expired", "-md", "sha256", "-nosmimecap")

    # A signing time of our choosing: the signer's attributes signed again.
    def signed_in_2020(key_name):
        return lambda signer: signer.__setitem__(slice(None), with_signed_attributes(
            pki, signer, key_name, {SIGNING_TIME_OID: der(0x17, SIGNED_IN_2020_UTC.encode())}))

    write("signed-2020.sig", edited_signature(read(genuine), signed_in_2020("publisher")))
    # The expired publisher, signed in 2020 and time-stamped then (the token of the expired
    # publisher's time-stamped image, made again over this signature's value).
    _, image_parts = signed_data_parts(pe_signature(os.path.join(folder, "pe", "expired-timestamped.exe"))[1])
    image_signer = der_children(der_content(der_children(der_content(image_parts[-1]))[0]))
    token = der_children(der_content(der_children(der_content(der_children(der_content(image_signer[-1]))[0]))[1]))[0]

    def stamped(signer):
        stamp = remade_token(pki, token, "tsa", "sha256", "sha256", der_content(signer[-1]))
        signer.append(der(0xA1, attribute(RFC3161_TIMESTAMP_OID, stamp)))

    signed_expired = edited_signature(read(expired), signed_in_2020("expired"))
    write("expired-timestamped.sig", edited_signature(signed_expired, stamped))

    # Damaged after signing, or made of parts a signer would not put there.
    signature = read(genuine)
    content_type, parts = signed_data_parts(signature)
    signer_info = der_children(der_content(parts[-1]))[0]
    write("two-signers.sig", signed_data(content_type, parts[:-1] + [der(0x31, signer_info + signer_info)]))
    write("signature-changed.sig", signature[:-20] + bytes([signature[-20] ^ 0x55]) + signature[-19:])
    write("trailing-bytes.sig", signature + b"\0")
    write("truncated.sig", signature[:-1])
    write("script-attribute.sig", edited_signature(
        signature, add_unsigned_attribute(attribute(SCRIPT_ATTRIBUTE_OID, der(0x04, SCRIPT)))))
    write("signing-time-unsigned.sig", edited_signature(
        read(os.path.join(pages, "no-attributes.sig")),
        add_unsigned_attribute(attribute(SIGNING_TIME_OID, der(0x17, SIGNED_IN_2020_UTC.encode())))))
    write("extra-certificate.sig",
          edited_signature(signature, edit_parts=add_certificates(pki.path("other-root", ".pem"))))
    write("not-signed-data.sig", der(0x30, der_oid("1.2.840.113549.1.7.1") + der(0xA0, der(0x04, b"no signature"))))
    write("garbage.sig", b"<html><body>404 Not Found</body></html>\n")
    # Well-formed, but longer than any signature needs.
    write("too-large.sig", der(0x30, bytes(1 << 20)))
    write("empty.sig", b"")


def make_digest_fixtures(folder):
    """digest/: files with their SHA-256 digests as `sha256sum` gives them (sha256sums.txt)."""
    digest = os.path.join(folder, "digest")
    os.makedirs(digest)
    # Three MiB and a piece, so that no read size divides it.
    block = bytes((index * 31 + 7) & 0xFF for index in range(1 << 20))
    with open(os.path.join(digest, "three-mib.bin"), "wb") as out:
        for _ in range(3):
            out.write(block)
        out.write(block[:12345])
    open(os.path.join(digest, "empty.bin"), "wb").close()
    sums = subprocess.run(["sha256sum", "three-mib.bin", "empty.bin"], stdout=subprocess.PIPE, check=True,
                          cwd=digest).stdout
    with open(os.path.join(digest, "sha256sums.txt"), "wb") as out:
        out.write(sums)


def make_big_fixtures(pki, folder, pe_mib, script_mib):
    big = os.path.join(folder, "big")
    os.makedirs(big)
    if pe_mib:
        unsigned = os.path.join(big, "unsigned.exe")
        write_pe(unsigned, pe_mib << 20)
        sign_authenticode(pki, unsigned, os.path.join(big, "signed.exe"), "publisher", pki.path("publisher", ".chain"))
        os.remove(unsigned)
    if script_mib:
        content = os.path.join(big, "content.bin")
        block = bytes((index * 13) & 0xFF for index in range(1 << 20))
        with open(content, "wb") as out:
            for _ in range(script_mib):
                out.write(block)
        append_signature(pki, content, os.path.join(big, "signed.bin"), "publisher",
                         extra_certificates=pki.path("issuing", ".pem"))
        os.remove(content)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--big-pe", type=int, default=0, help="also sign a PE image of this many MiB")
    parser.add_argument("--big-script", type=int, default=0, help="also sign a file of this many MiB")
    parser.add_argument("--only-big", action="store_true", help="make the PKI and the big files only")
    arguments = parser.parse_args()

    folder = os.path.abspath(arguments.folder)
    os.makedirs(folder, exist_ok=True)
    # Made beside the target and moved into place, so that a half-made set is never seen.
    work = tempfile.mkdtemp(prefix=".making-", dir=folder)
    pki = make_pki(work)
    if not arguments.only_big:
        make_pe_fixtures(pki, work)
        make_timestamp_authority_fixtures(pki, work)
        make_stamp_digest_fixtures(pki, work)
        make_script_fixtures(pki, work)
        make_package_fixtures(pki, work)
        make_page_fixtures(pki, work)
        make_digest_fixtures(work)
    if arguments.big_pe or arguments.big_script:
        make_big_fixtures(pki, work, arguments.big_pe, arguments.big_script)
    for name in os.listdir(work):
        target = os.path.join(folder, name)
        if os.path.isdir(target):
            shutil.rmtree(target)
        os.replace(os.path.join(work, name), target)
    os.rmdir(work)
    with open(os.path.join(folder, "complete"), "w") as done:
        done.write("ok\n")


if __name__ == "__main__":
    main()
