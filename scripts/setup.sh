# Shared by scripts/run and scripts/test: install what the build needs, then
# configure a build folder. Sourced, not run.

QM_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QM_PACKAGES=(cmake ninja-build g++ pkg-config ccache libgtest-dev libgmock-dev
             libbenchmark-dev zlib1g-dev liblz4-dev libvpx-dev libwebm-dev
             libopus-dev libmbedtls-dev libmimalloc-dev libabsl-dev libeigen3-dev rapidjson-dev)

qm_install_packages() {
    local missing=()
    local p
    for p in "${QM_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" || return 1
}

# qm_configure <build dir> [cmake args...]
qm_configure() {
    local dir="$1"; shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$QM_ROOT" -B "$dir" -G Ninja "$@" || return 1
    else
        cmake "$dir" "$@" > /dev/null || return 1
    fi
}

qm_jobs() {
    nproc 2>/dev/null || echo 2
}
