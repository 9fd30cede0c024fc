#!/usr/bin/env bash
# The desktop entry, the AppStream description and the manual page that a package installs
# under ROOT (/ for the installed package), each as Debian's validators read it.
#   check-installed-files.sh ROOT APP_ID
set -euo pipefail
share=$1/usr/share
id=$2
fail() { echo "check-installed-files: $*" >&2; exit 1; }
desktop-file-validate "$share/applications/$id.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" || fail "metainfo"
# The manual page reads without a warning, and its whatis line is there for apropos.
man_warnings=$(man --warnings -l "$share/man/man1/nfgen.1.gz" 2>&1 >/dev/null)
[[ -z $man_warnings ]] || fail "man --warnings: $man_warnings"
lexgrog "$share/man/man1/nfgen.1.gz" | grep -q 'nfgen - ' || fail "no whatis line in the manual page"
echo "check-installed-files: the desktop entry, the metainfo and the manual page validate"
