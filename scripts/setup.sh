# Shared by scripts/run and scripts/test: install what the build needs, then
# configure a build folder. Sourced, not run.

QM_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QM_PACKAGES=(cmake ninja-build g++ pkg-config ccache libgtest-dev libgmock-dev
             libbenchmark-dev zlib1g-dev liblz4-dev libvpx-dev libwebm-dev
             libopus-dev libmbedtls-dev libmimalloc-dev libabsl-dev libeigen3-dev rapidjson-dev liblua5.4-dev
             libbullet-dev)

qm_install_packages() {
    local missing=()
    local installed p
    # One query for the whole list: what is installed, by name.
    installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "${QM_PACKAGES[@]}" 2>/dev/null |
                  awk '$NF == "installed" && $(NF-1) == "ok" { printf "%s ", $1 }')"
    for p in "${QM_PACKAGES[@]}"; do
        [[ "$installed" == *" $p "* ]] || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" || return 1
}

# qm_configure <build dir> [cmake args...]
# Configures a new build folder. An existing one is left as it is: its build re-runs CMake by
# itself when a CMake file or a globbed source list changed.
qm_configure() {
    local dir="$1"; shift
    if [ ! -f "$dir/build.ninja" ] || [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$QM_ROOT" -B "$dir" -G Ninja "$@" || return 1
    fi
}

qm_jobs() {
    nproc 2>/dev/null || echo 2
}
