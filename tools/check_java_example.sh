#!/usr/bin/env bash
# Installs a build into a scratch prefix and builds a Java program against
# the installed zadadod_ed.jar, as an application would, then runs it with
# the given arguments.
#   tools/check_java_example.sh BUILD_DIR PROGRAM.java [ARGS...]
set -euo pipefail
build=$1
prog=$2
shift 2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
lib=$(dirname "$(find "$prefix" -name zadadod_ed.jar | head -1)")
mkdir "$prefix/classes"
javac -Xlint:all -Werror -encoding UTF-8 -cp "$lib/zadadod_ed.jar" -d "$prefix/classes" "$prog"
# A sanitizer build's library needs its runtime loaded before the JVM.
syms=$(nm -D "$lib/libzadadod_ed.so")
if [[ $syms == *__asan_init* ]]; then
  export LD_PRELOAD=$(cc -print-file-name=libasan.so):$(cc -print-file-name=libubsan.so)
  export ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1
fi
java -Xcheck:jni -Djava.library.path="$lib" -cp "$lib/zadadod_ed.jar:$prefix/classes" "$(basename "$prog" .java)" "$@"
