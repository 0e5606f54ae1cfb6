# shellcheck shell=bash
# Sourced by ./run and ./validate, which build for themselves: a build tree
# configured once and then kept as its user left it, and the targets it
# defines, read from what CMake itself records there (the code model of
# its file API), so the answer is the same under every generator.
# shellcheck source=scripts/python.sh
source "$(dirname "${BASH_SOURCE[0]}")/python.sh"

# tree_configure SOURCE DIR LOG: configures DIR from SOURCE when it has no
# cache yet (CMakeLists.txt gives a new tree the Release build type), and
# asks CMake for its code model; a tree that has a cache keeps every
# setting it has. CMake's output goes to LOG.
tree_configure() {
  local source=$1 dir=$2 log=$3
  mkdir -p "$dir/.cmake/api/v1/query" || return 1
  : >"$dir/.cmake/api/v1/query/codemodel-v2"
  if [ -r "$dir/CMakeCache.txt" ] && tree_targets "$dir" >/dev/null 2>&1; then
    : >"$log"
    return 0
  fi
  # An existing cache is configured again with no settings, which keeps
  # them all and writes the code model asked for.
  cmake -S "$source" -B "$dir" >"$log" 2>&1
}

# tree_targets DIR: the names of the targets DIR's build system has, one a
# line, from the newest reply of CMake's file API.
tree_targets() {
  "$PYTHON" - "$1/.cmake/api/v1/reply" <<'EOF'
import glob, json, os, sys
reply = sys.argv[1]
indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
if not indexes:
    sys.exit(1)
with open(indexes[-1]) as f:
    index = json.load(f)
model = index.get("reply", {}).get("codemodel-v2", {}).get("jsonFile")
if model is None:  # asked for by another client only, or not yet
    sys.exit(1)
with open(os.path.join(reply, model)) as f:
    names = {t["name"] for c in json.load(f)["configurations"] for t in c["targets"]}
print("\n".join(sorted(names)))
EOF
}

# tree_has_target DIR NAME: DIR's build system has the target NAME.
tree_has_target() {
  local names
  names=$(tree_targets "$1") && grep -qx -- "$2" <<<"$names"
}

# tree_setting DIR NAME: the value of NAME in DIR's cache (empty when it
# has none).
tree_setting() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt" 2>/dev/null | head -n 1
}

# tree_is_off VALUE: VALUE is one of CMake's false constants.
tree_is_off() {
  case ${1^^} in
    0 | OFF | NO | FALSE | N | IGNORE | NOTFOUND | *-NOTFOUND) return 0 ;;
  esac
  return 1
}
