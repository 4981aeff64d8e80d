# Shared by the scripts in this folder: sourced, not run.

repo_root() { cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd; }

# Installs the Debian packages unless PROBE (a command, or an absolute path to
# a file) is already there; only root may install.
#   need PROBE PACKAGE...
need() {
    local probe=$1
    shift
    if [[ $probe == /* ]]; then [[ -e $probe ]] && return 0; else command -v "$probe" >/dev/null && return 0; fi
    if [[ $(id -u) != 0 ]]; then
        echo "missing $probe: install the Debian packages $* (needs root)" >&2
        exit 1
    fi
    if [[ -z ${VELK_APT_UPDATED:-} ]]; then
        apt-get update -qq >/dev/null
        export VELK_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null
}

need_cpp_toolchain() {
    need cmake cmake
    need ninja ninja-build
    need g++ g++
    need /usr/include/gtest/gtest.h libgtest-dev
}
