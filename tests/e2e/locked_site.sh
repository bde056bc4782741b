# shellcheck shell=bash
# Sourced by the end-to-end scripts: the demo site (scripts/demo_site.sh) as a publisher lays it
# out for a program built with every lock (signed pages, a signing-time floor, a minimum
# version), signed with `openssl` and `osslsigncode` rather than with webupdate, so that what
# the program accepts is what those tools make. KEYS holds the run's publisher (publisher.pem,
# publisher.key) and time-stamping authority (tsa.pem, tsa.key), both under the program's root.
locked_site_here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")

# sign_page PAGE KEYS: PAGE.sig, the page's detached signature as `openssl cms` makes it, with
# the signing time of now among the signed attributes.
sign_page() {
  openssl cms -sign -binary -nosmimecap -md sha256 -outform DER -in "$1" -out "$1.sig" \
    -signer "$2/publisher.pem" -inkey "$2/publisher.key"
}

# backdate_page PAGE KEYS TIME: PAGE.sig claims TIME (YYMMDDhhmmssZ) as its signing time, as a
# signature the publisher made then would; it is valid all the same.
backdate_page() {
  "$locked_site_here/lock_signatures.py" backdate "$1.sig" --key "$2/publisher.key" --at "$3"
}

# stamp_installers KEYS FILE...: the signature of each FILE gets a timestamp from now, made by
# the authority in KEYS: for a Windows program by osslsigncode's own RFC 3161 authority, which
# writes the token a time-stamping server would send; for a file with an appended signature
# by `openssl ts` (lock_signatures.py).
stamp_installers() {
  local keys=$1 file appended=()
  shift
  for file; do
    if [[ $file == *.exe ]]; then
      osslsigncode add -TSA-certs "$keys/tsa.pem" -TSA-key "$keys/tsa.key" -TSA-time "$(date +%s)" -h sha256 \
        -in "$file" -out "$file.stamped" >/dev/null
      mv "$file.stamped" "$file"
    else
      appended+=("$file")
    fi
  done
  [ ${#appended[@]} -eq 0 ] ||
    "$locked_site_here/lock_signatures.py" stamp "${appended[@]}" --tsa-cert "$keys/tsa.pem" --tsa-key "$keys/tsa.key"
}

# name_installer PAGE FILE: PAGE names FILE's SHA-256 (zuSHA256), as `sha256sum` gives it.
name_installer() {
  local digest
  digest=$(sha256sum "$2" | cut -d ' ' -f 1)
  sed -i "s|</head>|<META NAME=\"zuSHA256\" CONTENT=\"$digest\">\n</head>|" "$1"
}

# locked_site DIR KEYS VERSION OLD_VERSION [RUN_PARAMETERS]: DIR/site/download holds the
# current release VERSION as demo_site.sh lays it out (DEMO_WINDOWS_INSTALLER as there), its
# installer timestamped now, its page naming the installer's digest and signed now
# (version.html.sig); DIR/unstamped.sh or .exe is that installer before its timestamp. Unless
# OLD_VERSION is empty, DIR/old holds the release before, laid out the same way but for its
# page's signing time, 2024-06-01: before the program's floor, 2025-01-01. The old installer's
# timestamp is from now and the old page names it: so in each scenario that serves old files
# one lock alone stands between the network and a start.
locked_site() {
  local dir=$1 keys=$2 version=$3 old_version=$4 demo_site installer releases=("$1/site/download")
  shift 4
  demo_site=$locked_site_here/../../scripts/demo_site.sh
  if [ -n "$old_version" ]; then
    # The old installer differs from the new one in its bytes, not only in its signature.
    DEMO_INSTALLER_KIB=1 "$demo_site" "$dir" "$keys" "$old_version" "$@"
    mkdir -p "$dir/old"
    mv "$dir"/site/download/* "$dir/old/"
    releases+=("$dir/old")
  fi
  "$demo_site" "$dir" "$keys" "$version" "$@"
  installer=$(basename "$(ls "$dir"/site/download/demo-setup.*)")
  cp "$dir/site/download/$installer" "$dir/unstamped.${installer##*.}"
  stamp_installers "$keys" "${releases[@]/%//$installer}"
  for release in "${releases[@]}"; do
    name_installer "$release/version.html" "$release/$installer"
    sign_page "$release/version.html" "$keys"
  done
  [ -z "$old_version" ] || backdate_page "$dir/old/version.html" "$keys" 240601000000Z
}
