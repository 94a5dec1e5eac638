# Sourced: an X display of the caller's own.

# Starts Xvfb on a free display (1024 x 768, 24 bits) and waits up to 30 s
# for it to listen. Xvfb takes a free display itself and writes its number
# once it listens: shells starting at once never pick the same one (the
# loser of that race would run on the winner's display and lose it when the
# winner's shell stops it). Sets xvfb_pid and exports DISPLAY; prints why
# and is false when no display comes.
#   xvfb_start
xvfb_start () {
    local file display
    file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$file" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 300); do
        [ -s "$file" ] && break
        sleep 0.1
    done
    display=$(head -n 1 "$file")
    rm -f "$file"
    if [ -z "$display" ]; then
        echo "Xvfb gave no display" >&2
        return 1
    fi
    export DISPLAY=":$display"
}
