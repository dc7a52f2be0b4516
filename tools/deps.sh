#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail
# The JDK gives jni.h and javac, which the build needs for the Java binding.
pkgs=(cmake ninja-build g++ libgtest-dev openssl ca-certificates python3 python3-cryptography-vectors pkgconf libldap-dev
  default-jdk-headless)
if [ "${1:-}" = "--test" ]; then
  pkgs+=(clang libclang-rt-14-dev libc-bin libssl-dev tzdata slapd ldap-utils)
  # hardware tokens: SoftHSM2, openCryptoki's software token (its slot
  # daemon pkcsslotd and pkcsconf) and OpenSC's pkcs11-tool
  pkgs+=(softhsm2 opencryptoki opensc)
  # the Java binding's tests: JUnit 4
  pkgs+=(junit4 libhamcrest-java)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
