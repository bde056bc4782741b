#!/usr/bin/env bash
# demo_site.sh DIR KEYS VERSION [RUN_PARAMETERS]: lays out a demo update site in DIR/site: the
# information page download/version.html and a demo installer, download/demo-setup.sh, signed
# with the key in KEYS (made by make_signing_key.sh). When started, the installer writes what
# it was started with, and the folder it works in, to DIR/installer.log. DEMO_INSTALLER_KIB=N
# pads the installer to about N KiB (comment lines after its exit), so that its download can
# be watched. With DEMO_WINDOWS_INSTALLER=PROGRAM.exe (a Windows program that writes the
# folder it works in and its command line, in UTF-16, into the file its first parameter
# names), the installer is that program with an Authenticode signature,
# download/demo-setup.exe, and the page puts DIR/installer.log as seen from Wine (Z:...) in
# front of the run parameters.
set -euo pipefail
dir=$(realpath "$1")
keys=$(realpath "$2")
version=$3
parameters=${4:-/S --mode \'quiet install\'}
here=$(dirname "$(realpath "$0")")

# A shell script that records how it was started.
script_installer() {
  cat > "$dir/installer.sh" <<SCRIPT
#!/bin/sh
# Demo installer: records how it was started, installs nothing.
{
  echo "demo installer $version started (pid \$\$)"
  echo "  working folder: \$(pwd -P)"
  for argument in "\$@"; do echo "  argument: \$argument"; done
} >> '$dir/installer.log'
exit 0
SCRIPT
  head -c "$((${DEMO_INSTALLER_KIB:-0} * 1024))" \
    < <(yes '# padding, so that the download of this demo installer can be watched') >>"$dir/installer.sh"
  "$here/sign_appended.py" "$dir/installer.sh" "$dir/site/download/$installer" \
    --signer "$keys/publisher.pem" --key "$keys/publisher.key"
}

# The Windows program, told where to write its record.
windows_installer() {
  local record=$dir/installer.log
  # Unquoted: a page's value ends at the first quote.
  parameters="Z:${record//\//\\} $parameters"
  # The padding goes after the program's sections, where the signature covers it too.
  cp "$DEMO_WINDOWS_INSTALLER" "$dir/installer.exe"
  head -c "$((${DEMO_INSTALLER_KIB:-0} * 1024))" /dev/zero >>"$dir/installer.exe"
  osslsigncode sign -certs "$keys/publisher.pem" -key "$keys/publisher.key" -h sha256 -n "Demo installer" \
    -in "$dir/installer.exe" -out "$dir/site/download/$installer" >/dev/null
}

mkdir -p "$dir/site/download"
if [ -n "${DEMO_WINDOWS_INSTALLER:-}" ]; then
  installer=demo-setup.exe
  windows_installer
else
  installer=demo-setup.sh
  script_installer
fi

cat > "$dir/site/download/version.html" <<PAGE
<html><head>
<title>Demo Product updates</title>
<META NAME="zuProduct" CONTENT="Demo Product">
<META NAME="zuVersion" CONTENT="$version">
<META NAME="zuDownload" CONTENT="/download/$installer">
<META NAME="zuClientSideName" CONTENT="$installer">
<META NAME="zuRunParameters" CONTENT="$parameters">
<META NAME="zuAuthor" CONTENT="Demo Team">
</head><body><h1>Demo Product $version</h1></body></html>
PAGE
