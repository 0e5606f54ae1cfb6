#!/bin/sh
# Wine's loader, as scripts/wine.sh runs it where it can: with the kernel's
# address randomization off, which every process Wine starts from it
# keeps. Without Wine's preloader (Debian's wine64 only suggests
# wine64-preloader) nothing holds the shared user data's page, 0x7ffe0000,
# free before the loader's heap is placed: that heap begins anywhere in
# the gigabyte above the loader, at 0x7d000000, and about one start in a
# few thousand found the page taken ("failed to map the shared user data:
# c0000018", which WINEDEBUG=-all keeps silent) and ended with status 1,
# having done nothing. Unrandomized, the heap begins just above the
# loader, every time. The program run is ENGINE_WINE_THROUGH's stand-in
# when a test names one, else ENGINE_WINE_LOADER.
# usage: wine-loader.sh PROGRAM [ARGS...] (as the loader takes them)
exec setarch "$(uname -m)" -R "${ENGINE_WINE_THROUGH:-$ENGINE_WINE_LOADER}" "$@"
