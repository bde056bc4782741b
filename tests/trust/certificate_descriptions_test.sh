#!/usr/bin/env bash
# certificate_descriptions_test.sh DESCRIBE: certificates with plain and awkward subjects
# (quoted and escaped values, several attributes in one name, UTF-8, a BMPString, control
# characters, attributes of EV certificates, an attribute nobody named) are described by
# DESCRIBE (describe_certificates_main.cpp) as OpenSSL prints them: the subject in its
# one-line form with UTF-8 unescaped, the SHA-256 fingerprint. A block that holds no
# certificate is left out.
set -euo pipefail
describe=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
openssl ecparam -name prime256v1 -genkey -noout -out key.pem

# certificate NAME [openssl req options...]: a self-signed certificate NAME.pem.
certificate() {
  local name=$1
  shift
  openssl req -x509 -new -key key.pem -days 1 -utf8 -multivalue-rdn -out "$name.pem" "$@" 2>/dev/null
}
certificate plain -subj '/CN=End-to-end Test Root/O=updater tests'
certificate quoted -subj '/C=DE/ST=Bayern/O=Müller, Söhne & Co/OU=q"uo\\te/CN= lead#/CN=#hash /CN=#/CN=a=b'
certificate several -subj '/CN=one+O=two/OU=a;b<c>d/CN=x\+y'
certificate control -subj "/CN=tab$(printf '\t')x/CN=del$(printf '\177')x"
certificate ev -subj '/businessCategory=Private Organization/jurisdictionC=DE/jurisdictionST=Bayern/jurisdictionL=Munich/serialNumber=HRB 1/organizationIdentifier=VATDE-1/emailAddress=a@b.c/DC=example/UID=u/street=s/postalCode=1/title=t/GN=g/SN=s/L=l'
cat >bmp.cnf <<'CONFIG'
oid_section = new_oids
[new_oids]
testAttribute = 1.2.3.4
[req]
distinguished_name = dn
prompt = no
string_mask = MASK:0x800
[dn]
CN = Ωmega Ltd
testAttribute = odd value
CONFIG
certificate bmp -config bmp.cnf

expected=
all=
for name in plain quoted several control ev bmp; do
  subject=$(openssl x509 -in "$name.pem" -noout -subject -nameopt oneline,-esc_msb)
  fingerprint=$(openssl x509 -in "$name.pem" -noout -fingerprint -sha256)
  expected+="${subject#subject=}"$'\n'"${fingerprint#*=}"$'\n'
  all+=$(cat "$name.pem")$'\n'
  [ "$name" != several ] || all+=$'-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n'
done
printf '%s' "$all" >all.pem
actual=$("$describe" all.pem)$'\n'
if [ "$actual" != "$expected" ]; then
  diff <(printf '%s' "$expected") <(printf '%s' "$actual") >&2 || true
  echo "FAILED: the descriptions differ from OpenSSL's (< OpenSSL, > ours)" >&2
  exit 1
fi
echo "PASSED"
