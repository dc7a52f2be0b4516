#!/usr/bin/env bash
# Seeds the key-operation target with the openssl-made keys and certificates
# of the record tests.
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")/../vectors/pkix" && pwd)
cp "$here"/certs/*.der "$here"/keys/*.der "$out"/
