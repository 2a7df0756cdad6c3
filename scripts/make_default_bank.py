#!/usr/bin/env python3
"""Writes data/default_bank.json, the bank the plug-in loads when it is created.

Every one of the 128 presets holds the same 59 master and operator parameters (the
LFO parameters are absent, so a loaded preset keeps their catalogue defaults).
The file is compiled into the plug-in; run this script again after changing it.
"""
import json
import pathlib
import sys

MASTER = [
    ("Master volume", "0.5", "1.00"),
    ("Master frequency", "0.5454545454545455", "440.00"),
]


def operator_rows(number):
    """The rows of operator `number` (1-4) in catalogue order."""
    rows = [
        (" volume", "0.5", "1.00") if number == 1 else (" volume", "0", "0.00"),
        (" pan", "0.5", "0.50"),
        (" wave type", "0", "Sine"),
    ]
    if number >= 2:
        rows.append((" additive", "0", "0.00"))
    if number >= 3:
        rows.append((" mod out", "1", "Operator 2" if number == 3 else "Operator 3"))
    rows += [
        (" mod index", "0.3333333333333333", "1.00"),
        (" feedback", "0", "0.00"),
        (" freq ratio", "0.4074074074074074", "1.00"),
        (" freq free", "0.46153846153846156", "1.00"),
        (" freq fine", "0.5", "1.00"),
        (" attack time", "0.001", "0.00"),
        (" attack vol", "1", "1.00"),
        (" decay time", "0.001", "0.00"),
        (" decay vol", "1", "1.00"),
        (" release time", "0.0625", "0.25"),
    ]
    return [(f"Op. {number}{suffix}", value, text) for suffix, value, text in rows]


def preset(slot):
    rows = MASTER + [row for number in range(1, 5) for row in operator_rows(number)]
    assert len(rows) == 59
    return {
        "name": f"{slot + 1:03d}",
        "parameters": [
            {"name": name, "value_float": value, "value_text": text}
            for name, value, text in rows
        ],
    }


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "data" / "default_bank.json"
    bank = {"presets": [preset(slot) for slot in range(128)]}
    text = json.dumps(bank, indent=2, ensure_ascii=False) + "\n"
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(text.encode("utf-8"))


if __name__ == "__main__":
    main()
