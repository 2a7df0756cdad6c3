#!/usr/bin/env python3
"""Writes data/demo/demo.mid: a 16-bar piece in A minor (about 40 seconds) for the demo
renders. Pads of held chords, a bass line and a lead melody, so that polyphony, release
tails and LFOs are heard; everything plays on MIDI channel 1, the one Quenmira listens
to. The file is type 1: a conductor track (tempo, meter, a closing ritardando) and one
track per part. Usage: make_demo_midi.py [OUTPUT]"""

import struct
import sys

TICKS = 480  # per quarter note
BAR = 4 * TICKS
CHANNEL = 0  # MIDI channel 1


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track_chunk(events, name):
    """events: (tick, bytes) pairs; sorted stably, written with delta times."""
    events = [(0, b"\xff\x03" + vlq(len(name)) + name.encode())] + events
    events.sort(key=lambda event: event[0])
    body, now = b"", 0
    for tick, data in events:
        body += vlq(tick - now) + data
        now = tick
    body += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def note(start, length, key, velocity):
    return [(start, bytes([0x90 | CHANNEL, key, velocity])),
            (start + length, bytes([0x80 | CHANNEL, key, 64]))]


def tempo(tick, bpm):
    micros = round(60_000_000 / bpm)
    return (tick, b"\xff\x51\x03" + micros.to_bytes(3, "big"))


NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def key(name):
    """'A3' -> 57 (middle C is C4 = 60)."""
    return 12 * (int(name[-1]) + 1) + NAMES[name[0]] + (1 if "#" in name else 0)


# One chord per bar: Am F C G, four times, ending on a held A minor.
CHORDS = [["A3", "C4", "E4"], ["F3", "A3", "C4"], ["G3", "C4", "E4"], ["G3", "B3", "D4"]] * 4
BASS_ROOTS = ["A1", "F1", "C2", "G1"] * 4
LEAD = [  # (bar, beat, length in beats, note) for bars 5-14
    (4, 0, 1.5, "E5"), (4, 1.5, 0.5, "D5"), (4, 2, 1, "C5"), (4, 3, 1, "B4"),
    (5, 0, 2, "A4"), (5, 2, 1, "C5"), (5, 3, 1, "F5"),
    (6, 0, 3, "E5"), (6, 3, 1, "G5"),
    (7, 0, 1, "G5"), (7, 1, 1, "F5"), (7, 2, 2, "D5"),
    (8, 0, 1.5, "A5"), (8, 1.5, 0.5, "G5"), (8, 2, 1, "E5"), (8, 3, 1, "C5"),
    (9, 0, 2, "F5"), (9, 2, 2, "A5"),
    (10, 0, 1, "G5"), (10, 1, 1, "E5"), (10, 2, 2, "C5"),
    (11, 0, 3, "B4"), (11, 3, 1, "D5"),
    (12, 0, 2, "C5"), (12, 2, 2, "E5"),
    (13, 0, 4, "A4"),
]


def conductor():
    events = [(0, b"\xff\x58\x04\x04\x02\x18\x08"), tempo(0, 100)]
    # Ritardando over the last two bars: 100 down to 76 BPM, one step per beat.
    for beat in range(8):
        events.append(tempo(14 * BAR + beat * TICKS, 100 - 3 * (beat + 1)))
    return events


def chords():
    events = []
    for bar, chord in enumerate(CHORDS[:15]):
        if bar < 4 or bar >= 12:  # held pads at the start and the end
            for name in chord:
                events += note(bar * BAR, BAR - 20, key(name), 80)
        else:  # rhythmic chords in the middle: beat 1 held, an off-beat stab
            for name in chord:
                events += note(bar * BAR, 2 * TICKS, key(name), 84)
                events += note(bar * BAR + 5 * TICKS // 2, TICKS, key(name), 70)
    for name in ["A3", "C4", "E4", "A4"]:  # final chord, left to ring out
        events += note(15 * BAR, 2 * BAR // 2, key(name), 90)
    return events


def bass():
    events = []
    for bar in range(2, 15):
        root = key(BASS_ROOTS[bar])
        pattern = [(0, 1.5, 0), (1.5, 0.5, 0), (2, 1, 12), (3, 0.5, 7), (3.5, 0.5, 0)]
        for beat, length, offset in pattern:
            events += note(bar * BAR + int(beat * TICKS), int(length * TICKS) - 30, root + offset, 100)
    events += note(15 * BAR, BAR, key("A1"), 100)
    return events


def lead():
    events = []
    for bar, beat, length, name in LEAD:
        events += note(bar * BAR + int(beat * TICKS), int(length * TICKS) - 40, key(name), 96)
    return events


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "data/demo/demo.mid"
    tracks = [track_chunk(conductor(), "Conductor"), track_chunk(chords(), "Chords"),
              track_chunk(bass(), "Bass"), track_chunk(lead(), "Lead")]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS)
    with open(path, "wb") as out:
        out.write(header + b"".join(tracks))


if __name__ == "__main__":
    main()
