#!/bin/sh
# Remakes the alert's chime (src/app/resources/alert.wav): two short rising
# tones, 0.21 s, 16 kHz mono 16-bit, about 7 KB. Needs sox.
set -e
out=${1:-src/app/resources/alert.wav}
sox -n -r 16000 -b 16 -c 1 "$out" \
  synth 0.09 sine 880 fade q 0.005 0.09 0.03 : \
  synth 0.12 sine 1320 fade q 0.005 0.12 0.06 vol 0.6
