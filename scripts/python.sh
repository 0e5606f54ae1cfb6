# shellcheck shell=sh
# Sourced by every shell script of the tree that runs Python: the one
# interpreter they all run, Debian's, which its python3-pil and
# python3-numpy serve (scripts/deps.sh installs them); a python3 found
# first on PATH may see other packages, or none. The Python programs name
# the same one in their first line, and the CMakeLists in ENGINE_PYTHON.
# shellcheck disable=SC2034  # read by the scripts that source this
PYTHON=/usr/bin/python3
