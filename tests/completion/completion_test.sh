#!/usr/bin/env bash
# The bash completion against the programs' own --help, and the devices it
# offers from a listing of known serial devices.
# Arguments: the completion script, kz417-download, kz417-monitor,
# kz417-fields.
set -uo pipefail
completion=$1 download=$2 monitor=$3 fields=$4
source "$completion"
failures=0

# What completing the last word offers, one per line, sorted.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _kz417_complete "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

expect() {
  local expected=$1
  shift
  local got
  got=$(offered "$@")
  if [[ $got != "$expected" ]]; then
    printf 'FAILED: %s\n  expected: %s\n  got:      %s\n' "$*" "${expected//$'\n'/ }" "${got//$'\n'/ }"
    failures=$((failures + 1))
    return 1
  fi
}

expect $'--com1\n--com2\n--dry-run\n--help\n--list-ports\n--plan\n--port\n--record\n--send\n--simulate\n--version' "$download" --
expect $'1\n2' "$download" --port ''
expect '-V' "$download" -V
expect '--simulate' "$download" --si
expect $'--downloads\n--gap\n--help\n--pty\n--quiet\n--tolerance\n--version' "$monitor" --
expect '' "$download" --simulate ''
expect '' "$monitor" --gap ''
expect $'--baud\n--help\n--once\n--plan\n--seconds\n--version' "$fields" --
# The rates kz417-fields takes, as its --help names them.
expect $'115200\n19200\n38400\n4800\n57600\n9600' "$fields" --baud ''
expect '9600' "$fields" -b 9
expect $'115200\n19200\n38400\n4800\n57600\n9600' "$fields" --baud =
expect '' "$fields" --seconds ''

# A kz417-download whose listing is known; kz417-monitor beside it.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cat >"$scratch/kz417-download" <<LISTING
#!/usr/bin/env bash
if [[ \${1:-} == --list-ports ]]; then
  echo "/dev/serial/by-id/usb-Example_Serial_B2-if00-port0 -> /dev/ttyUSB1"
  echo "/dev/serial/by-id/usb-Gone_C3-if00-port0 -> (nothing: a broken link)"
  echo "/dev/ttyS0"
  echo "/dev/ttyUSB1  (not allowed: the user needs to be in the dialout group)"
  exit 0
fi
exec "$download" "\$@"
LISTING
chmod +x "$scratch/kz417-download"
ln -s "$monitor" "$scratch/kz417-monitor"
ln -s "$fields" "$scratch/kz417-fields"
devices=$'/dev/serial/by-id/usb-Example_Serial_B2-if00-port0\n/dev/serial/by-id/usb-Gone_C3-if00-port0\n/dev/ttyS0\n/dev/ttyUSB1'
expect "$devices" "$scratch/kz417-download" --com1 ''
expect $'/dev/ttyS0\n/dev/ttyUSB1' "$scratch/kz417-download" --simulate --com2 /dev/tty
expect '/dev/serial/by-id/usb-Example_Serial_B2-if00-port0' "$scratch/kz417-download" --com2 = /dev/serial/by-id/usb-E
expect "$devices" "$scratch/kz417-download" --com2 =
# A name alone, as --com1 takes it: the devices right under /dev by name.
expect $'ttyS0\nttyUSB1' "$scratch/kz417-download" --com1 tty
expect 'ttyUSB1' "$scratch/kz417-download" --com2 = ttyU
# What kz417-monitor and kz417-fields read is a serial device or a
# recording; kz417-download reads nothing of the kind.
mkdir "$scratch/empty" "$scratch/recordings"
touch "$scratch/recordings/one.bin"
(cd "$scratch/empty" && expect "$devices" "$scratch/kz417-monitor" -q '') || failures=$((failures + 1))
expect "$scratch/recordings/one.bin" "$scratch/kz417-monitor" "$scratch/recordings/o"
(cd "$scratch/empty" && expect "$devices" "$scratch/kz417-fields" --once '') || failures=$((failures + 1))
expect "$scratch/recordings/one.bin" "$scratch/kz417-fields" -s 10 "$scratch/recordings/"
expect '' "$scratch/kz417-download" "$scratch/recordings/"
# A plan to check is a file, as kz417-download's own --plan.
touch "$scratch/recordings/boat.txt"
expect "$scratch/recordings/boat.txt" "$scratch/kz417-fields" --plan "$scratch/recordings/b"

[[ $failures -eq 0 ]] && echo "bash completion: every case as expected"
exit $((failures > 0))
