#!/usr/bin/perl
# Tells the instructions in an ARM ELF file's code sections from the data
# kept there (literal pools, jump tables, strings), for
# check-device-binary.sh, without asking objdump: old objdumps ignore the
# mapping symbols, and stripped programs have none.
#
#   - A section that has mapping symbols ($a, $t, $d in the symbol table) is
#     split by them: ARM code, Thumb code, data.
#   - A section without them is followed as the processor would: from the
#     entry point, the function symbols, each section's start and every word
#     elsewhere in the program that points into the code (function pointers,
#     .init_array), along fall-through and branch targets, through jump
#     tables and calls (bl, and mov lr, pc before a jump). The words that
#     PC-relative loads read are data, and so is what no path reaches.
#     Not seen this way: code reached only through a computed address that
#     no word holds, and Thumb code (only mapping symbols show it).
#   - An object file's section without mapping symbols counts as ARM code.
#
# Usage: arm-code.pl FILE ARM-IMAGE THUMB-IMAGE
# Writes the code sections one after another into two raw images, ARM code
# and Thumb code, every other byte zero (an instruction that is no newer
# than ARMv4T in either state), and prints how the code was told apart.
# Exit status 2 when it cannot be told (not an ARM ELF file, no code).
use strict;
use warnings;

my ($file, $arm_image, $thumb_image) = @ARGV;
die "usage: $0 FILE ARM-IMAGE THUMB-IMAGE\n" unless defined $thumb_image;

sub undecided { print STDERR "$file: $_[0]\n"; exit 2; }

open(my $in, '<:raw', $file) or undecided("cannot be read: $!");
my $elf = do { local $/; <$in> };
close $in;
undecided('not a 32-bit little-endian ELF file')
  unless length($elf) >= 52 && substr($elf, 0, 6) eq "\x7fELF\x01\x01";
my ($type, $machine, $entry, $shoff, $shentsize, $shnum) =
  (unpack('v v V V V V V v v v v v', substr($elf, 16, 36)))[0, 1, 3, 5, 10, 11];
undecided('not an ARM file') unless $machine == 40;
undecided('it has no section headers to find its code by') unless $shoff && $shnum;

my (@sections, @code);
for my $i (0 .. $shnum - 1) {
  my @h = unpack('V10', substr($elf, $shoff + $i * $shentsize, 40));
  my %s = (index => $i, type => $h[1], flags => $h[2], addr => $h[3],
    offset => $h[4], size => $h[5], link => $h[6], entsize => $h[9]);
  push @sections, \%s;
  # Allocated, executable and with contents in the file.
  push @code, \%s if ($s{flags} & 6) == 6 && $s{type} != 8 && $s{size} > 0;
}
undecided('it has no code sections') unless @code;

# Each code byte's kind, per section: 'a' ARM, 't' Thumb, 'd' data, '?' not
# known yet (to be followed).
my %kind;
my %mapped;
for my $symtab (grep { $_->{type} == 2 || $_->{type} == 11 } @sections) {
  my $strings = $sections[$symtab->{link}];
  for (my $at = 0; $at + 16 <= $symtab->{size}; $at += 16) {
    my ($name, $value, undef, $info, undef, $shndx) =
      unpack('V V V C C v', substr($elf, $symtab->{offset} + $at, 16));
    my ($section) = grep { $_->{index} == $shndx } @code;
    next unless $section;
    my $text = unpack('Z*', substr($elf, $strings->{offset} + $name, 256));
    if ($text =~ /^\$([atd])(\.|$)/) {
      push @{ $mapped{$shndx} }, [$value, $1] if $symtab->{type} == 2;
    } elsif (($info & 15) == 2) {
      push @{ $section->{functions} }, $value;
    }
  }
}

my $relocatable = $type == 1;
my ($by_symbols, $followed) = (0, 0);
for my $section (@code) {
  my $size = $section->{size};
  my $base = $relocatable ? 0 : $section->{addr};
  if (my $marks = $mapped{ $section->{index} }) {
    my $kinds = 'a' x $size;
    my @sorted = sort { $a->[0] <=> $b->[0] } @$marks;
    for my $m (0 .. $#sorted) {
      my $from = $sorted[$m][0] - $base;
      my $to = $m < $#sorted ? $sorted[$m + 1][0] - $base : $size;
      next if $from < 0 || $from >= $size || $to <= $from;
      $to = $size if $to > $size;
      substr($kinds, $from, $to - $from) = $sorted[$m][1] x ($to - $from);
    }
    $kind{ $section->{index} } = $kinds;
    $by_symbols++;
  } else {
    $kind{ $section->{index} } = ($relocatable ? 'a' : '?') x $size;
    $followed++ unless $relocatable;
  }
}

# Following the code of the sections that have no mapping symbols.
sub section_at {
  my ($address) = @_;
  for my $s (@code) {
    return $s if $address >= $s->{addr} && $address < $s->{addr} + $s->{size};
  }
  return undef;
}
sub word_at {
  my ($s, $address) = @_;
  return unpack('V', substr($elf, $s->{offset} + $address - $s->{addr}, 4));
}
# A word that may be the address of ARM code to follow.
sub followable {
  my ($address) = @_;
  return 0 if $address & 3;
  my $s = section_at($address);
  return $s && substr($kind{ $s->{index} }, $address - $s->{addr}, 1) eq '?';
}

