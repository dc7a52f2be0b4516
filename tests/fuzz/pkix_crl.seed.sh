#!/usr/bin/env bash
# Seeds the CRL target with the PKITS CRLs of python3-cryptography-vectors.
set -euo pipefail
out=$1
crls=/usr/lib/python3/dist-packages/cryptography_vectors/x509/PKITS_data/crls
if [ -d "$crls" ]; then
  cp "$crls"/*.crl "$out"/
fi
