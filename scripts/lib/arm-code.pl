#!/usr/bin/perl
# Decides, for check-device-binary.sh, whether the code of an ARM ELF file
# holds only what the GP2X's ARM920T runs: the ARMv4T instruction set, ARM
# and Thumb, as the ARM Architecture Reference Manual lays out its
# encodings, and FPA's coprocessor instructions (coprocessors 1 and 2),
# which the GP2X's Linux emulates. objdump plays no part.
#
# Which words are code, and in which state:
#   - A section with mapping symbols ($a, $t, $d) is split by them; a word
#     marked $d that the code runs into (an instruction written as .word)
#     is code all the same.
#   - A section without them (a stripped program, an object from an old
#     compiler) is followed as the processor would: from the entry point,
#     the function symbols, each section's start and every word elsewhere
#     in the program that points into the code (function pointers,
#     .init_array, the GOT); along fall-through and branches, calls (bl,
#     mov lr, pc and add lr, pc, #n before a jump), jump tables (ldr pc,
#     [pc, rN, lsl #2]; add pc, pc, rN), and odd addresses into Thumb code.
#     Addresses the code makes or loads (adr, add rN, pc, #n, literal pools,
#     GOT offsets) are followed when their first instruction is one the
#     ARMv4T has that, in ARM state, runs always. It stops after an exit system call and after a call of
#     a function that never returns, where a symbol names it. The words
#     PC-relative loads read are data, and so is what no path reaches. Not
#     seen this way: code reached only through an address computed at run
#     time in another way.
#
# Usage: arm-code.pl FILE
# Prints how the code was told from data, then a line "NAME COUNT" for each
# kind of instruction found that the ARMv4T does not have. Exit status 0
# when it decided, 2 (with the reason) when it cannot: a file that is not an
# ARM ELF file, or whose headers do not add up.
use strict;
use warnings;
use FindBin;

my ($file) = @ARGV;
die "usage: $0 FILE\n" unless defined $file && @ARGV == 1;

sub undecided { print STDERR "$file: $_[0]\n"; exit 2; }

open(my $in, '<:raw', $file) or undecided("cannot be read: $!");
my $elf = do { local $/; <$in> };
close $in;
my $length = length $elf;
undecided('not a 32-bit little-endian ELF file')
  unless $length >= 52 && substr($elf, 0, 6) eq "\x7fELF\x01\x01";
my ($type, $machine, $entry, $shoff, $shentsize, $shnum) =
  (unpack('v v V V V V V v v v v v', substr($elf, 16, 36)))[0, 1, 3, 5, 10, 11];
undecided('not an ARM file') unless $machine == 40;
undecided('it has no section headers to find its code by') unless $shoff && $shnum;
undecided('its section headers do not add up')
  if $shentsize < 40 || $shoff > $length || $shnum * $shentsize > $length - $shoff;

my (@sections, @code);
for my $i (0 .. $shnum - 1) {
  my @h = unpack('V10', substr($elf, $shoff + $i * $shentsize, 40));
  my %s = (index => $i, type => $h[1], flags => $h[2], addr => $h[3],
    offset => $h[4], size => $h[5], link => $h[6]);
  undecided("its section $i lies outside the file")
    if $s{type} != 8 && ($s{offset} > $length || $s{size} > $length - $s{offset});
  push @sections, \%s;
  # Allocated, executable and with contents in the file.
  push @code, \%s if ($s{flags} & 6) == 6 && $s{type} != 8 && $s{size} > 0;
}
undecided('it has no code sections') unless @code;
my $relocatable = $type == 1;
if ($relocatable) {    # each section at an address of its own
  my $next = 0;
  for my $s (@code) { $s->{addr} = $next; $next += ($s->{size} + 4095) & ~4095; }
}
for my $s (@code) {
  undecided("its code section $s->{index} wraps around the address space")
    if $s->{addr} + $s->{size} > 0xffffffff;
}
@code = sort { $a->{addr} <=> $b->{addr} } @code;

