#!/usr/bin/env bash
# Builds the demo for the browser: build-web/engine.html, one page with the
# program (WebAssembly), its GLUT, the fixed-function GL layer and the
# reflection image inside, which opens from disk with no server. Installs
# what it needs first (scripts/deps.sh web).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh web
tests/web/build.sh . build-web
ls -l build-web/engine.html
echo "open build-web/engine.html in a browser (a double click on it, or file://$PWD/build-web/engine.html)"
