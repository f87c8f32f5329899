#!/usr/bin/env python3
"""Remakes the watchlist's stage sound (src/app/resources/watch.wav): three
short falling tones, 0.27 s, 16 kHz mono 16-bit, about 9 KB, so a trader
tells it from the rule's rising two-tone chime. Needs only Python."""
import math
import struct
import sys
import wave

RATE = 16000
TONES = ((1320.0, 0.08), (990.0, 0.08), (660.0, 0.11))
FADE = 0.006


def samples():
    for frequency, seconds in TONES:
        count = int(RATE * seconds)
        for i in range(count):
            t = i / RATE
            envelope = min(1.0, t / FADE, (seconds - t) / FADE)
            yield int(0.5 * 32767 * envelope * math.sin(2 * math.pi * frequency * t))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "src/app/resources/watch.wav"
    with wave.open(out, "wb") as sound:
        sound.setnchannels(1)
        sound.setsampwidth(2)
        sound.setframerate(RATE)
        sound.writeframes(b"".join(struct.pack("<h", s) for s in samples()))


if __name__ == "__main__":
    main()
