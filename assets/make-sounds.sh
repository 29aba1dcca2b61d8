#!/usr/bin/env bash
# Makes the two recording cues shipped with the interface: MPEG-1 Layer III, 48 kHz,
# 256 kbit/s CBR, joint stereo, no tag frame. The start cue is a short rising two-note chime of
# 21 frames (about 0.5 s), the stop cue a falling two-note chime of 53 frames (about 1.27 s).
# Needs sox and lame. Usage: assets/make-sounds.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

readonly rate=48000
readonly frame_samples=1152
readonly frame_bytes=768 # 144 * 256000 / 48000, never padded at 48 kHz

# note OUT SECONDS HZ: a sine with its fifth above, quick attack, decaying tail.
note() {
  local out="$1" seconds="$2" hz="$3"
  sox -n -r "$rate" -c 1 -b 16 "$out" synth "$seconds" sine "$hz" sine "$((hz * 3 / 2))" \
    remix 1v0.7,2v0.3 fade q 0.008 "$seconds" "$(awk "BEGIN { print $seconds * 0.85 }")"
}

# cue NAME FRAMES FIRST_HZ SECOND_HZ NOTE_SECONDS
cue() {
  local name="$1" frames="$2" first="$3" second="$4" seconds="$5"
  # The encoder's own delay fills one frame: feed it one frame less than the target.
  local samples=$(((frames - 1) * frame_samples))
  note "$work/a.wav" "$seconds" "$first"
  note "$work/b.wav" "$seconds" "$second"
  sox -n -r "$rate" -c 1 -b 16 "$work/silence.wav" trim 0 2
  sox "$work/a.wav" "$work/b.wav" "$work/silence.wav" -c 2 "$work/cue.wav" \
    gain -n -8 trim 0 "${samples}s"
  lame --quiet -m j -b 256 --cbr -t "$work/cue.wav" "$here/$name.mp3"
  local size
  size=$(stat -c %s "$here/$name.mp3")
  if [ "$size" -ne $((frames * frame_bytes)) ]; then
    echo "make-sounds: $name.mp3 has $((size / frame_bytes)) frames, expected $frames" >&2
    exit 1
  fi
}

cue notification-start 21 660 880 0.2
cue notification-stop 53 880 587 0.45
echo "make-sounds: wrote notification-start.mp3 and notification-stop.mp3"
