#!/usr/bin/env python3
"""Makes the game's sounds: short UI blips, a dull knock for a refused press, a coin chime, a
bubble pop, a level-complete jingle, a gentle music loop and the loops of the water jet and the
foam, as 16-bit mono WAV files at 22 050 Hz.

    python3 scripts/gen_sounds.py [output dir]   (default: content/Resources/Audio)

Everything is synthesised from sines with soft envelopes, so the output is the same on every run.
"""
import math
import os
import struct
import sys
import wave

RATE = 22050


def envelope(t, length, attack=0.004, release=None):
    """A click-free attack, then an exponential decay to silence at `length`."""
    if t < attack:
        return t / attack
    release = release if release is not None else length
    fade = max(0.0, 1.0 - (t - attack) / max(release - attack, 1e-6))
    return fade * fade


def tone(freq, length, amp=0.5, attack=0.004, harmonics=((1, 1.0),), glide=0.0):
    """A sine (with optional harmonics) whose pitch moves by `glide` octaves over its length."""
    n = int(length * RATE)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq * (2.0 ** (glide * t / length))
        phase += 2 * math.pi * f / RATE
        s = sum(w * math.sin(phase * h) for h, w in harmonics)
        out.append(amp * envelope(t, length, attack) * s)
    return out


def mix(*parts):
    """Sums (offset seconds, samples) parts into one buffer."""
    end = max(int(off * RATE) + len(p) for off, p in parts)
    out = [0.0] * end
    for off, p in parts:
        start = int(off * RATE)
        for i, s in enumerate(p):
            out[start + i] += s
    return out


def normalise(samples, peak=0.7):
    top = max(abs(s) for s in samples) or 1.0
    return [s * peak / top for s in samples]


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


def click():
    return normalise(tone(1800, 0.035, harmonics=((1, 1.0), (2, 0.3))), 0.55)


def positive():
    return normalise(mix((0.0, tone(660, 0.09, harmonics=((1, 1.0), (2, 0.2)))),
                         (0.07, tone(990, 0.14, harmonics=((1, 1.0), (2, 0.2))))), 0.6)


def negative():
    return normalise(mix((0.0, tone(420, 0.10, harmonics=((1, 1.0), (3, 0.15)))),
                         (0.08, tone(300, 0.16, harmonics=((1, 1.0), (3, 0.15))))), 0.6)


def coin():
    bell = ((1, 1.0), (2.76, 0.25), (5.4, 0.08))
    return normalise(mix((0.0, tone(1320, 0.12, harmonics=bell)),
                         (0.06, tone(1760, 0.30, harmonics=bell))), 0.6)


def pop():
    # A quick upward glide: the sound of a small bubble bursting.
    return normalise(tone(380, 0.07, attack=0.002, glide=1.6), 0.6)


def refused():
    # A dull, low knock: a press that can't act.
    return normalise(mix((0.0, tone(150, 0.09, attack=0.002, harmonics=((1, 1.0), (2, 0.35)), glide=-0.5)),
                         (0.0, tone(90, 0.12, amp=0.6, attack=0.002))), 0.6)


def water_loop():
    """Hiss of a water jet: filtered noise, exactly 2 s with matched ends so it loops."""
    import random
    rnd = random.Random(7)
    n = int(2.0 * RATE)
    out = [0.0] * n
    low = 0.0
    band = 0.0
    for i in range(n):
        white = rnd.uniform(-1.0, 1.0)
        low += 0.25 * (white - low)
        band += 0.05 * (low - band)
        out[i] = low - band
    # Cross-fade the last 0.1 s into the first, so the seam is seamless.
    fade = int(0.1 * RATE)
    for i in range(fade):
        w = i / fade
        out[i] = out[i] * w + out[n - fade + i] * (1.0 - w)
    out = out[: n - fade]
    return normalise(out, 0.45)


def foam_loop():
    """Soft fizz with small bubble ticks, exactly 2 s with matched ends so it loops."""
    import random
    rnd = random.Random(11)
    n = int(2.0 * RATE)
    out = [0.0] * n
    low = 0.0
    for i in range(n):
        low += 0.08 * (rnd.uniform(-1.0, 1.0) - low)
        out[i] = low * 0.6
    for _ in range(60):
        start = rnd.randrange(0, n - int(0.03 * RATE))
        blip = tone(rnd.uniform(700, 1400), 0.025, amp=rnd.uniform(0.05, 0.15), attack=0.002, glide=0.8)
        for i, v in enumerate(blip):
            out[start + i] += v
    fade = int(0.1 * RATE)
    for i in range(fade):
        w = i / fade
        out[i] = out[i] * w + out[n - fade + i] * (1.0 - w)
    out = out[: n - fade]
    return normalise(out, 0.4)


def talk():
    return normalise(tone(900, 0.025, harmonics=((1, 1.0), (2, 0.2))), 0.35)


def level_complete():
    notes = [523.25, 659.25, 783.99, 1046.5]  # C E G C
    parts = [(i * 0.11, tone(f, 0.32, harmonics=((1, 1.0), (2, 0.25), (3, 0.1)))) for i, f in enumerate(notes)]
    parts.append((0.44, tone(783.99, 0.6, amp=0.3)))
    return normalise(mix(*parts), 0.7)


def music_loop():
    """Four bars of soft arpeggios over a bass note, exactly 4 s so it loops seamlessly."""
    length = 4.0
    n = int(length * RATE)
    out = [0.0] * n
    chords = [(261.63, 329.63, 392.0), (220.0, 261.63, 329.63), (174.61, 220.0, 261.63), (196.0, 246.94, 293.66)]
    step = 0.25
    for bar, chord in enumerate(chords):
        bass = tone(chord[0] / 2, 1.0, amp=0.25, attack=0.02)
        start = int(bar * RATE)
        for i, s in enumerate(bass):
            if start + i < n:
                out[start + i] += s
        for k in range(4):
            note = tone(chord[k % 3] * 2, 0.4, amp=0.18, attack=0.01, harmonics=((1, 1.0), (2, 0.15)))
            s0 = int((bar + k * step) * RATE)
            for i, s in enumerate(note):
                out[(s0 + i) % n] += s  # tails wrap to the start: no click at the loop point
    return normalise(out, 0.5)


SOUNDS = {
    "Click": click,
    "Positive": positive,
    "Negative": negative,
    "Coin": coin,
    "Pop": pop,
    "Talk": talk,
    "Refused": refused,
    "WaterLoop": water_loop,
    "FoamLoop": foam_loop,
    "LevelComplete": level_complete,
    "MusicLoop": music_loop,
}


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "content", "Resources", "Audio")
    os.makedirs(out_dir, exist_ok=True)
    for name, make in SOUNDS.items():
        path = os.path.join(out_dir, name + ".wav")
        write(path, make())
        print(path)


if __name__ == "__main__":
    main()
