# The set-up run.sh and test.sh share, sourced from the checkout's root: what `setup.sh $1`
# installs, the installation's Firebird login unless one is set, and the compiler cache keyed
# by paths inside the checkout, so that a second run and another clone reuse what was built.
bash scripts/setup.sh "$1"
export ISC_USER="${ISC_USER:-sysdba}"
export ISC_PASSWORD="${ISC_PASSWORD:-fieldgate}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

# build_tree DIR [cmake options...]: configures and builds a tree with warnings as errors; the
# targets to build, if any (all by default), follow `--`.
build_tree() {
  local dir=$1 targets=()
  shift
  local options=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=(--target "$@")
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_WERROR=ON "${options[@]}" > /dev/null
  cmake --build "$dir" -j2 "${targets[@]}"
}
