#!/usr/bin/env bash
# Installs what is missing, builds the optimised tree and makes the Debian
# packages of the client and the service in build/packages/.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh ci
cpack -G DEB --config build/ci/CPackConfig.cmake -B build/packages
ls -1 build/packages/*.deb
