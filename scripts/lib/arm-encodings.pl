# The encodings of the ARMv4T, for arm-code.pl (required by it).
use strict;
use warnings;

# What an ARM or Thumb encoding is, as the ARM Architecture Reference Manual
# lays the encodings out: undef when it is an ARMv4T instruction (or FPA's,
# coprocessors 1 and 2, which the GP2X's Linux emulates), else the name of
# what it is.
sub arm_newer {
  my ($w) = @_;
  my $cond = $w >> 28;
  if ($cond == 15) {
    return 'blx' if ($w & 0x0e000000) == 0x0a000000;
    return 'pld' if ($w & 0x0d70f000) == 0x0550f000;
    return 'cps' if ($w & 0x0ff10020) == 0x01000000;
    return 'setend' if ($w & 0x0ffffdff) == 0x01010000;
    return 'srs' if ($w & 0x0e5fffe0) == 0x084d0500;
    return 'rfe' if ($w & 0x0e50ffff) == 0x08100a00;
    return 'clrex' if $w == 0xf57ff01f;
    return 'dmb' if ($w & 0xfffffff0) == 0xf57ff050;
    return 'dsb' if ($w & 0xfffffff0) == 0xf57ff040;
    return 'isb' if ($w & 0xfffffff0) == 0xf57ff060;
    return 'ldc2/stc2' if ($w & 0x0e000000) == 0x0c000000;
    return 'cdp2/mcr2/mrc2' if ($w & 0x0f000000) == 0x0e000000;
    return 'neon' if ($w & 0x0e000000) == 0x02000000 || ($w & 0x0f100000) == 0x04000000;
    return 'an unconditional (ARMv5 and later) instruction';
  }
  my $op = ($w >> 25) & 7;
  if ($op <= 1) {
    my $opcode = ($w >> 21) & 15;
    my $s = ($w >> 20) & 1;
    if ($op == 1) {
      if ($opcode >= 8 && $opcode <= 11 && !$s) {
        return undef if $opcode == 9 || $opcode == 11;    # msr, immediate
        return $opcode == 8 ? 'movw' : 'movt';
      }
      return undef;
    }
    if (($w & 0x90) == 0x90) {    # multiplies, swaps, halfword transfers
      my $sh = ($w >> 5) & 3;
      if ($sh == 0) {
        if (($w & 0x0f0000f0) == 0x00000090) {
          my $m = ($w >> 21) & 7;
          return undef if $m <= 1 || $m >= 4;    # mul, mla, [us]mull, [us]mlal
          return $m == 2 ? 'umaal' : 'mls';
        }
        return undef if ($w & 0x0fb00ff0) == 0x01000090;    # swp, swpb
        return 'ldrex/strex' if ($w & 0x0f8000f0) == 0x01800090;
        return 'an undefined multiply or swap';
      }
      my $load = ($w >> 20) & 1;
      if (!$load && $sh >= 2) { return $sh == 2 ? 'ldrd' : 'strd'; }
      return 'ldrht/strht' if !(($w >> 24) & 1) && (($w >> 21) & 1);
      return undef;    # ldrh, strh, ldrsb, ldrsh
    }
    if ($opcode >= 8 && $opcode <= 11 && !$s) {    # miscellaneous
      if (!($w & 16)) {
        return 'smla/smlaw/smulw/smlal/smul (ARMv5TE)' if $w & 0x80;
        return 'eret' if ($w & 0x0fffffff) == 0x0160006e;
        return undef if ($w & 0x0fbf0fff) == 0x010f0000;        # mrs
        return undef if ($w & 0x0fb0fff0) == 0x0120f000;        # msr
        return 'an undefined miscellaneous instruction';
      }
      return undef if ($w & 0x0ffffff0) == 0x012fff10;    # bx
      return 'blx' if ($w & 0x0ffffff0) == 0x012fff30;
      return 'bxj' if ($w & 0x0ffffff0) == 0x012fff20;
      return 'clz' if ($w & 0x0fff0ff0) == 0x016f0f10;
      return 'qadd/qsub/qdadd/qdsub' if ($w & 0x0f9000f0) == 0x01000050;
      return 'bkpt' if ($w & 0x0ff000f0) == 0x01200070;
      return 'smc' if ($w & 0x0ff000f0) == 0x01600070;
      return 'hvc' if ($w & 0x0ff000f0) == 0x01400070;
      return 'an undefined miscellaneous instruction';
    }
    return undef;
  }
  if ($op == 3 && ($w & 16)) {
    return 'udf' if ($w & 0x0ff000f0) == 0x07f000f0;
    return 'an ARMv6 media instruction';
  }
  return undef if $op <= 5;    # ldr, str, ldm, stm, b, bl
  if ($op == 6) {
    return 'mcrr/mrrc' if ($w & 0x0fe00000) == 0x0c400000;
  } elsif ($op == 7 && ($w & 0x01000000)) {
    return undef;    # swi
  }
  my $coprocessor = ($w >> 8) & 15;
  return undef if $coprocessor == 1 || $coprocessor == 2;    # FPA
  return 'vfp/neon (coprocessor 10, 11)' if $coprocessor == 10 || $coprocessor == 11;
  return "coprocessor $coprocessor";
}

# A Thumb halfword, and the one after it for a pair.
# Whether Thumb halfwords H and NEXT are one instruction of 32 bits: bl,
# blx, or Thumb-2's.
sub thumb_pair {
  my ($h, $next) = @_;
  my $top5 = $h >> 11;
  return $top5 == 0x1d || $top5 == 0x1f || $top5 == 0x1e && defined $next;
}

sub thumb_newer {
  my ($h, $next) = @_;
  my $top5 = $h >> 11;
  # bl's first half must be followed by its second (with blx's second it is
  # ARMv5's blx), and a second half must follow a first: on the ARMv4T a
  # half alone is no call, and the halfwords are a 32-bit Thumb-2
  # instruction. (At a region's end nothing follows to tell.)
  if ($top5 == 0x1e) {
    return undef if !defined $next || ($next >> 11) == 0x1f;
    return ($next >> 11) == 0x1d ? 'blx' : 'a 32-bit Thumb-2 instruction';
  }
  return 'a 32-bit Thumb-2 instruction' if $top5 == 0x1d || $top5 == 0x1f;
  # mov, add and cmp of two low registers in the high-register form, as
  # GCC writes them for ARMv6 and later: UNPREDICTABLE on the ARMv4T
  return 'mov, add or cmp of low registers in the high-register form'
    if ($h & 0xfc00) == 0x4400 && ($h & 0x0300) != 0x0300 && !($h & 0xc0);
  if (($h & 0xff00) == 0x4700) {
    return $h & 0x80 ? 'blx' : undef;
  }
  if (($h >> 12) == 0xb) {
    my $op = ($h >> 8) & 15;
    return undef if $op == 0 || $op == 4 || $op == 5 || $op == 12 || $op == 13;
    return 'cbz/cbnz' if ($op & 5) == 1;
    return 'sxth/sxtb/uxth/uxtb' if $op == 2;
    return 'setend/cps' if $op == 6;
    return 'rev' if $op == 10;
    return 'bkpt' if $op == 14;
    return 'it' if $op == 15;
    return 'an undefined Thumb instruction';
  }
  return 'udf' if ($h & 0xff00) == 0xde00;
  return undef;
}
1;
