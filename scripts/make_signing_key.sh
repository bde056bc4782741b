#!/usr/bin/env bash
# make_signing_key.sh DIR [NAME]: a self-signed code-signing certificate and its key, for a
# demo site or a test: DIR/publisher.pem (also the trust store to build with) and
# DIR/publisher.key (private: mode 0600).
set -euo pipefail
dir=$1
name=${2:-Demo Publisher}
mkdir -p "$dir"
(umask 077 && openssl req -x509 -newkey rsa:3072 -nodes -sha256 -days 30 \
  -keyout "$dir/publisher.key" -out "$dir/publisher.pem" -subj "/CN=$name/O=updater demo" \
  -addext "basicConstraints=critical,CA:FALSE" \
  -addext "keyUsage=critical,digitalSignature" \
  -addext "extendedKeyUsage=codeSigning" 2>/dev/null)
chmod 0644 "$dir/publisher.pem"
