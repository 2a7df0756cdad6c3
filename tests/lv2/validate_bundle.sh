#!/usr/bin/env bash
# validate_bundle.sh BUNDLE-DIR
# Checks the built bundle's Turtle (manifest, plug-in and presets) with lv2_validate,
# which runs sord_validate against the installed LV2 specifications and the schemas
# they use. Any error, or a validator that cannot be run, fails.
set -euo pipefail
bundle=${1:?usage: validate_bundle.sh BUNDLE-DIR}

fail() {
  echo "validate_bundle: $*" >&2
  exit 1
}

command -v lv2_validate >/dev/null || fail "lv2_validate not found: install Debian's lv2-dev (scripts/bootstrap.sh does)"
command -v sord_validate >/dev/null || fail "sord_validate not found: install Debian's sordi (scripts/bootstrap.sh does)"
[ -f "$bundle/manifest.ttl" ] && [ -f "$bundle/quenmira.ttl" ] || fail "no bundle Turtle in $bundle"

mapfile -t own < <(find "$bundle" -name '*.ttl' | sort)
output=$(lv2_validate "${own[@]}" 2>&1) && status=0 || status=$?
summary=$(printf '%s\n' "$output" | grep -E '^Found [0-9]+ errors' || true)
errors=$(printf '%s\n' "$output" | grep -c '^error:' || true)
echo "validate_bundle: ${#own[@]} bundle files: ${summary:-no summary}"
if [ -z "$summary" ] || [ "$errors" -ne 0 ] || [ "${summary#Found 0 errors}" = "$summary" ] || [ "$status" -ne 0 ]; then
  printf '%s\n' "$output" | grep -A3 '^error:' | cut -c1-200 | head -n 80 >&2 || true
  fail "lv2_validate reports errors (exit status $status, $errors error lines)"
fi
