#!/usr/bin/env bash
# Runs the interface test programs of build/test a second time with Qt Quick's OpenGL path instead of
# its software scene graph (Mesa's llvmpipe on an Xvfb display: the offscreen platform draws only in
# software), so every view is drawn and checked under both renderers; their screenshots go to
# build/test/screens-opengl/. Then the key screens of both runs are compared (renderers_tests), so a
# view that draws differently under OpenGL fails. Run after scripts/test.sh (which makes screens/).
# Extra arguments: the programs to run (names like ui_shell_tests), all interface programs without.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
out=build/test/renderers
rm -rf "$out" build/test/screens-opengl && mkdir -p "$out"
if [[ $# -gt 0 ]]; then
  programs=("${@/#/build/test/tests/}")
else
  mapfile -t programs < <(find build/test/tests -maxdepth 1 -type f -executable -name 'ui_*_tests' \
    ! -name 'ui_renderers_tests' | sort)
fi
[[ ${#programs[@]} -gt 0 ]] || { echo "renderers: no interface test programs in build/test/tests"; exit 1; }

# Leaks are the software run's to find: Mesa's driver leaves allocations LeakSanitizer reports from
# an unloaded library, which no suppression can name.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The render loop of the software run (on this thread), so grabs and frames come as they do there.
export QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl QSG_RENDER_LOOP=basic KELVARIN_SOURCE_DIR=$PWD OUT=$out
# Left out: what the X server decides rather than how views draw (window bounds, keyboard focus in
# a window no window manager activates, the frames its expose events add), tested on Xvfb by
# ProgramWindow.OnAnXServer and under the offscreen platform. (A grab of a window the X server has
# not resized yet comes back from the old, smaller frame: the harness waits for the window's next
# frames until one has its size, see grab_window.)
export GTEST_FILTER='-WindowBounds.*:MainWindowTest.BoundsGoThroughTheStoreAndComeBack:ShellRoot.TabAndShiftTab*:'\
'HomeView.TabReaches*:AppShell.KeysReachTheRulesThroughTheRootItem:AppShell.EscapeClosesTheMenuThenTheSuggestions:'\
'WatchView.TheFirstFrameShows*:WatchView.TabWalksTheCommentRows*:'\
'ShellRoot.AMenuOpenedFromTheKeyboard*:DialogViewsTest.TabGoesRound*:CardClicks.TheOverflowButtonOpensTheVideoMenu*:'\
'EverydayProgram.ARestartKeepsTheWatchedPartsAndTheKeyboard*'
echo "renderers: ${#programs[@]} programs under OpenGL"
# Each program runs once: a failure is a failure, its log and its pictures kept.
# Each program on an X server of its own (the server picks a free display and names it): programs
# side by side on one server take the active window, and with it the keyboard, from each other.
run_one='
  name=$(basename "$1")
  Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3> "$OUT/$name.display" 2> "$OUT/$name.xvfb.log" &
  server=$!
  while [ ! -s "$OUT/$name.display" ]; do
    kill -0 "$server" 2> /dev/null || { echo "renderers $name: no X server ($OUT/$name.xvfb.log)"; exit 1; }
    sleep 0.05
  done
  display=":$(cat "$OUT/$name.display")"
  # A program that hangs fails after 20 minutes, with what it wrote so far.
  if (cd "$(dirname "$1")" && DISPLAY=$display timeout -k 10 1200 "./$name" --gtest_brief=1) > "$OUT/$name.log" 2>&1; then
    result=0
    echo "renderers $name: passed"
  else
    result=1
    echo "renderers $name: FAILED ($OUT/$name.log)"
    tail -n 40 "$OUT/$name.log"
  fi
  kill "$server"
  wait "$server" 2> /dev/null
  exit $result'
printf '%s\0' "${programs[@]}" | xargs -0 -P "$jobs" -n 1 sh -c "$run_one" sh || { echo "renderers: failed"; exit 1; }

# The key screens of both runs, side by side.
unset QT_QPA_PLATFORM QSG_RHI_BACKEND QSG_RENDER_LOOP GTEST_FILTER
QT_QPA_PLATFORM=offscreen KELVARIN_SCREENS_COMPARE=1 build/test/tests/ui_renderers_tests
echo "renderers: every view drew the same under both renderers"
