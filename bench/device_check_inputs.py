#!/usr/bin/env python3
"""Writes the ARMv4T assembly the device check is measured on, in FOLDER:
  code-MB.S      a program of about MB megabytes of ARM code, function after
                 function as a compiler lays them out: stack frame, loads
                 from a literal pool, a loop, a call of the next function
                 (the last calls itself), return, then the pool
  calls-MB.S     a program of MB megabytes of nothing but calls, the densest
                 code there is to follow
  sections-N.S   an object of N one-function sections, each with its pool
                 and a call of the next function through a relocation
Usage: device_check_inputs.py FOLDER CODE-MB CALLS-MB SECTIONS
"""
import pathlib
import sys

FUNCTION = """\
f{i}:
        stmfd   sp!, {{r4, r5, lr}}
        ldr     r4, .Lp{i}
        ldr     r5, .Lp{i} + 4
        mov     r0, #0
.Ll{i}: add     r0, r0, r4
        subs    r5, r5, #1
        bne     .Ll{i}
        cmp     r0, #{small}
        movlt   r0, r4
        bl      f{next}
        ldmfd   sp!, {{r4, r5, pc}}
.Lp{i}: .word   {value}, 3
"""
FUNCTION_BYTES = 15 * 4
START = """\
        .text
        .global _start
_start:
        bl      f0
        mov     r0, #0
        swi     0x900001
"""


def code(megabytes):
    count = megabytes * 1024 * 1024 // FUNCTION_BYTES
    parts = [START]
    for i in range(count):
        parts.append(FUNCTION.format(i=i, next=min(i + 1, count - 1), small=i % 200,
                                     value=0x10000 + 4 * i))
    return "".join(parts)


def calls(megabytes):
    count = megabytes * 1024 * 1024 // 4
    lines = [START, "f0:\n"]
    lines.extend("        bl      f0\n" for _ in range(count))
    lines.append("        mov     pc, lr\n")
    return "".join(lines)


def sections(count):
    parts = []
    for i in range(count):
        parts.append(f"""\
        .section .text.f{i}, "ax"
        .global f{i}
        .type   f{i}, %function
f{i}:
        stmfd   sp!, {{r4, lr}}
        ldr     r4, .Lp{i}
        bl      f{(i + 1) % count}
        add     r0, r0, r4
        ldmfd   sp!, {{r4, pc}}
.Lp{i}: .word   g{i % 7}
""")
    return "".join(parts)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    folder = pathlib.Path(sys.argv[1])
    code_mb, calls_mb, count = (int(a) for a in sys.argv[2:])
    folder.mkdir(parents=True, exist_ok=True)
    (folder / f"code-{code_mb}.S").write_text(code(code_mb))
    (folder / f"calls-{calls_mb}.S").write_text(calls(calls_mb))
    (folder / f"sections-{count}.S").write_text(sections(count))


if __name__ == "__main__":
    main()
