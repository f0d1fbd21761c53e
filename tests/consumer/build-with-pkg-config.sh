#!/bin/sh
# Builds the consumer with the flags that the installed pkg-config file gives, and runs it.
# Arguments: LIBDIR SOURCE OUTPUT_DIR COMPILER [EXTRA_FLAGS]
set -eu
libdir=$1 source=$2 out=$3 compiler=$4 extra=${5:-}
mkdir -p "$out"
flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs nktools)
# shellcheck disable=SC2086 # the flags are separate words
"$compiler" -std=c++17 -Wall -Wextra -Werror $extra "$source" -o "$out/nkconsumer" $flags \
    -Wl,-rpath,"$libdir"
"$out/nkconsumer"