if ($followed) {
  my (%seen, %data, @now, @later);
  my $mark_data = sub {
    my ($address, $bytes) = @_;
    $data{$_} = 1 for map { ($address & ~3) + 4 * $_ } 0 .. int(($bytes + 3) / 4) - 1;
  };
  push @now, $entry & ~1 unless $entry & 1;
  for my $s (@code) {
    next unless substr($kind{ $s->{index} }, 0, 1) eq '?';
    push @now, $s->{addr};
    push @now, grep { !($_ & 1) } @{ $s->{functions} || [] };
  }
  # Pointers into the code held elsewhere in the program.
  for my $s (grep { ($_->{flags} & 6) == 2 && $_->{type} != 8 } @sections) {
    for (my $at = 0; $at + 4 <= $s->{size}; $at += 4) {
      my $value = unpack('V', substr($elf, $s->{offset} + $at, 4));
      push @later, $value if followable($value);
    }
  }

  # Whether each path goes on after an instruction, and where else it leads.
  while (@now || @later) {
    my $address = @now ? pop @now : pop @later;
    my $after_link = 0;    # the word before was mov lr, pc: a call follows
    while (followable($address) && !$seen{$address} && !$data{$address}) {
      $seen{$address} = 1;
      my $w = word_at(section_at($address), $address);
      my $unconditional = ($w >> 28) == 14;
      my $ends = $unconditional && !$after_link;
      my $class = ($w >> 25) & 7;
      my ($rn, $rd) = (($w >> 16) & 15, ($w >> 12) & 15);
      my $load = ($w >> 20) & 1;
      my $up = ($w >> 23) & 1;
      my $next = $address + 4;
      $after_link = $w == 0xe1a0e00f;
      if (($w >> 28) == 15) {
        # ARMv5 and later (blx, pld): the check names them; go on.
      } elsif ($class == 5) {    # b, bl
        my $offset = $w & 0xffffff;
        $offset -= 1 << 24 if $offset & 0x800000;
        push @now, $address + 8 + 4 * $offset;
        if ($w & (1 << 24)) { push @later, $next; last; }
        last if $unconditional;
      } elsif (($w & 0x0ffffff0) == 0x012fff10) {    # bx
        last if $ends;
      } elsif (($w & 0x0ffffff0) == 0x012fff30) {    # blx register
        push @later, $next;
        last;
      } elsif ($class == 2 || ($class == 3 && !($w & 16))) {    # ldr, str
        my $literal = $rn == 15 && $class == 2;
        if ($literal) {
          my $target = $address + 8 + ($up ? 1 : -1) * ($w & 0xfff);
          $mark_data->($target, 4);
          my $s = section_at($target & ~3);
          my $value = $s ? word_at($s, $target & ~3) : 0;
          push @later, $value if $load && followable($value);
        }
        if ($load && $rd == 15) {
          if ($rn == 15 && $class == 3) {    # ldr pc, [pc, rN, lsl #2]: a table
            my $at = $address + 8;
            while (my $s = section_at($at)) {
              my $value = word_at($s, $at);
              last unless followable($value) && !$data{$at};
              $mark_data->($at, 4);
              push @now, $value;
              $at += 4;
            }
          }
          last if $ends;
        }
      } elsif ($class == 4) {    # ldm, stm
        last if $load && ($w & 0x8000) && $ends;
      } elsif ($class == 6) {    # ldc, stc: FPA's ldf reads pools too
        if ($rn == 15 && $load) {
          my $bytes = (4, 8, 12, 12)[(($w >> 21) & 2) | (($w >> 15) & 1)];
          $mark_data->($address + 8 + ($up ? 4 : -4) * ($w & 0xff), $bytes);
        }
      } elsif ($class <= 1) {
        my $opcode = ($w >> 21) & 15;
        if ($class == 0 && ($w & 0x90) == 0x90) {    # ldrh, ldrsb, ldrd, ...
          if (($w & 0x60) && ($w & (1 << 22)) && $rn == 15) {
            my $offset = (($w >> 4) & 0xf0) | ($w & 0xf);
            $mark_data->($address + 8 + ($up ? 1 : -1) * $offset, 8);
          }
        } elsif ($rd == 15 && ($opcode < 8 || $opcode > 11)) {
          # add pc, pc, rN, lsl #2 jumps into a table of branches.
          if ($opcode == 4 && $rn == 15 && $class == 0) {
            my $at = $address + 8;
            while (my $s = section_at($at)) {
              my $b = word_at($s, $at);
              last unless ($b & 0xff000000) == 0xea000000;
              push @now, $at;
              $at += 4;
            }
          }
          last if $ends;
        }
      }
      $address = $next;
    }
  }
  for my $s (@code) {
    my $kinds = \$kind{ $s->{index} };
    next unless $$kinds =~ /\?/;
    for (my $at = 0; $at + 4 <= $s->{size}; $at += 4) {
      my $address = $s->{addr} + $at;
      next unless substr($$kinds, $at, 1) eq '?';
      substr($$kinds, $at, 4) = $seen{$address} && !$data{$address} ? 'aaaa' : 'dddd';
    }
    $$kinds =~ tr/?/d/;
  }
}

# The two images: each section's bytes of one kind, zeros for the rest.
for my $wanted (['a', $arm_image], ['t', $thumb_image]) {
  my ($letter, $path) = @$wanted;
  open(my $out, '>:raw', $path) or undecided("cannot write $path: $!");
  for my $s (@code) {
    my $bytes = substr($elf, $s->{offset}, $s->{size});
    my $mask = $kind{ $s->{index} };
    $mask =~ s/[^$letter]/\x00/g;
    $mask =~ tr/\x00/\xff/c;
    print $out $bytes & $mask;
  }
  close $out;
}
my @how;
sub sections { $_[0] == 1 ? '1 code section' : "$_[0] code sections" }
push @how, 'its mapping symbols, in ' . sections($by_symbols) if $by_symbols;
push @how, 'following its code from the entry point, in ' . sections($followed) if $followed;
push @how, 'taking its sections for ARM code' if $relocatable && !$by_symbols;
print join('; ', @how), "\n";
