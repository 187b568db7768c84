# Bash completion for kz417-download, kz417-monitor and kz417-fields: the
# options as each program's --help lists them; for a RATE or PORT the numbers
# its help names; for a DEVICE the serial
# devices present as kz417-download --list-ports shows them, and for the
# device or recording that kz417-monitor and kz417-fields read those and
# file names. Installed once under each program's name, so bash-completion
# loads it for any of them.

# The options of a program and what each takes, from its --help: lines of
# "  -h, --help" or "      --com1 DEVICE", one "option argument" pair per
# line out ("-" when it takes none); and "@ WORD" for the word that the
# usage line names after the options ("Usage: kz417-monitor [OPTION]... DEVICE").
_kz417_options() {
  local line names argument name
  while IFS= read -r line; do
    if [[ $line =~ ^Usage:\ [^\ ]+\ \[OPTION\]\.\.\.\ ([A-Z]+) ]]; then
      printf '@ %s\n' "${BASH_REMATCH[1]}"
      continue
    fi
    [[ $line =~ ^\ +(-[^ ,]+(, -[^ ,]+)*)(\ ([A-Z]+))?(\ \ |$) ]] || continue
    names=${BASH_REMATCH[1]}
    argument=${BASH_REMATCH[4]:--}
    for name in ${names//,/ }; do
      printf '%s %s\n' "$name" "$argument"
    done
  done < <(LC_ALL=C "$1" --help 2>/dev/null)
}

# The whole numbers that an option's help names for its argument, the lines
# it goes on in included ("-b, --baud RATE  the device's speed: 4800
# (default), 9600, ..."): the values the program takes.
_kz417_values() {
  local program=$1 option=$2 line word inside=
  local -a words
  while IFS= read -r line; do
    if [[ $line =~ ^\ +(-[^ ,]+(, -[^ ,]+)*) ]]; then
      inside=
      [[ ", ${BASH_REMATCH[1]}," == *", $option,"* ]] && inside=1
    elif [[ ! $line =~ ^\ {8} ]]; then
      inside=
    fi
    [[ -n $inside ]] || continue
    IFS=" " read -ra words <<<"${line//[,()]/ }"
    for word in "${words[@]}"; do
      [[ $word =~ ^[0-9]+$ ]] && printf '%s\n' "$word"
    done
  done < <(LC_ALL=C "$program" --help 2>/dev/null)
}

# The serial devices present: the paths that begin the lines of the listing.
_kz417_devices() {
  local program=$1 line
  # The other programs have no listing: kz417-download beside them, or on
  # the PATH.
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
  local name argument positional=
  while read -r name argument; do
    if [[ $name == @ ]]; then positional=$argument; else takes[$name]=$argument; fi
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
  if [[ $COMP_CWORD -gt 1 && $previous == -* && ${takes[$previous]:--} != - ]]; then
    wanted=${takes[$previous]}
  elif [[ $current == -* ]]; then
    local IFS=$'\n'
    COMPREPLY=($(compgen -W "${!takes[*]}" -- "$current"))
    return 0
  elif [[ -n $positional ]]; then
    # The device or recording a program reads: a serial device or a file.
    wanted=RECORDING
  fi

  local IFS=$'\n'
  case $wanted in
    DEVICE | PATH)
      local devices
      devices=$(_kz417_devices "$1")
      # A name alone is the device of that name under /dev, as the status
      # bar shows it: "--com1 tty" goes on as ttyUSB0, not as a path.
      if [[ -n $current && $current != /* ]]; then
        devices=$(printf '%s\n' "$devices" | sed -n 's|^/dev/\([^/]*\)$|\1|p')
      fi
      COMPREPLY=($(compgen -W "$devices" -- "$current"))
      ;;
    RECORDING)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -W "$(_kz417_devices "$1")" -- "$current") $(compgen -f -- "$current"))
      ;;
    FILE)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$current"))
      ;;
    RATE | PORT)
      COMPREPLY=($(compgen -W "$(_kz417_values "$1" "$previous")" -- "$current"))
      ;;
  esac
  return 0
}

complete -F _kz417_complete kz417-download kz417-monitor kz417-fields
