# Bash completion for kz417-download and kz417-monitor: the options as each
# program's --help lists them, and for a DEVICE the serial devices present
# as kz417-download --list-ports shows them. Installed once under each
# program's name, so bash-completion loads it for either.

# The options of a program and what each takes, from its --help: lines of
# "  -h, --help" or "      --com1 DEVICE", one "option argument" pair per
# line out ("-" when it takes none).
_kz417_options() {
  local line names argument name
  while IFS= read -r line; do
    [[ $line =~ ^\ +(-[^ ,]+(, -[^ ,]+)*)(\ ([A-Z]+))?(\ \ |$) ]] || continue
    names=${BASH_REMATCH[1]}
    argument=${BASH_REMATCH[4]:--}
    for name in ${names//,/ }; do
      printf '%s %s\n' "$name" "$argument"
    done
  done < <(LC_ALL=C "$1" --help 2>/dev/null)
}

# The serial devices present: the paths that begin the lines of the listing.
_kz417_devices() {
  local program=$1 line
  # kz417-monitor has no listing: kz417-download beside it, or on the PATH.
  if [[ ${program##*/} != kz417-download ]]; then
    if [[ $program == */* ]]; then program=${program%/*}/kz417-download; else program=kz417-download; fi
  fi
  while IFS= read -r line; do
    [[ $line == /* ]] && printf '%s\n' "${line%% *}"
  done < <("$program" --list-ports 2>/dev/null)
}

_kz417_complete() {
  local current=${COMP_WORDS[COMP_CWORD]}
  local previous=${COMP_WORDS[COMP_CWORD-1]}
  local -A takes=()
  local name argument
  while read -r name argument; do
    takes[$name]=$argument
  done < <(_kz417_options "$1")
  COMPREPLY=()

  # bash splits "--com1=/dev/x" into "--com1", "=" and "/dev/x".
  if [[ $current == = ]]; then
    previous=${COMP_WORDS[COMP_CWORD-1]}
    current=
  elif [[ $previous == = && $COMP_CWORD -gt 2 ]]; then
    previous=${COMP_WORDS[COMP_CWORD-2]}
  fi

  local wanted=
  if [[ $COMP_CWORD -gt 1 && -n $previous && ${takes[$previous]:--} != - ]]; then
    wanted=${takes[$previous]}
  elif [[ $current == -* ]]; then
    local IFS=$'\n'
    COMPREPLY=($(compgen -W "${!takes[*]}" -- "$current"))
    return 0
  elif [[ ${1##*/} == kz417-monitor ]]; then
    # kz417-monitor's own DEVICE: a serial device, or a file of recorded bytes.
    wanted=RECORDING
  fi

  local IFS=$'\n'
  case $wanted in
    DEVICE | PATH)
      COMPREPLY=($(compgen -W "$(_kz417_devices "$1")" -- "$current"))
      ;;
    RECORDING)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -W "$(_kz417_devices "$1")" -- "$current") $(compgen -f -- "$current"))
      ;;
    FILE)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$current"))
      ;;
  esac
  return 0
}

complete -F _kz417_complete kz417-download kz417-monitor
