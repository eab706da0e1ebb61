#!/bin/bash
# The rooms of front/ include down only: run/ -> command/ -> edid/ -> words/.
# Prints each include that goes up or sideways and fails when there is one.
set -euo pipefail
front=$1
rooms=(run command edid words)
status=0
for i in "${!rooms[@]}"; do
  room=${rooms[$i]}
  allowed=" ${rooms[*]:$i} "
  while IFS=: read -r file line text; do
    included=$(sed -E 's|.*#include "([a-z_]+)/.*|\1|' <<<"$text")
    [[ " ${rooms[*]} " == *" $included "* ]] || continue
    if [[ $allowed != *" $included "* ]]; then
      echo "$file:$line: $room/ includes $included/, a room above it: $text"
      status=1
    fi
  done < <(grep -Hn '#include "[a-z_]*/' "$front/$room"/*)
done
exit $status
