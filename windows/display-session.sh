# Shell functions that the Windows programs' tests under Wine share; sourced,
# after the script has defined fail() and made its temporary folder $tmp.

# Polls COMMAND every 50 ms until it succeeds, for at most SECONDS.
wait_until() { # SECONDS WHAT COMMAND...
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "timed out after ${seconds}s waiting for $what"
        sleep 0.05
    done
}

# Starts a virtual X display of its own (1280 × 800) and exports DISPLAY;
# xvfb_pid holds the server's process for the script's cleanup.
start_display() {
    Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp 9>"$tmp/display" 2>"$tmp/xvfb.log" &
    xvfb_pid=$!
    wait_until 20 "Xvfb to start" test -s "$tmp/display"
    export DISPLAY=:$(head -n1 "$tmp/display")
}
