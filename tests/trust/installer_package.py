#!/usr/bin/env python3
"""Tiny Windows installer packages for the tests, made with `wixl`: each installs one file,
readme.txt ("installed by NAME"), into a folder NAME under Program Files; and a signed
package with one byte of a stream changed, which its signature no longer covers.

Usage: installer_package.py make OUTPUT NAME
       installer_package.py change-stream SIGNED OUTPUT
"""

import os
import subprocess
import sys
import tempfile
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compound_file  # noqa: E402

SOURCE = """\
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="{name}" Language="1033" Version="1.0.0" Manufacturer="Updater Tests"
           UpgradeCode="{upgrade_code}">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>
    <Media Id="1" Cabinet="product.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFilesFolder">
        <Directory Id="INSTALLDIR" Name="{name}">
          <Component Id="Readme" Guid="{component}">
            <File Id="ReadmeFile" Name="readme.txt" Source="readme.txt" KeyPath="yes"/>
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Main" Level="1"><ComponentRef Id="Readme"/></Feature>
  </Product>
</Wix>
"""
# The product's codes follow from its name: packages of one name upgrade one another, and
# products of different names, installed side by side in one system, stay apart.
CODES = uuid.UUID("5e0f3c1a-2b7d-4f60-9a14-7c3e8d2b1f05")


def make(output, name, padding=0):
    """The package, written to OUTPUT; its file ends in PADDING random bytes, which no
    compression shrinks."""
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "package.wxs")
        with open(os.path.join(work, "readme.txt"), "wb") as readme:
            readme.write(b"installed by %s\n" % name.encode() + os.urandom(padding))
        with open(source, "w") as out:
            out.write(SOURCE.format(name=name, upgrade_code=str(uuid.uuid5(CODES, name + "/upgrade")).upper(),
                                    component=str(uuid.uuid5(CODES, name + "/readme")).upper()))
        # wixl finds files only by paths relative to its working folder.
        result = subprocess.run(["wixl", "-o", os.path.abspath(output), source], cwd=work,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            sys.exit("wixl failed:\n" + result.stdout.decode(errors="replace"))


def change_stream(signed, output):
    """SIGNED with the first byte of its first stream but the signature flipped, to OUTPUT."""
    first = next(entry for entry in compound_file.read(signed).children
                 if entry.name != compound_file.SIGNATURE_STREAM and entry.data)
    with open(signed, "rb") as package:
        data = bytearray(package.read())
    data[first.offset] ^= 0x55
    with open(output, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "change-stream":
        change_stream(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
