# SPDX-License-Identifier: MIT
# The end-to-end plumbing of tests/e2e/lib.sh for glowpad.exe under wine: the
# program runs in a wine console on a private tmux server's pane, as wine runs
# a console program on the terminal it is started in. Source it, then:
#
#   wine_e2e_init NAME PREFIX_FILE PROGRAM.exe
#                      PREFIX_FILE names the wine prefix (wine_prefix.sh setup)
#   wine_program ARGS  runs PROGRAM.exe under wine without a pane
#
# and everything lib.sh offers (start_app, wait_for_row, send, ...).
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e/lib.sh"
WINE_RUN=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/wine_run.sh

# wine's start takes longer than a Linux program's.
E2E_TIMEOUT=${E2E_TIMEOUT:-30}

wine_e2e_init() {
  local name=$1 prefix_file=$2 program=$3
  if [[ ! -s $prefix_file ]]; then
    echo "no wine prefix: $prefix_file is missing (wine_prefix.sh setup makes it)" >&2
    exit 1
  fi
  prefix_file=$(cd "$(dirname "$prefix_file")" && pwd)/$(basename "$prefix_file")
  program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
  WINE_WRAPPER_DIR=$(mktemp -d)
  # The program as wine_run.sh runs it, as one command for lib.sh.
  {
    echo '#!/bin/sh'
    echo "exec bash $(printf '%q ' "$WINE_RUN" "$prefix_file" "$program")\"\$@\""
  } >"$WINE_WRAPPER_DIR/glowpad"
  chmod +x "$WINE_WRAPPER_DIR/glowpad"
  e2e_init "win-$name" "$WINE_WRAPPER_DIR/glowpad"
  trap 'e2e_cleanup; rm -rf "$WINE_WRAPPER_DIR"' EXIT
}

wine_program() { "$WINE_WRAPPER_DIR/glowpad" "$@"; }

# The cursor shapes (DECSCUSR) the run sent to the terminal, one a line:
# 3 a blinking underline, 1 a blinking block, 0 the terminal's own.
cursor_shapes() { grep -aoE $'\e\\[[0-9] q' "$(output_file)" | tr -dc '0-9\n' || true; }

# The files a run left in its directory, without the wrapper's own.
run_files() {
  (cd "$E2E_RUN_DIR" && ls | grep -v -x -e status -e stty.before -e stty.after -e pid -e go \
    -e run.sh -e output -e wrapper.log || true)
}
