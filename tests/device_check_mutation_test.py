#!/usr/bin/env python3
"""The device check on programs broken at random: the fixtures' ELF files
with their headers (ELF, section, program), their code or their length
changed. Whatever it is given, the check must end within seconds with 0, 1
or 2, and Perl must not complain (a read past the file, an undefined
value): every count and offset bounded by the file.

Usage: device_check_mutation_test.py CHECK SEED INPUTS FILE..."""
import random
import struct
import subprocess
import sys
import tempfile
from pathlib import Path


def mutate(data, rng):
    data = bytearray(data)
    shoff = struct.unpack_from("<I", data, 32)[0]
    phoff = struct.unpack_from("<I", data, 28)[0]
    for _ in range(rng.randint(1, 8)):
        place = rng.random()
        if place < 0.3:
            at = rng.randrange(52)
        elif place < 0.6 and 0 < shoff < len(data):
            at = rng.randrange(shoff, min(len(data), shoff + 40 * 40))
        elif place < 0.75 and 0 < phoff < len(data):
            at = rng.randrange(phoff, min(len(data), phoff + 32 * 8))
        else:
            at = rng.randrange(len(data))
        how = rng.random()
        if how < 0.4:
            data[at] = rng.randrange(256)
        elif how < 0.7 and at + 4 <= len(data):
            value = rng.choice([0, 1, 0xFFFFFFFF, 0x7FFFFFFF, len(data), len(data) + 4,
                                rng.randrange(1 << 32)])
            struct.pack_into("<I", data, at, value)
        else:
            data[at] ^= 1 << rng.randrange(8)
    if rng.random() < 0.1:
        data = data[:rng.randrange(52, len(data))]
    return bytes(data)


def main():
    check, seed, inputs, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
    rng = random.Random(seed)
    seeds = [Path(name).read_bytes() for name in files]
    statuses, failures = {}, 0
    with tempfile.TemporaryDirectory(prefix="device-check-mutation-") as folder:
        path = Path(folder) / "input"
        for number in range(inputs):
            path.write_bytes(mutate(rng.choice(seeds), rng))
            options = ["--code-only"] if rng.random() < 0.5 else []
            try:
                run = subprocess.run(["bash", check, *options, str(path)], capture_output=True,
                                     text=True, errors="replace", timeout=20)
            except subprocess.TimeoutExpired:
                failures += 1
                print(f"FAIL input {number} (seed {seed}): it hung")
                continue
            said = run.stdout + run.stderr
            statuses[run.returncode] = statuses.get(run.returncode, 0) + 1
            if run.returncode not in (0, 1, 2) or ".pl line" in said:
                failures += 1
                print(f"FAIL input {number} (seed {seed}): status {run.returncode}: {said[-400:]}")
    print(f"{inputs} inputs, statuses {dict(sorted(statuses.items()))}, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
