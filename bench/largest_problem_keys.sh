#!/usr/bin/env bash
# Prints the key script of a whole run of the largest problem: a plant of 1180 x 1000 with unit
# squares of side 10 (118 x 100 squares), 15 departments that fill it, minimum degree A and 1000
# layouts an iteration. Every pause of the run takes an Enter, which also goes on from every
# shown layout; the run ends on the opening animation of the optimum layout screen.
#   engine (the default): a mix of codes, X among them, and a minimum total closeness rating of
#     1040 that no layout reaches: every rating is negative, so no layout is shown and the run
#     costs what building and rating the layouts costs.
#   drawing: every pair U and the minimum rating 0: every layout rates 0, reaches the threshold
#     of its iteration and is shown, so the run costs what drawing 3000 layouts costs.
set -euo pipefail
problem=${1:-engine}
case $problem in
  engine) minimum='1040' codes=(A E I O U X U I E) ;;
  drawing) minimum='' codes=(U) ;;
  *)
    echo "usage: $0 [engine|drawing]" >&2
    exit 2
    ;;
esac
keys='{Space}{Space}{Space}{Space}'
keys+="1180{Enter}1000{Enter}15{Enter}{Enter}${minimum}{Enter}1000{Enter}{Enter}{Enter}"
for d in $(seq 14); do keys+='78000{Enter}'; done
keys+='88000{Enter}{Space}'
for a in $(seq 15); do
  for ((b = a + 1; b <= 15; b++)); do
    keys+="${codes[$(((a * 7 + b * 3) % ${#codes[@]}))]}{Enter}"
  done
done
keys+='{Space}'
for i in $(seq 3001); do keys+='{Enter}'; done
printf '%s' "$keys"
