#!/usr/bin/env bash
# test_pki.sh root DIR: a test root (DIR/root.pem, the trust anchor to test with, and
# DIR/root.key).
# test_pki.sh publisher DIR ROOT_DIR: a code-signing key and certificate issued by that root
# and good for one day (DIR/publisher.pem, DIR/publisher.key), made afresh for every run.
# test_pki.sh tsa DIR ROOT_DIR: the same for a time-stamping authority (DIR/tsa.pem,
# DIR/tsa.key), with the time-stamping usage alone, critical, as RFC 3161 asks.
# Elliptic-curve keys: made in milliseconds, where an RSA key can take seconds. With
# TEST_PKI_KEY=rsa, RSA keys of 2048 bits: Wine's signature test knows no elliptic curves.
set -euo pipefail
umask 077
if [ "${TEST_PKI_KEY:-ec}" = rsa ]; then
  new_key=(-newkey rsa:2048)
else
  new_key=(-newkey ec -pkeyopt ec_paramgen_curve:P-256)
fi
case $1 in
  root)
    mkdir -p "$2"
    openssl req -x509 "${new_key[@]}" -nodes -sha256 -days 3650 -keyout "$2/root.key" -out "$2/root.pem" \
      -subj "/CN=End-to-end Test Root/O=updater tests" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2>/dev/null
    ;;
  publisher)
    mkdir -p "$2"
    openssl req -new "${new_key[@]}" -nodes -keyout "$2/publisher.key" -out "$2/publisher.csr" \
      -subj "/CN=End-to-end Test Publisher/O=updater tests" 2>/dev/null
    openssl x509 -req -in "$2/publisher.csr" -CA "$3/root.pem" -CAkey "$3/root.key" -CAcreateserial \
      -CAserial "$2/root.srl" -days 1 -sha256 -out "$2/publisher.pem" \
      -extfile <(printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
                               "extendedKeyUsage=codeSigning") 2>/dev/null
    ;;
  tsa)
    mkdir -p "$2"
    openssl req -new "${new_key[@]}" -nodes -keyout "$2/tsa.key" -out "$2/tsa.csr" \
      -subj "/CN=End-to-end Test Timestamp Authority/O=updater tests" 2>/dev/null
    openssl x509 -req -in "$2/tsa.csr" -CA "$3/root.pem" -CAkey "$3/root.key" -CAcreateserial \
      -CAserial "$2/root.srl" -days 1 -sha256 -out "$2/tsa.pem" \
      -extfile <(printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
                               "extendedKeyUsage=critical,timeStamping") 2>/dev/null
    ;;
  *) echo "usage: $0 root DIR | publisher DIR ROOT_DIR | tsa DIR ROOT_DIR" >&2; exit 2 ;;
esac
