#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and test, when any is missing.
# Quick and silent when everything is there. Uses sudo only when not root.
#   scripts/deps.sh          what the desktop build, the tests and the tools need
#   scripts/deps.sh --web    also the browser build's (scripts/web.sh asks for them)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config       # toolchain
  libgtest-dev libgmock-dev googletest                # tests
  libbenchmark-dev                                    # bench/
  nlohmann-json3-dev                                  # JSON for scenes, prefabs, skeletons
  libspdlog-dev libfmt-dev                            # the engine log
  libtweeny-dev                                       # eases (the tween engine is measured against it)
  libsdl2-dev                                         # window, input, audio device
  libstb-dev                                          # PNG reading, fonts (stb_truetype)
  python3                                             # tools/ content generators
  python3-numpy                                       # tools/make_pictures.py draws whole rows and boxes at once (its check was 1.6 CPU-minutes one pixel at a time)
  vorbis-tools                                        # oggenc: tools/make_music.py and tools/make_sounds.py encode the music, effects and voices
  xvfb xdotool                                        # window test: a real X server and real X input events
  mono-mcs mono-runtime                               # a real BinaryFormatter checks the save file
  libcurl4-openssl-dev                                # HTTP downloads of pictures (FileExtend::DOLoadTexture)
  libsimdjson-dev                                     # `save write`: a save's JSON read in one pass, no document tree
  ccache                                              # rebuilds of unchanged files come from the cache
  python3-fonttools fonts-noto-cjk fonts-dejavu-core  # tools/make_font_subsets.py cuts the committed CJK and DejaVu fonts
  clang libclang-rt-14-dev                            # fuzz/: libFuzzer and the sanitizers' runtime for clang
)
if [ "${1:-}" = "--web" ]; then
  packages+=(
    emscripten                                        # em++ and its prebuilt C/C++ libraries: the browser build
    chromium                                          # headless Chromium: scripts/web.sh test plays the page
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