sub section_at {
  my ($address) = @_;
  my ($low, $high) = (0, $#code);
  while ($low <= $high) {
    my $mid = ($low + $high) >> 1;
    my $s = $code[$mid];
    if ($address < $s->{addr}) { $high = $mid - 1; }
    elsif ($address >= $s->{addr} + $s->{size}) { $low = $mid + 1; }
    else { return $s; }
  }
  return undef;
}
sub word_at {
  my ($s, $address) = @_;
  my $at = $address - $s->{addr};
  return $at + 4 <= $s->{size} ? unpack('V', substr($elf, $s->{offset} + $at, 4)) : undef;
}
sub half_at {
  my ($s, $address) = @_;
  my $at = $address - $s->{addr};
  return $at + 2 <= $s->{size} ? unpack('v', substr($elf, $s->{offset} + $at, 2)) : undef;
}

# Symbols: mapping symbols, functions, names of functions that never return.
my (%mapped, %noreturn, $got);
my %never = map { $_ => 1 } qw(exit _exit _Exit abort __assert_fail
  __stack_chk_fail __libc_fatal __chk_fail longjmp siglongjmp _longjmp
  __longjmp __cxa_throw __cxa_rethrow _Unwind_Resume pthread_exit __fortify_fail);
for my $symtab (grep { $_->{type} == 2 || $_->{type} == 11 } @sections) {
  my $strings = $sections[$symtab->{link}] or next;
  next if $strings->{type} == 8;
  for (my $at = 0; $at + 16 <= $symtab->{size}; $at += 16) {
    my ($name, $value, undef, $info, undef, $shndx) =
      unpack('V V V C C v', substr($elf, $symtab->{offset} + $at, 16));
    next if $name >= $strings->{size};
    my $text = unpack('Z*', substr($elf, $strings->{offset} + $name,
      $strings->{size} - $name));
    $got = $value if $text eq '_GLOBAL_OFFSET_TABLE_';
    next unless $shndx < @sections;
    my ($section) = grep { $_->{index} == $shndx } @code;
    next unless $section;
    $value += $section->{addr} if $relocatable;
    if ($text =~ /^\$([atd])(\.|$)/) {
      push @{ $mapped{$shndx} }, [$value, $1] if $symtab->{type} == 2;
    } elsif (($info & 15) == 2) {
      push @{ $section->{functions} }, $value;
      $noreturn{ $value & ~1 } = 1 if $never{$text};
    }
  }
}
# Without the symbol, the GOT is the section named .got.
my $shstrndx = unpack('v', substr($elf, 50, 2));
if (!defined $got && $shstrndx < @sections) {
  my $names = $sections[$shstrndx];
  for my $s (@sections) {
    my ($name) = unpack('V', substr($elf, $shoff + $s->{index} * $shentsize, 4));
    next if $names->{type} == 8 || $name >= $names->{size};
    $got = $s->{addr} if unpack('Z*', substr($elf, $names->{offset} + $name,
      $names->{size} - $name)) eq '.got';
  }
}

# Each code byte's kind: 'a' ARM, 't' Thumb, 'd' data, '?' to be followed.
my ($by_symbols, $followed) = (0, 0);
for my $s (@code) {
  my $size = $s->{size};
  if (my $marks = $mapped{ $s->{index} }) {
    my $kinds = 'd' x $size;
    my @sorted = sort { $a->[0] <=> $b->[0] } @$marks;
    for my $m (0 .. $#sorted) {
      my $from = $sorted[$m][0] - $s->{addr};
      my $to = $m < $#sorted ? $sorted[$m + 1][0] - $s->{addr} : $size;
      $from = 0 if $from < 0;
      $to = $size if $to > $size;
      next if $from >= $to;
      substr($kinds, $from, $to - $from) = $sorted[$m][1] x ($to - $from);
    }
    $s->{kinds} = $kinds;
    $by_symbols++;
  } else {
    $s->{kinds} = '?' x $size;
    $followed++;
  }
  $s->{seen} = '';    # a bit for each halfword the walk ran
  $s->{data} = '';    # a bit for each halfword PC-relative loads read
}
sub kind_at {
  my ($s, $address) = @_;
  return substr($s->{kinds}, $address - $s->{addr}, 1);
}
sub flag {
  my ($field, $address, $bytes) = @_;
  for (my $at = $address & ~1; $at < $address + $bytes; $at += 2) {
    my $t = section_at($at) or next;
    vec($t->{$field}, ($at - $t->{addr}) >> 1, 1) = 1;
  }
}
sub flagged {
  my ($s, $field, $address) = @_;
  return vec($s->{$field}, ($address - $s->{addr}) >> 1, 1);
}
sub mark_data { my ($address, $bytes) = @_; flag('data', $address, $bytes); }

require "$FindBin::Bin/arm-encodings.pl";

# A root to walk: [address, thumb].
my (@now, @later, @tentative);

# A line now and then on a large file, so that a long check shows it works.
my $code_bytes = 0;
$code_bytes += $_->{size} for @code;
my $large = $code_bytes >= 4 << 20;
my ($walked, $shown) = (0, time);    # bytes the walks have passed over
printf STDERR "%s: following %.1f MB of code\n", $file, $code_bytes / 1048576 if $large;
sub progress {
  $walked += $_[0];
  return unless $large && ($walked & 0x3ffff) < $_[0] && time - $shown >= 5;
  $shown = time;
  printf STDERR "%s: %.1f of %.1f MB followed\n", $file, $walked / 1048576, $code_bytes / 1048576;
}
sub root {
  my ($list, $value) = @_;
  my $thumb = $value & 1;
  my $address = $value & ~1;
  return if !$thumb && ($address & 3);
  my $s = section_at($address) or return;
  return if kind_at($s, $address) eq 'd' && $list != \@now;
  push @$list, [$address, $thumb];
}
root(\@now, $entry) unless $relocatable;
for my $s (@code) {
  root(\@now, $s->{addr}) if kind_at($s, $s->{addr}) eq '?';
  root(\@now, $_) for @{ $s->{functions} || [] };
}
# Pointers into the code held elsewhere in the program; an odd one, into
# Thumb code, only where it reads as code.
for my $s (grep { ($_->{flags} & 6) == 2 && $_->{type} != 8 } @sections) {
  for (my $at = 0; $at + 4 <= $s->{size}; $at += 4) {
    my $value = unpack('V', substr($elf, $s->{offset} + $at, 4));
    root($value & 1 ? \@tentative : \@later, $value);
  }
}

# Whether an address made or loaded by the code is where code starts, to
# be followed: its first instruction is one the ARMv4T has and, in ARM
# state, runs always (text, small numbers and other addresses do not read
# as such). What follows it is then judged as any code is.
sub starts_code {
  my ($address, $thumb) = @_;
  my $s = section_at($address) or return 0;
  return 0 if kind_at($s, $address) eq 'd' || flagged($s, 'data', $address);
  if ($thumb) {
    my $h = half_at($s, $address) // return 0;
    return $h != 0 && !defined thumb_newer($h, half_at($s, $address + 2));
  }
  my $w = word_at($s, $address) // return 0;
  return ($w >> 28) == 14 && !defined arm_newer($w);
}

my %found;
my %counted;
sub check {
  my ($address, $name) = @_;
  return unless defined $name;
  return if $counted{$address}++;
  $found{$name}++;
}

# Follows one path; pushes the others it finds.
sub walk {
  my ($address, $thumb) = @_;
  my $after_link = 0;    # mov lr, pc or add lr, pc just ran: a call follows
  while (1) {
    my $s = section_at($address) or return;
    last if flagged($s, 'seen', $address) || flagged($s, 'data', $address);
    flag('seen', $address, $thumb ? 2 : 4);
    progress($thumb ? 2 : 4);
    if ($thumb) {
      my $h = half_at($s, $address) // return;
      my $second = half_at($s, $address + 2);
      check($address, thumb_newer($h, $second));
      my $next = ($h >> 11) >= 0x1d ? $address + 4 : $address + 2;
      if (($h >> 11) == 0x1e && defined $second && ($second >> 11) == 0x1f) {    # bl
        my $offset = (($h & 0x7ff) << 12) | (($second & 0x7ff) << 1);
        $offset -= 1 << 23 if $offset & (1 << 22);
        my $target = ($address + 4 + $offset) & 0xffffffff;
        push @now, [$target, 1];
        flag('seen', $address + 2, 2);
        return if $noreturn{$target};
        $next = $address + 4;
        my $t = section_at($next);
        return if $t && kind_at($t, $next) eq 'd';
      } elsif (($h >> 11) == 0x1c) {    # b
        my $offset = ($h & 0x7ff) << 1;
        $offset -= 1 << 12 if $offset & (1 << 11);
        push @now, [($address + 4 + $offset) & 0xffffffff, 1];
        return;
      } elsif (($h >> 12) == 0xd && (($h >> 8) & 15) < 14) {    # b<cond>
        my $offset = ($h & 0xff) << 1;
        $offset -= 1 << 9 if $offset & (1 << 8);
        push @now, [($address + 4 + $offset) & 0xffffffff, 1];
      } elsif (($h >> 11) == 9) {    # ldr rN, [pc, #n]
        my $target = (($address + 4) & ~3) + 4 * ($h & 0xff);
        mark_data($target, 4);
        if (my $t = section_at($target)) {
          my $value = word_at($t, $target);
          push @tentative, [$value & ~1, $value & 1] if defined $value;
        }
      } elsif (($h & 0xff00) == 0x4700) {    # bx
        return;
      } elsif (($h & 0xfd87) == 0x4487) {    # add pc, mov pc
        return;
      } elsif (($h & 0xff00) == 0xbd00) {    # pop {..., pc}
        return;
      } elsif (($h & 0xf800) == 0xa000) {    # add rN, pc, #n
        push @tentative, [(($address + 4) & ~3) + 4 * ($h & 0xff), 1];
      }
      $address = $next;
      next;
    }

    my $w = word_at($s, $address) // return;
    check($address, arm_newer($w));
    my $cond = $w >> 28;
    my $always = $cond == 14;
    my $ends = $always && !$after_link;
    my $class = ($w >> 25) & 7;
    my ($rn, $rd) = (($w >> 16) & 15, ($w >> 12) & 15);
    my $load = ($w >> 20) & 1;
    my $up = ($w >> 23) & 1;
    my $next = $address + 4;
    $after_link = $w == 0xe1a0e00f || ($w & 0xfffff000) == 0xe28fe000;
    if (($w & 0xfffff000) == 0xe28fe000) {    # add lr, pc, #n: where the call returns
      push @later, [$address + 8 + immediate($w), 0];
    }
    if ($cond == 15) {
    } elsif ($class == 5) {    # b, bl
      my $offset = $w & 0xffffff;
      $offset -= 1 << 24 if $offset & 0x800000;
      my $target = ($address + 8 + 4 * $offset) & 0xffffffff;
      push @now, [$target, 0];
      if ($w & (1 << 24)) {
        return if $noreturn{$target} && $always;
        my $t = section_at($next);
        return if $t && kind_at($t, $next) eq 'd';
        push @later, [$next, 0];
        return;
      }
      return if $always;
    } elsif (($w & 0x0fffffff) == 0x0f900001 || ($w & 0x0fffffff) == 0x0f9000f8) {
      return if $always;    # swi exit, exit_group
    } elsif (($w & 0x0ffffff0) == 0x012fff10) {    # bx
      return if $ends;
    } elsif ($class == 2 || ($class == 3 && !($w & 16))) {    # ldr, str
      if ($rn == 15 && $class == 2) {
        my $target = ($address + 8 + ($up ? 1 : -1) * ($w & 0xfff)) & 0xffffffff;
        mark_data($target, 4);
        if ($load && (my $t = section_at($target & ~3))) {
          my $value = word_at($t, $target & ~3);
          if (defined $value) {
            push @tentative, [$value & ~1, $value & 1];
            push @tentative, [($value + $got) & 0xfffffffe, $value & 1] if defined $got;
          }
        }
      }
      if ($load && $rd == 15) {
        if ($rn == 15 && $class == 3) {    # ldr pc, [pc, rN, lsl #2]: a table
          for (my $at = $address + 8; my $t = section_at($at); $at += 4) {
            my $value = word_at($t, $at) // last;
            my $target = section_at($value & ~1) or last;
            last if flagged($t, 'data', $at);
            mark_data($at, 4);
            push @now, [$value & ~1, $value & 1];
          }
        }
        return if $ends;
      }
    } elsif ($class == 4) {    # ldm, stm
      return if $load && ($w & 0x8000) && $ends;
    } elsif ($class == 6) {    # ldc, stc: FPA's ldf reads pools too
      if ($rn == 15 && $load) {
        my $bytes = (4, 8, 12, 12)[(($w >> 21) & 2) | (($w >> 15) & 1)];
        mark_data($address + 8 + ($up ? 4 : -4) * ($w & 0xff), $bytes);
      }
    } elsif ($class <= 1) {
      my $opcode = ($w >> 21) & 15;
      if ($class == 0 && ($w & 0x90) == 0x90) {    # ldrh, ldrsb, ...
        if (($w & 0x60) && ($w & (1 << 22)) && $rn == 15) {
          my $offset = (($w >> 4) & 0xf0) | ($w & 0xf);
          mark_data($address + 8 + ($up ? 1 : -1) * $offset, 2);
        }
      } elsif ($class == 1 && $rn == 15 && ($opcode == 4 || $opcode == 2) && $rd != 15) {
        # adr: an address the code makes
        my $made = $address + 8 + ($opcode == 4 ? 1 : -1) * immediate($w);
        push @tentative, [$made & 0xfffffffe, $made & 1];
      } elsif ($rd == 15 && ($opcode < 8 || $opcode > 11)) {
        if ($opcode == 4 && $rn == 15 && $class == 0) {
          # add pc, pc, rN: a jump into the instructions that follow
          for (my $at = $address + 8; my $t = section_at($at); $at += 4) {
            my $b = word_at($t, $at) // last;
            last if defined arm_newer($b) || flagged($t, 'data', $at);
            push @now, [$at, 0];
            last if ($b & 0xff000000) != 0xea000000 && $at >= $address + 8 + 4 * 64;
          }
        }
        return if $ends;
      }
    }
    $address = $next;
  }
}
sub immediate {
  my ($w) = @_;
  my ($value, $rotate) = ($w & 0xff, (($w >> 8) & 15) * 2);
  return $rotate ? (($value >> $rotate) | ($value << (32 - $rotate))) & 0xffffffff : $value;
}

while (@now || @later || @tentative) {
  if (@now) {
    walk(@{ pop @now });
  } elsif (@later) {
    my ($address, $thumb) = @{ pop @later };
    my $s = section_at($address);
    walk($address, $thumb) if $s && !flagged($s, 'data', $address);
  } else {
    my ($address, $thumb) = @{ pop @tentative };
    my $s = section_at($address);
    next unless $s && !flagged($s, 'seen', $address);
    walk($address, $thumb) if starts_code($address, $thumb);
  }
}

# Beside what ran: every word of ARM code and halfword of Thumb code that
# the mapping symbols mark.
for my $s (@code) {
  next unless $mapped{ $s->{index} };
  my $kinds = $s->{kinds};
  while ($kinds =~ /(a+|t+)/g) {
    my ($from, $to) = ($-[0], $+[0]);
    my $thumb = substr($kinds, $from, 1) eq 't';
    if ($thumb) {
      for (my $at = $from + ($from & 1); $at + 2 <= $to; $at += 2) {
        my $address = $s->{addr} + $at;
        next if flagged($s, 'data', $address);
        my $h = half_at($s, $address);
        my $second = $at + 4 <= $to ? half_at($s, $address + 2) : undef;
        check($address, thumb_newer($h, $second));
        # The second half of a pair (bl, or a 32-bit Thumb-2 instruction)
        # was looked at with its first.
        $at += 2 if ($h >> 11) >= 0x1d;
      }
    } else {
      for (my $at = ($from + 3) & ~3; $at + 4 <= $to; $at += 4) {
        my $address = $s->{addr} + $at;
        next if flagged($s, 'data', $address);
        check($address, arm_newer(word_at($s, $address)));
      }
    }
  }
}

my @how;
sub sections { $_[0] == 1 ? '1 code section' : "$_[0] code sections" }
push @how, 'its mapping symbols and what runs, in ' . sections($by_symbols) if $by_symbols;
push @how, 'following its code from ' . ($relocatable ? 'its symbols' : 'the entry point') .
  ', in ' . sections($followed) if $followed;
print join('; ', @how), "\n";
for my $name (sort { $found{$b} <=> $found{$a} || $a cmp $b } keys %found) {
  print "$name\t$found{$name}\n";
}
