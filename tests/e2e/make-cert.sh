#!/usr/bin/env bash
# Makes a self-signed certificate for the test studio host, once per build folder.
set -euo pipefail
dir=$1
host=${2:-studio.quillmarch.com}
mkdir -p "$dir"
[ -s "$dir/studio.pem" ] && [ -s "$dir/studio.key" ] && exit 0
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 \
  -keyout "$dir/studio.key" -out "$dir/studio.pem" \
  -subj "/CN=$host" -addext "subjectAltName=DNS:$host" 2>/dev/null
