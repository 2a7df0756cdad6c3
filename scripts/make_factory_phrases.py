#!/usr/bin/env python3
"""Writes the audition phrases of the factory sounds, one standard MIDI file per group,
into data/factory/phrases/GROUP.mid:
    scripts/make_factory_phrases.py

Every phrase is at 120 BPM on MIDI channel 1 and ends each note with a note-off
(status 0x80), so it plays the same in any host. A note is (start beat, length in
beats, key, velocity); a chord is several notes with the same start.
"""
import pathlib
import struct

TEMPO_BPM = 120
TICKS_PER_BEAT = 480
# The first note comes a quarter of a second in: a preset loaded just before playing
# glides into its values over the first 512 samples, which a note starting at once
# would carry as small steps.
LEAD_IN_BEATS = 0.5


def chord(start, length, keys, velocity=96):
    return [(start, length, key, velocity) for key in keys]


def line(notes, velocity=100):
    """Consecutive notes given as (start, length, key) with one velocity."""
    return [(start, length, key, velocity) for start, length, key in notes]


PHRASES = {
    # Comping chords with a left-hand root, then a held chord for the release.
    "keys": (
        chord(0, 1.4, [48, 55, 64, 67], 100) + chord(1.5, 0.45, [48, 55, 64, 67], 88)
        + chord(2, 1.9, [45, 52, 60, 64], 96)
        + chord(4, 1.4, [41, 53, 57, 64], 100) + chord(5.5, 0.45, [41, 53, 57, 64], 88)
        + chord(6, 1.9, [43, 55, 59, 62], 96)
        + chord(8, 3, [48, 55, 60, 64], 100)
    ),
    # A melody in quarter notes, then a held two-note chord to hear the ring.
    "mallets": (
        line([(0, 0.9, 64), (1, 0.9, 67), (2, 0.9, 72), (3, 0.9, 76),
              (4, 0.9, 74), (5, 0.9, 72), (6, 0.9, 67), (7, 0.9, 69)], 100)
        + chord(8, 3, [72, 76], 100)
    ),
    # Two bars of bass line, played twice with a different ending.
    "basses": (
        line([(0, 0.7, 36), (1, 0.45, 36), (1.5, 0.45, 48), (2, 0.9, 43), (3, 0.45, 46), (3.5, 0.45, 48),
              (4, 0.7, 41), (5, 0.45, 41), (5.5, 0.45, 53), (6, 1.4, 43), (7.5, 0.45, 38)], 104)
        + line([(8, 0.7, 36), (9, 0.45, 36), (9.5, 0.45, 48), (10, 0.9, 43), (11, 0.45, 46), (11.5, 0.45, 48),
                (12, 0.7, 41), (13, 0.45, 41), (13.5, 0.45, 53), (14, 2, 36)], 100)
    ),
    # A legato melody with long notes for swells, then a held chord.
    "brass": (
        line([(0, 1, 67), (1, 1, 69), (2, 1.9, 71), (4, 1.4, 74), (5.5, 0.5, 72), (6, 1.9, 71)], 100)
        + chord(8, 4, [55, 60, 64, 67], 96)
    ),
    # Three slow chords, four beats each.
    "pads": (
        chord(0, 3.9, [48, 55, 60, 64], 96) + chord(4, 3.9, [45, 52, 57, 60, 64], 96)
        + chord(8, 4, [41, 48, 57, 60, 65], 96)
    ),
    # A lively melody ending on a long note (vibrato has time to show).
    "leads": line([(0, 0.45, 72), (0.5, 0.45, 74), (1, 0.9, 76), (2, 0.45, 79), (2.5, 0.45, 76), (3, 0.9, 74),
                   (4, 0.45, 72), (4.5, 0.45, 69), (5, 0.9, 67), (6, 3, 72)], 100),
    # A pentatonic melody in the middle register.
    "world": line([(0, 0.45, 62), (0.5, 0.45, 64), (1, 0.9, 67), (2, 0.45, 69), (2.5, 0.45, 67), (3, 0.9, 64),
                   (4, 0.45, 62), (4.5, 0.45, 60), (5, 0.9, 57), (6, 2, 62)], 100),
    # Single hits on the General MIDI drum keys (kick 36, snare 38, hi-hat 42), then a
    # chord held for two bars, which the tempo gate chops in time.
    "percussion": (
        line([(0, 0.25, 36)], 120) + line([(1, 0.25, 38)], 110) + line([(2, 0.25, 36)], 120)
        + line([(2.5, 0.25, 36)], 96) + line([(3, 0.25, 38)], 110) + line([(4, 0.25, 36)], 120)
        + line([(5, 0.25, 42)], 100) + line([(6, 0.25, 36)], 120) + line([(7, 0.25, 38)], 116)
        + chord(8, 8, [48, 55, 60], 100)
    ),
}


def variable_length(value):
    data = [value & 0x7F]
    value >>= 7
    while value:
        data.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(data)


def midi_file(notes):
    events = []  # (tick, order, bytes): note-offs before note-ons at the same tick
    for start, length, key, velocity in notes:
        on = round((LEAD_IN_BEATS + start) * TICKS_PER_BEAT)
        off = round((LEAD_IN_BEATS + start + length) * TICKS_PER_BEAT)
        events.append((on, 1, bytes([0x90, key, velocity])))
        events.append((off, 0, bytes([0x80, key, 0])))
    events.sort(key=lambda event: (event[0], event[1], event[2][1]))
    microseconds_per_beat = 60_000_000 // TEMPO_BPM
    track = variable_length(0) + b"\xff\x51\x03" + microseconds_per_beat.to_bytes(3, "big")
    now = 0
    for tick, _, message in events:
        track += variable_length(tick - now) + message
        now = tick
    track += variable_length(0) + b"\xff\x2f\x00"
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_BEAT)
    return header + b"MTrk" + struct.pack(">I", len(track)) + track


def main():
    out = pathlib.Path(__file__).resolve().parent.parent / "data" / "factory" / "phrases"
    out.mkdir(parents=True, exist_ok=True)
    for group, notes in PHRASES.items():
        (out / f"{group}.mid").write_bytes(midi_file(notes))
        print(f"wrote data/factory/phrases/{group}.mid")


if __name__ == "__main__":
    main()
