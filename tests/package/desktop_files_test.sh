#!/bin/sh
# The desktop entry and the AppStream metadata validate.
# Usage: desktop_files_test.sh <folder with the files>
set -eu
dir=$1
desktop-file-validate "$dir/org.trevolia.Trevolia.desktop"
appstreamcli validate --no-net "$dir/org.trevolia.Trevolia.metainfo.xml"
