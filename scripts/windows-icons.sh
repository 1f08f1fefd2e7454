#!/usr/bin/env bash
# Writes the Windows program's icon files (resources/windows/icons/) anew from the logo, as the
# brand test of the interface draws it: run it after changing the logo or an accent preset.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/test}
cmake --build "$build" --target ui_kit_tests
mkdir -p resources/windows/icons
KELVARIN_WRITE_ICONS=1 KELVARIN_SOURCE_DIR=$PWD QT_QPA_PLATFORM=offscreen \
  "$build/tests/ui_kit_tests" --gtest_filter='BrandAssets.WindowsIconFilesAreTheLogoOfEveryPreset'
ls -l resources/windows/icons
