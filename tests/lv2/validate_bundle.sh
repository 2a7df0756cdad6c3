#!/usr/bin/env bash
# validate_bundle.sh BUNDLE-DIR [LV2-DIR]
# Checks the built bundle's Turtle (manifest, plug-in and presets) with sord_validate
# against the LV2 specifications and the schemas they use, which the specification
# bundles in LV2-DIR (default /usr/lib/lv2) hold, as lv2_validate does. Any error,
# or a validator that cannot be run, fails.
set -euo pipefail
bundle=${1:?usage: validate_bundle.sh BUNDLE-DIR [LV2-DIR]}
lv2_dir=${2:-/usr/lib/lv2}

fail() {
  echo "validate_bundle: $*" >&2
  exit 1
}

command -v sord_validate >/dev/null || fail "sord_validate not found: install Debian's sordi (scripts/bootstrap.sh does)"
[ -f "$bundle/manifest.ttl" ] && [ -f "$bundle/quenmira.ttl" ] || fail "no bundle Turtle in $bundle"

# The specification bundles are the ones whose manifest describes a specification or
# an ontology; plug-in bundles installed beside them are not read.
specs=()
for manifest in "$lv2_dir"/*.lv2/manifest.ttl; do
  grep -q 'lv2:Specification\|owl:Ontology' "$manifest" || continue
  for ttl in "$(dirname "$manifest")"/*.ttl; do
    specs+=("$ttl")
  done
done
[ ${#specs[@]} -gt 0 ] || fail "no LV2 specification bundles in $lv2_dir"

mapfile -t own < <(find "$bundle" -name '*.ttl' | sort)
output=$(sord_validate "${specs[@]}" "${own[@]}" 2>&1) && status=0 || status=$?
summary=$(printf '%s\n' "$output" | grep -E '^Found [0-9]+ errors' || true)
errors=$(printf '%s\n' "$output" | grep -c '^error:' || true)
echo "validate_bundle: ${#own[@]} bundle files, ${#specs[@]} specification files: ${summary:-no summary}"
if [ -z "$summary" ] || [ "$errors" -ne 0 ] || [ "${summary#Found 0 errors}" = "$summary" ] || [ "$status" -ne 0 ]; then
  printf '%s\n' "$output" | grep -A3 '^error:' | cut -c1-200 | head -n 80 >&2 || true
  fail "sord_validate reports errors (exit status $status, $errors error lines)"
fi
