#!/usr/bin/perl
# Whether two ARM ELF programs load the same: the same entry point, flags
# and segments (every PT_LOAD and PT_INTERP: where it goes, how large, its
# permissions and its bytes in the file), but for where the ELF header
# says the section headers are, which the first segment maps and nothing
# reads. Stripping a program changes none of the rest.
# Usage: same-loaded.pl FILE OTHER. Exit status 0 the same, 1 not, 2 when
# either is not a 32-bit little-endian ARM ELF file whose program headers
# lie within it.
use strict;
use warnings;

sub loaded {
  my ($file) = @_;
  open(my $in, '<:raw', $file) or return undef;
  my $elf = do { local $/; <$in> };
  close $in;
  my $length = length $elf;
  return undef unless $length >= 52 && substr($elf, 0, 6) eq "\x7fELF\x01\x01";
  my ($machine, $entry, $phoff, $flags, $phentsize, $phnum) =
    (unpack('v v V V V V V v v v', substr($elf, 16, 32)))[1, 3, 4, 6, 8, 9];
  return undef unless $machine == 40 && $phoff && $phnum && $phentsize >= 32;
  return undef if $phoff > $length || $phnum * $phentsize > $length - $phoff;
  substr($elf, 32, 4) = "\0" x 4;    # e_shoff
  substr($elf, 46, 6) = "\0" x 6;    # e_shentsize, e_shnum, e_shstrndx
  my @what = ($entry, $flags);
  for my $i (0 .. $phnum - 1) {
    my ($type, $offset, $vaddr, undef, $filesz, $memsz, $pflags) =
      unpack('V7', substr($elf, $phoff + $i * $phentsize, 28));
    next unless $type == 1 || $type == 3;    # PT_LOAD, PT_INTERP
    return undef if $offset > $length || $filesz > $length - $offset;
    push @what, join(',', $type, $vaddr, $filesz, $memsz, $pflags), substr($elf, $offset, $filesz);
  }
  return \@what;
}

die "usage: $0 FILE OTHER\n" unless @ARGV == 2;
my ($one, $other) = map { loaded($_) } @ARGV;
exit 2 unless $one && $other;
exit(join("\0", @$one) eq join("\0", @$other) ? 0 : 1);
