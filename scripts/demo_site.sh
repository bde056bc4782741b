#!/usr/bin/env bash
# demo_site.sh DIR KEYS VERSION [RUN_PARAMETERS]: lays out a demo update site in DIR/site: the
# information page download/version.html and a demo installer, download/demo-setup.sh, signed
# with the key in KEYS (made by make_signing_key.sh). When started, the installer writes what
# it was started with to DIR/installer.log. DEMO_INSTALLER_KIB=N pads the installer to about
# N KiB (comment lines after its exit), so that its download can be watched.
set -euo pipefail
dir=$(realpath "$1")
keys=$(realpath "$2")
version=$3
parameters=${4:-/S --mode \'quiet install\'}
here=$(dirname "$(realpath "$0")")

mkdir -p "$dir/site/download"
cat > "$dir/installer.sh" <<SCRIPT
#!/bin/sh
# Demo installer: records how it was started, installs nothing.
{
  echo "demo installer $version started (pid \$\$)"
  for argument in "\$@"; do echo "  argument: \$argument"; done
} >> '$dir/installer.log'
exit 0
SCRIPT
head -c "$((${DEMO_INSTALLER_KIB:-0} * 1024))" \
  < <(yes '# padding, so that the download of this demo installer can be watched') >>"$dir/installer.sh"
"$here/sign_appended.py" "$dir/installer.sh" "$dir/site/download/demo-setup.sh" \
  --signer "$keys/publisher.pem" --key "$keys/publisher.key"

cat > "$dir/site/download/version.html" <<PAGE
<html><head>
<title>Demo Product updates</title>
<META NAME="zuProduct" CONTENT="Demo Product">
<META NAME="zuVersion" CONTENT="$version">
<META NAME="zuDownload" CONTENT="/download/demo-setup.sh">
<META NAME="zuClientSideName" CONTENT="demo-setup.sh">
<META NAME="zuRunParameters" CONTENT="$parameters">
<META NAME="zuAuthor" CONTENT="Demo Team">
</head><body><h1>Demo Product $version</h1></body></html>
PAGE
