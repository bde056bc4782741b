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
# issue NAME SUBJECT_CN EXTENDED_KEY_USAGE DIR ROOT_DIR: DIR/NAME.key and DIR/NAME.pem, a leaf
# of that root good for one day.
issue() {
  mkdir -p "$4"
  openssl req -new "${new_key[@]}" -nodes -keyout "$4/$1.key" -out "$4/$1.csr" \
    -subj "/CN=$2/O=updater tests" 2>/dev/null
  openssl x509 -req -in "$4/$1.csr" -CA "$5/root.pem" -CAkey "$5/root.key" -CAcreateserial \
    -CAserial "$4/root.srl" -days 1 -sha256 -out "$4/$1.pem" \
    -extfile <(printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
                             "extendedKeyUsage=$3") 2>/dev/null
}
case $1 in
  root)
    mkdir -p "$2"
    openssl req -x509 "${new_key[@]}" -nodes -sha256 -days 3650 -keyout "$2/root.key" -out "$2/root.pem" \
      -subj "/CN=End-to-end Test Root/O=updater tests" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2>/dev/null
    ;;
  publisher) issue publisher "End-to-end Test Publisher" codeSigning "$2" "$3" ;;
  tsa) issue tsa "End-to-end Test Timestamp Authority" critical,timeStamping "$2" "$3" ;;
  *) echo "usage: $0 root DIR | publisher DIR ROOT_DIR | tsa DIR ROOT_DIR" >&2; exit 2 ;;
esac
