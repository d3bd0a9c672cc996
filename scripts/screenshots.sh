#!/usr/bin/env bash
# Takes the look-and-feel screenshot set into one folder and puts a contact sheet (contact_sheet.png) beside it:
#   scripts/screenshots.sh [OUT_DIR]        (default: build/screenshots)
# The boot screen, every theme mid-match, the tutorial, the arena, the countdown (ready, number, go), a win, a
# loss with and without a killer, the placement list after a win and a loss, in 720x1280 and 1280x720. Moments tied to the match (its start, its end) are found first in a headless
# trace run with the same flags and seed, so the set is the same on every run of the same build.
# Needs build/plumbo (scripts/run.sh or the README's build command makes it) and ImageMagick's `montage` for the
# contact sheet (installed here with apt-get when missing; without it the screenshots are still written).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
game="$root/build/plumbo"
out="${1:-$root/build/screenshots}"
[[ -x "$game" ]] || { echo "no $game: build the game first (scripts/run.sh or cmake --build build)" >&2; exit 1; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The game time of an event in a trace: "start" (the match starts) or "end" (the match ends).
moment() {
  python3 - "$1" "$2" <<'EOF'
import json, sys
path, what = sys.argv[1], sys.argv[2]
event = {"start": "match_start", "end": "match_end"}[what]
for line in open(path):
    e = json.loads(line)
    if e.get("event") == event:
        print(e["t"]); break
else:
    sys.exit(f"no {event} in {path}")
EOF
}

# shot NAME WINDOW SEED WHEN -- FLAGS...   WHEN is seconds, or start+S / end+S (seconds after that moment).
shot() {
  local name="$1" window="$2" seed="$3" when="$4"
  shift 5
  local at="$when"
  if [[ "$when" == start+* || "$when" == end+* ]]; then
    local base="${when%%+*}" offset="${when#*+}"
    local trace="$work/$name.jsonl"
    # Bounded: a match that never ends (or a start that is all that is needed) does not hold up the set.
    local frames=900
    [[ "$base" == end ]] && frames=12000
    timeout 120 "$game" --headless --quiet --autoplay --matches 1 --frames "$frames" --seed "$seed" \
      --window "$window" --data-dir "$work/t_$name" --trace "$trace" "$@" >/dev/null 2>&1 || true
    at="$(python3 -c "print(round($(moment "$trace" "$base") + $offset, 3))")"
  fi
  timeout 300 "$game" --quiet --autoplay --seed "$seed" --window "$window" --data-dir "$work/s_$name" \
    --screenshot "$out/$name.png" --at "$at" "$@" >/dev/null 2>&1 || echo "no screenshot $name" >&2
  echo "$name.png  (t=$at, seed $seed, $window, $*)"
}

P=720x1280
L=1280x720
shot boot $P 7 1.0 --
shot boot_wide $L 7 1.0 --
themes=(kitchen garden laboratory farm factory pirate)
for i in "${!themes[@]}"; do
  level=$((i + 1))
  shot "theme_${themes[$i]}" $P 7 start+9 -- --level $level --start
  shot "theme_${themes[$i]}_wide" $L 7 start+9 -- --level $level --start
done
# The second layout of two themes (the coplanar floors of the pirate island and the lab's vat ring).
shot theme_pirate_island $P 3 start+8 -- --level 12 --start
shot theme_lab_vat $P 3 start+8 -- --level 9 --start

shot countdown_ready $P 7 start+0.8 -- --level 1 --start
shot countdown_number $P 7 start+3.0 -- --level 1 --start
shot countdown_go $P 7 start+6.4 -- --level 1 --start
shot countdown_ready_wide $L 7 start+0.8 -- --level 1 --start
shot countdown_number_wide $L 7 start+3.0 -- --level 1 --start
shot countdown_go_wide $L 7 start+6.4 -- --level 1 --start

shot tutorial_countdown $P 3 start+2.0 -- --tutorial
shot tutorial_play $P 3 start+12 -- --tutorial
shot tutorial_end $P 3 end+1.6 -- --tutorial
shot arena_countdown $P 7 start+2.0 -- --arena
shot arena_play $P 7 start+14 -- --arena
shot arena_play_wide $L 7 start+14 -- --arena

# The results show at the end (a loss's card 1 s later); the continue control and the placement list come 2 s
# after the end.
shot win $P 1 end+1.6 -- --level 2 --start
shot win_wide $L 1 end+1.6 -- --level 2 --start
# Losses decline the revive offer (the autoplay takes it otherwise and mostly wins). Which seeds lose, and how,
# changes whenever play does, so each is looked for in headless trace runs: the first seed from 1 whose player
# loses with a killer (a bot pushed it into a trap or off), or with nobody to blame.
# loss_seed KIND WINDOW LEVEL   KIND is killer or nobody; prints the seed (nothing when none of 1..40 does).
loss_seed() {
  local kind="$1" window="$2" level="$3"
  for seed in $(seq 1 40); do
    local trace="$work/loss_${kind}_${window}_${level}_$seed.jsonl"
    timeout 120 "$game" --headless --quiet --autoplay --matches 1 --frames 12000 --seed "$seed" --window "$window" \
      --data-dir "$work/l_${kind}_${window}_${level}_$seed" --trace "$trace" --level "$level" --start \
      --autoplay-decline-revive >/dev/null 2>&1 || true
    if python3 - "$trace" "$kind" <<'EOF'
import json, sys
path, kind = sys.argv[1], sys.argv[2]
death = None
for line in open(path):
    e = json.loads(line)
    if e.get("event") == "death" and e.get("victim") == "Player" and death is None:
        death = e
    if e.get("event") == "match_end":
        lost = e.get("win") is False and death is not None
        sys.exit(0 if lost and bool(death.get("killer")) == (kind == "killer") else 1)
sys.exit(1)
EOF
    then
      echo "$seed"
      return
    fi
  done
}
# loss NAME WINDOW KIND LEVEL WHEN: the shot of the first seed that loses that way.
loss() {
  local name="$1" window="$2" kind="$3" level="$4" when="$5"
  local seed
  seed="$(loss_seed "$kind" "$window" "$level")"
  if [[ -z "$seed" ]]; then
    echo "no screenshot $name: no seed of 1..40 loses level $level that way" >&2
    return
  fi
  shot "$name" "$window" "$seed" "$when" -- --level "$level" --start --autoplay-decline-revive
}
loss loss_killer $P killer 1 end+1.6
loss loss_killer_wide $L killer 1 end+1.6
loss loss_no_killer $P nobody 3 end+1.6
loss loss_no_killer_wide $L nobody 3 end+1.6
# The placement list, 3 s after the end (it shows at 2 s; the autoplay reads it before pressing continue).
shot placements_win $P 1 end+3 -- --level 2 --start
loss placements_loss_wide $L nobody 3 end+3

if ! command -v montage >/dev/null 2>&1; then
  echo "installing ImageMagick for the contact sheet (apt-get install imagemagick)"
  apt-get install -y imagemagick >/dev/null 2>&1 || sudo apt-get install -y imagemagick >/dev/null 2>&1 || true
fi
if command -v montage >/dev/null 2>&1; then
  (cd "$out" && montage -label '%t' $(ls *.png | grep -v '^contact_sheet.png$') -geometry 216x216+6+6 \
    -tile 8x -background '#2b1d5c' -fill white -pointsize 12 contact_sheet.png)
  echo "contact sheet: $out/contact_sheet.png"
else
  echo "no ImageMagick montage: screenshots in $out, no contact sheet (apt-get install imagemagick)" >&2
fi
