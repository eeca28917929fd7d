#!/usr/bin/env bash
# Runs the command lines of the README's "Common jobs", as written and in
# order, in a fresh folder that holds only the full-disc dump they start from
# (and a home whose games folder holds two images). Places outside the folder
# (/mnt/game, /media/usb) are moved into it. The FUSE lines are skipped,
# saying so, where /dev/fuse cannot be used.
#   common_jobs_test.sh CLI README
set -uo pipefail
cli=$(realpath "$1") readme=$2

work=$(mktemp -d)
cleanup() {
  fusermount3 -u "$work/mnt/game" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/bin" "$work/home/games" "$work/jobs" "$work/seed/media"
ln -s "$cli" "$work/bin/diskorra-cli"
export PATH="$work/bin:$PATH" HOME="$work/home"

# The dump: a built image as the game partition of a full-disc image, at the
# offset the discs have (0x18300000, 387 MiB), with nothing before it.
printf 'xbe' > "$work/seed/default.xbe"
printf 'readme' > "$work/seed/media/readme.txt"
head -c 70000 /dev/urandom > "$work/seed/media/data.bin"
diskorra-cli -q build "$work/seed" "$work/seed.iso" || { echo "FAIL: cannot build the seed image"; exit 1; }
dd if="$work/seed.iso" of="$work/jobs/dump.iso" bs=1M seek=387 status=none
for game in one two; do
  printf '%s' "$game" > "$work/seed/media/name.txt"
  diskorra-cli -q build "$work/seed" "$HOME/games/$game.iso" || { echo "FAIL: cannot build $game.iso"; exit 1; }
done

# The lines of the sh blocks between "## Common jobs" and the next heading.
mapfile -t lines < <(awk '
  /^## Common jobs/ { inside = 1; next }
  inside && /^##/ { exit }
  inside && /^```sh/ { block = 1; next }
  inside && /^```/ { block = 0; next }
  inside && block && NF { print }' "$readme")
if [ ${#lines[@]} -lt 10 ]; then
  echo "FAIL: found ${#lines[@]} command lines under \"## Common jobs\" in $readme"
  exit 1
fi

fuse_usable() { [ -r /dev/fuse ] && [ -w /dev/fuse ] && command -v fusermount3 >/dev/null; }

failed=0
cd "$work/jobs"
for line in "${lines[@]}"; do
  run=${line//\/mnt\/game/$work/mnt/game}
  run=${run//\/media\/usb/$work/media/usb}
  if [[ $line == *mount* ]] && ! fuse_usable; then
    echo "SKIP (no usable /dev/fuse): $line"
    continue
  fi
  # Right after a mount something else on a busy machine may still be looking
  # into it, and a plain unmount says "busy"; a user would try again.
  tries=1
  [[ $line == "fusermount3 -u "* ]] && tries=20
  done_well=0
  for ((try = 1; try <= tries; try++)); do
    if output=$(bash -e -c "$run" 2>&1); then done_well=1; break; fi
    [[ $output == *busy* ]] || break
    sleep 0.25
  done
  if [ $done_well -eq 0 ]; then
    echo "FAIL: $line"
    echo "$output" | sed 's/^/    /'
    failed=1
  fi
done

# What the jobs say they write.
for file in game.iso usb/Halo/Halo.iso usb/Halo/Halo.sha1 small.iso game.cso out/default.xbe game.sha1 \
  game/default.xbe game-modded.iso Modded/Modded.sha1 "$work/media/usb/one/one.sha1" "$work/media/usb/two/two.sha1" \
  "$HOME/small/one.cso" "$HOME/small/two.cso"; do
  [ -f "$file" ] || { echo "FAIL: $file was not written"; failed=1; }
done
exit $failed
