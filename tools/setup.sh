# Installs what building, checking and running Mirelo's simulator needs from Debian's packages.
# Sourced by tools/run, tools/test and .ci/run. Quiet and quick when everything is there.
MIRELO_PACKAGES="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpango1.0-dev libpng-dev libgif-dev nlohmann-json3-dev fonts-wqy-microhei
  clang-format libtcmalloc-minimal4 lld libicu-dev"

mirelo_install_packages() {
  local missing=""
  for p in $MIRELO_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "installing:$missing"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

# mirelo_configure BUILD_DIR [cmake options...]
mirelo_configure() {
  local dir="$1"
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$MIRELO_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  fi
}
