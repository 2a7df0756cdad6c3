#!/usr/bin/env bash
# Builds the factory sounds from their descriptions in data/factory/sounds/*.sound,
# with the quenmira-render and quenmira.so of a build folder:
#   scripts/make_factory_presets.sh [BUILD_DIR]     (default: build)
# Writes data/factory/presets/NN-slug.fxp for every sound and data/factory/factory.fxb,
# which holds sound NN in program NN (counting from 1) and the initial sound in the
# programs after them.
#
# A .sound file has one setting a line; "#" starts a comment.
#   name  Tine Piano                       the program name (at most 24 bytes)
#   group keys                             the audition phrase: data/factory/phrases/GROUP.mid
#   about One line on what makes it.       for the README's table
#   set   Op. 1 volume = 2                 text entry, as typed into a host (--set)
#   value Op. 1 pan = 0.2 -> -29L          normalised value (--set-value) for the
#                                          parameters that take no text, with the text
#                                          the plug-in must show for it, checked here
# Every sound starts from the plug-in's initial sound: one sine carrier.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
factory="$root/data/factory"
render=("$build/quenmira-render" --plugin "$build/quenmira.so")

trim() { local text="$1"; text="${text#"${text%%[![:space:]]*}"}"; printf '%s' "${text%"${text##*[![:space:]]}"}"; }

# Reads a .sound file into: sound_name, sound_group, sound_arguments (for
# quenmira-render) and sound_expected (lines that --list-params must print).
read_sound() {
  local file="$1" keyword rest name value text number=0
  sound_name="" sound_group="" sound_arguments=() sound_expected=()
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    line="${line%%#*}"
    read -r keyword rest <<<"$line" || true
    [ -z "${keyword:-}" ] && continue
    case "$keyword" in
    name) sound_name="$(trim "$rest")" ;;
    group) sound_group="$(trim "$rest")" ;;
    about) ;;
    set | value)
      if [[ "$rest" != *" = "* ]]; then
        echo "$file:$number: expected '$keyword NAME = ...'" >&2
        exit 1
      fi
      name="$(trim "${rest%% = *}")"
      value="$(trim "${rest#* = }")"
      if [ "$keyword" = set ]; then
        sound_arguments+=(--set "$name=$value")
      else
        if [[ "$value" != *" -> "* ]]; then
          echo "$file:$number: expected 'value NAME = X -> TEXT'" >&2
          exit 1
        fi
        text="$(trim "${value#* -> }")"
        value="$(trim "${value%% -> *}")"
        sound_arguments+=(--set-value "$name=$value")
        sound_expected+=("$(printf '%-24s %-20s' "$name" "$text")")
      fi
      ;;
    *)
      echo "$file:$number: unknown keyword '$keyword'" >&2
      exit 1
      ;;
    esac
  done <"$file"
  if [ -z "$sound_name" ] || [ ${#sound_name} -gt 24 ] || [ ! -f "$factory/phrases/$sound_group.mid" ]; then
    echo "$file: needs a name of at most 24 bytes and a group with a phrase in data/factory/phrases" >&2
    exit 1
  fi
}

mkdir -p "$factory/presets"
rm -f "$factory/presets/"*.fxp
bank=()
program=0
for file in "$factory/sounds/"*.sound; do
  read_sound "$file"
  preset="$factory/presets/$(basename "$file" .sound).fxp"
  listing="$("${render[@]}" --program-name "$sound_name" "${sound_arguments[@]}" --list-params \
    --save-preset "$preset")"
  for expected in "${sound_expected[@]}"; do
    if ! grep -qF -- "$expected" <<<"$listing"; then
      echo "$file: the plug-in shows, instead of '$expected':" >&2
      grep -F -- "${expected:0:24}" <<<"$listing" >&2 || true
      rm -f "$preset"
      exit 1
    fi
  done
  bank+=(--program "$program" --preset "$preset")
  program=$((program + 1))
  echo "wrote data/factory/presets/$(basename "$preset")  ($sound_name)"
done
"${render[@]}" "${bank[@]}" --program 0 --save-bank "$factory/factory.fxb"
echo "wrote data/factory/factory.fxb ($program sounds)"
