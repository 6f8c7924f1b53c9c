# Sourced by scripts that run windows under wine: start_xvfb starts a virtual
# X server on the first free display number (Xvfb picks it and reports it),
# exports DISPLAY and leaves the server's process id in xvfb_pid.
start_xvfb() {
  local display_file
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s $display_file ]] && break; sleep 0.1; done
  if [[ ! -s $display_file ]]; then
    echo "Xvfb did not start" >&2
    rm -f "$display_file"
    return 1
  fi
  export DISPLAY=":$(head -n1 "$display_file")"
  rm -f "$display_file"
}
