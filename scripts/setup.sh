#!/usr/bin/env bash
# Installs what building (and, with --tests, testing) needs on Debian 12. Idempotent and quiet
# when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

build_packages=(
  cmake ninja-build g++ pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libdbusmenu-glib-dev
  libcurl4-openssl-dev libssl-dev libbrotli-dev nlohmann-json3-dev
  libsecret-1-dev libsodium-dev libarchive-dev libidn2-dev
  ca-certificates gstreamer1.0-plugins-good gstreamer1.0-libav
  # WebKit's media support asks for these at start (WebVTT encoder, fake video sink).
  gstreamer1.0-plugins-bad
)
test_packages=(
  libgtest-dev libgmock-dev
  xvfb xauth x11-utils x11-xserver-utils xdotool imagemagick dbus dbus-x11
  gnome-keyring python3 python3-dbusmock python3-gi gir1.2-gtk-3.0 openssl minisign
  clang libclang-rt-14-dev
  # The C++ format and lint checks; git lists the files they read.
  clang-format clang-tidy git
  trayer
  openbox
  # Runs the program with a wall clock that a test can jump, as waking from sleep does.
  faketime
  # A Wayland session for the end-to-end tests: mutter run headless, with XWayland or without.
  mutter xwayland
)

packages=("${build_packages[@]}")
if [[ "${1:-}" == "--tests" ]]; then packages+=("${test_packages[@]}"); fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  # Another setup (a second checkout) may hold the package lock: wait for it.
  apt=(apt-get -o DPkg::Lock::Timeout=900)
  "${sudo_cmd[@]}" "${apt[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The page build needs Node.js 20.19 or later (Vite 8).
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)' 2>/dev/null; then
  echo "Node.js 20.19 or later is required (found: $(node --version 2>/dev/null || echo none))" >&2
  exit 1
fi

# npm ci only when the lock file changed since the last install.
stamp=frontend/node_modules/.plumoki-lock
if [[ ! -f "$stamp" ]] || ! cmp -s frontend/package-lock.json "$stamp"; then
  (cd frontend && npm ci --no-audit --no-fund --loglevel=error)
  cp frontend/package-lock.json "$stamp"
fi
