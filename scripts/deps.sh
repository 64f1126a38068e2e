# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the build and the tests need. Sourced by run.sh and test.sh.
#
# On Debian 12 (and its relatives) missing packages are installed with apt-get, as root or through
# sudo. Elsewhere nothing is installed: the scripts stop and list what to install.

# Packages the program needs to build and run.
# (qt6-svg-dev: the artwork generator draws the scalable icon with it; libxcb1-dev: zendrix-mame
# checks that the X server answers before it opens a window; libx11-dev and libxdamage-dev: the
# start-up benchmark watches the screen being painted; fonts-freefont-ttf: its FreeSans draws the
# symbols that names show for control characters, U+2400 to U+2426; libsdl2-dev: the game pads are
# read through SDL, whose headers the build needs and whose virtual pads the tests plug in;
# zlib1g-dev: the cache files are inflated through zlib, within a limit.)
ZENDRIX_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-svg-dev libgl-dev libxcb1-dev libx11-dev libxdamage-dev libsdl2-dev zlib1g-dev fonts-comic-neue fonts-liberation2 fonts-dejavu-core fonts-freefont-ttf)
# The emulator that zendrix-mame starts: run.sh installs it so that the first game can start,
# and the tests run it.
ZENDRIX_EMULATOR_PACKAGES=(mame)
# Packages the tests need on top: a virtual X server and tools to drive it, a session bus and the
# accessibility bus (at-spi2-core) for what the list view tells screen readers, a headless Wayland
# compositor and Qt's Wayland platform, the desktop-file and AppStream validators, clang-format
# for the formatting check, clang-tidy and clazy for the static analysis, dpkg-dev
# (dpkg-shlibdeps) and lintian to build and check the Debian package, and FUSE (fuse3, libfuse3-dev, found through pkg-config) for the file system that
# stands for a share that stops answering.
ZENDRIX_TEST_PACKAGES=(xvfb xauth xdotool x11-utils at-spi2-core dbus-daemon dbus-bin weston qt6-wayland desktop-file-utils appstream clang-format clang-tidy clazy dpkg-dev lintian fuse3 libfuse3-dev pkg-config)

zendrix_missing_packages() {
    local package missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    echo "${missing[@]}"
}

# zendrix_install_packages PACKAGE...
zendrix_install_packages() {
    if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
        echo "This is not a Debian system, so nothing can be installed automatically." >&2
        echo "Install these (Debian names; your system's packages may be named differently):" >&2
        echo "  $*" >&2
        echo "then build with: cmake -S . -B build -G Ninja && cmake --build build" >&2
        exit 1
    fi
    local missing
    missing=$(zendrix_missing_packages "$@")
    [ -z "$missing" ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "These packages are missing and this user cannot install them (not root, no sudo):" >&2
            echo "  $missing" >&2
            echo "Install them as root with: apt-get install $missing" >&2
            exit 1
        fi
    fi
    echo "Installing: $missing"
    # shellcheck disable=SC2086
    "${sudo[@]}" apt-get update -q &&
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends $missing </dev/null || {
        echo "apt-get could not install: $missing" >&2
        exit 1
    }
}
