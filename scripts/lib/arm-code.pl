#!/usr/bin/perl
# Decides, for check-device-binary.sh, whether the code of an ARM ELF file
# holds only what the GP2X's ARM920T runs: the ARMv4T instruction set, ARM
# and Thumb, as the ARM Architecture Reference Manual lays out its
# encodings, and FPA's coprocessor instructions (coprocessors 1 and 2),
# which the GP2X's Linux emulates. objdump plays no part.
#
# It reads as a disassembler's analysis does, in passes:
#   1. Read the file: its code sections (a program's executable segments
#      where no section covers them), symbols and relocations.
#   2. Tell code from data by the mapping symbols ($a, $t, $d), where a
#      section has them: every word of its $a regions and halfword of its
#      $t regions is judged.
#   3. Find the roots: the entry point, the function symbols, what start-up
#      calls (.preinit_array, .init_array, .fini_array, .ctors), and the
#      PLT's entries for the functions that never return and
#      __libc_start_main, which calls main (r0) and the program's init (r3).
#   4. Follow the certain paths from them, as the processor would run the
#      code: along fall-through, branches and calls (in an object through
#      their relocations; bl, and mov lr, pc or add lr, pc, #n before a
#      jump), jump tables as far as a cmp bounds their index, and addresses
#      a register was loaded with right before a jump to it. A path ends at
#      a return, an exit system call and a call of a function that never
#      returns. The words PC-relative loads read are data. Each compiler
#      and linker idiom it knows is one function below, named for it.
#   5. Follow what only may be code (each code section's start, whose state
#      only symbols tell, constants in literal pools, adr, pointers in data,
#      tables nothing bounds; odd ones as Thumb entries only where certain
#      code runs Thumb), where its first instruction reads as code: what is
#      found only there decides nothing, and is reported as such. A walk
#      from such an address that runs into data was not code.
#   6. Judge: how the code was told from data, and what was found.
#
# Usage: arm-code.pl FILE
# Prints how the code was told from data and how much of it certain paths
# reached; then a line "NAME\tCOUNT" for each kind of instruction found on
# them that the ARMv4T does not have, and "maybe\tNAME\tCOUNT\tADDRESS" for
# each found only where code may be. Exit status 0 when it decided, 2 (with
# the reason) when it cannot: a file that is not an ARM ELF file, or whose
# headers do not add up.
use strict;
use warnings;
use FindBin;
require "$FindBin::Bin/arm-encodings.pl";

my ($file) = @ARGV;
die "usage: $0 FILE\n" unless defined $file && @ARGV == 1;

sub undecided { print STDERR "$file: $_[0]\n"; exit 2; }

# What the passes share. The file and its header.
my ($elf, $length);
my ($type, $machine, $entry, $phoff, $shoff, $phentsize, $phnum, $shentsize, $shnum);
my $relocatable;
# Code sections (and segments no section covers), each {index, addr,
# offset, size}, sorted by address; symbol tables, relocation sections and
# data sections (index, called by start-up) by index.
my (@code, @symtabs, @rels, @data, @dynamic, %code_at_index, $names);
my @loads;    # a program's loaded segments, in order: address, size, offset
my $dynamic_segment;    # its dynamic segment: offset, size
# Mapping symbols of each section, function addresses, functions that never
# return, the GOT, the symbol tables, and whether a source file is named.
my (%mapped, %noreturn, $got, %symtab, $functions, $named_file);
my %never = map { $_ => 1 } qw(exit _exit _Exit abort __assert_fail
  __stack_chk_fail __libc_fatal __chk_fail longjmp siglongjmp _longjmp
  __longjmp __cxa_throw __cxa_rethrow _Unwind_Resume pthread_exit __fortify_fail);
# An object's relocations of each section; a program's PLT slots' names.
my (%relocations, %slot_name);
# Each code byte's kind: 'a' ARM, 't' Thumb, 'd' data, '?' to be followed,
# for all code sections one after another (each from its base, which is
# even); and a bit for each halfword the walks ran, PC-relative loads read,
# walks from ARM code into Thumb code ran and from Thumb code into ARM code,
# where a function symbol stands, and whether a function there is known to
# return or never to.
my ($kinds, %bits) = ('', seen => '', data => '', from_arm => '', from_thumb => '',
  function => '', returns_known => '', never_returns => '');
my ($by_symbols, $followed) = (0, 0);
# PLT entries that call __libc_start_main.
my %starts_main;
# Roots to walk, packed onto strings used as stacks: certain ones now,
# return addresses of calls later, and what may be code.
my ($now, $later, $tentative) = ('', '', '');
my $certain_thumb = 0;    # whether a certain path ran Thumb code
my $certain = 1;          # whether the path being walked is certain
my $certain_bytes = 0;    # of code without mapping symbols, on certain paths
my (%found, %maybe, %counted, @pending);
# The idioms a Thumb instruction may be, in the order they are tried (see
# thumb_step): each returns undef when the instruction is not its own,
# 'end' when the path ends there, 'on' when it goes on.
my @thumb_idioms = (\&thumb_call, \&thumb_branch,
  \&thumb_conditional_branch, \&thumb_pool_load, \&thumb_bx, \&thumb_pc_write,
  \&thumb_pop_pc, \&thumb_adr, \&thumb_high_register_move, \&thumb_arithmetic,
  \&thumb_any_other);
# GCC's Thumb switch helpers (libgcc's __gnu_thumb1_case_*), by their code,
# since a stripped program has no names (see thumb_switch_helper).
my %switch_helpers = (
  sqi => [0xb402, 0x4671, 0x0849, 0x0049, 0x5609, 0x0049, 0x448e, 0xbc02, 0x4770],
  uqi => [0xb402, 0x4671, 0x0849, 0x0049, 0x5c09, 0x0049, 0x448e, 0xbc02, 0x4770],
  shi => [0xb403, 0x4671, 0x0849, 0x0040, 0x0049, 0x5e09, 0x0049, 0x448e, 0xbc03, 0x4770],
  uhi => [0xb403, 0x4671, 0x0849, 0x0040, 0x0049, 0x5a09, 0x0049, 0x448e, 0xbc03, 0x4770],
  si => [0xb403, 0x4671, 0x3102, 0x0889, 0x0080, 0x0089, 0x5808, 0x1840, 0x4686, 0xbc03, 0x46f7]);
# For a line now and then on a large file, so that a long check shows it
# works: its bytes of code, and those the walks have passed over.
my ($code_bytes, $large, $walked, $shown);

read_file();
read_symbols();
read_relocations();
tell_code_by_mapping_symbols();
find_plt_entries();
find_roots();
judge_marked_code();
follow_certain_paths();
follow_paths_that_may_be_code();
report();
exit 0;

# ---------------------------------------------------------------------------
# 1. Read the file.

sub read_file {
  open(my $in, '<:raw', $file) or undecided("cannot be read: $!");
  $elf = do { local $/; <$in> };
  close $in;
  $length = length $elf;
  undecided('not a 32-bit little-endian ELF file')
    unless $length >= 52 && substr($elf, 0, 6) eq "\x7fELF\x01\x01";
  ($type, $machine, $entry, $phoff, $shoff, $phentsize, $phnum, $shentsize, $shnum) =
    (unpack('v v V V V V V v v v v v', substr($elf, 16, 36)))[0, 1, 3, 4, 5, 8, 9, 10, 11];
  undecided('not an ARM file') unless $machine == 40;
  $relocatable = $type == 1;
  # An object by its sections; a program by its executable segments, which
  # are what the loader maps, with its sections for their names and symbols
  # where it has them.
  if ($shoff || $shnum) {
    undecided('its section headers do not add up')
      if $shentsize < 40 || $shoff > $length || $shnum * $shentsize > $length - $shoff;
  } else {
    undecided('it has no section headers to find its code by') if $relocatable;
  }
  undecided('it has neither section headers nor program headers to find its code by')
    if !$shnum && !($phoff && $phnum);
  read_sections();
  if (!$relocatable && $phoff && $phnum) {
    read_segments();
    map_overlapping_segments();
  }
  unless (@code) {    # nothing in it runs
    print "no code\n";
    exit 0;
  }
  if ($relocatable) {    # each section at an address of its own
    my $next = 0;
    for my $s (@code) { $s->{addr} = $next; $next += ($s->{size} + 4095) & ~4095; }
  }
  for my $s (@code) {
    undecided("its code section $s->{index} wraps around the address space")
      if $s->{addr} + $s->{size} > 0xffffffff;
  }
  @code = sort { $a->{addr} <=> $b->{addr} } @code;
  %code_at_index = map { $_->{index} => $_ } @code;
  my $shstrndx = unpack('v', substr($elf, 50, 2));
  $names = $shstrndx < $shnum ? header($shstrndx) : undef;
}

# Section headers are read where they are needed, so that a file of many
# sections costs no more than its code.
sub header {
  my ($i) = @_;
  my @h = unpack('V10', substr($elf, $shoff + $i * $shentsize, 40));
  return { index => $i, type => $h[1], flags => $h[2], addr => $h[3],
    offset => $h[4], size => $h[5], link => $h[6], info => $h[7] };
}

sub read_sections {
  for my $i (0 .. $shnum - 1) {
    my $s = header($i);
    my $type = delete $s->{type};
    undecided("its section $i lies outside the file")
      if $type != 8 && ($s->{offset} > $length || $s->{size} > $length - $s->{offset});
    next if $type == 8 || !$s->{size};
    my $flags = delete $s->{flags};
    # Allocated, executable and with contents in the file.
    if (($flags & 6) == 6) {
      delete @$s{qw(link info)};
      push @code, $s;
    }
    push @symtabs, $i if $type == 2 || $type == 11;
    push @rels, $i if $type == 9;
    # Allocated data; .init_array, .fini_array and .preinit_array hold what
    # start-up calls, as the dynamic section's DT_INIT and DT_FINI name it.
    push @data, [$i, $type >= 14 && $type <= 16] if ($flags & 6) == 2;
    push @dynamic, $i if $type == 6;
  }
}

# A program's loaded segments where no code section covers them: code only
# a certain path may lead to (in a data segment, data but where one does).
sub read_segments {
  undecided('its program headers do not add up')
    if $phentsize < 32 || $phoff > $length || $phnum * $phentsize > $length - $phoff;
  my @covered = sort { $a->[0] <=> $b->[0] } map { [$_->{addr}, $_->{addr} + $_->{size}] } @code;
  for my $i (0 .. $phnum - 1) {
    my ($ptype, $poffset, $vaddr, undef, $filesz, undef, $pflags) =
      unpack('V7', substr($elf, $phoff + $i * $phentsize, 28));
    $dynamic_segment = [$poffset, $filesz]
      if $ptype == 2 && $poffset <= $length && $filesz <= $length - $poffset;
    # PT_LOAD: the ARMv4T has no execute-never, so a data segment runs too.
    next unless $ptype == 1 && $filesz;
    undecided("its segment $i lies outside the file")
      if $poffset > $length || $filesz > $length - $poffset;
    undecided("its segment $i wraps around the address space") if $vaddr + $filesz > 0xffffffff;
    push @loads, [$vaddr, $filesz, $poffset];
    my $at = $vaddr;
    for my $range (@covered, [$vaddr + $filesz, $vaddr + $filesz]) {
      my ($from, $to) = @$range;
      next if $to <= $at;
      my $end = $from < $vaddr + $filesz ? $from : $vaddr + $filesz;
      if ($end > $at) {
        push @code, { index => -1 - @code, addr => $at, offset => $poffset + $at - $vaddr,
          size => $end - $at, hidden => 1, data => !($pflags & 1) };
      }
      $at = $to if $to > $at;
      last if $at >= $vaddr + $filesz;
    }
  }
}

# The loader maps each segment from its first page on, over what an earlier
# one mapped there: where a later segment's page holds other bytes of the
# file than the code there was read from, the code has the bytes the later
# one maps (its own copy of them).
sub map_overlapping_segments {
  for my $s (@code) {
    my ($from, $to) = ($s->{addr}, $s->{addr} + $s->{size});
    for my $load (@loads) {
      my ($vaddr, $filesz, $poffset) = @$load;
      my $start = $vaddr & ~0xfff;
      next if $poffset - ($vaddr - $start) < 0;    # the page would start before the file
      my ($at, $end) = ($start > $from ? $start : $from, $vaddr + $filesz < $to ? $vaddr + $filesz : $to);
      next if $at >= $end || $poffset - $vaddr == $s->{offset} - $s->{addr} && !$s->{bytes};
      $s->{bytes} //= substr($elf, $s->{offset}, $s->{size});
      substr($s->{bytes}, $at - $from, $end - $at) = substr($elf, $poffset - $vaddr + $at, $end - $at);
    }
  }
}

my $last_at;    # where the last lookup found itself, most often asked again
sub section_at {
  my ($address) = @_;
  $last_at //= $code[0];
  return $last_at if $address >= $last_at->{addr} && $address < $last_at->{addr} + $last_at->{size};
  my ($low, $high) = (0, $#code);
  while ($low <= $high) {
    my $mid = ($low + $high) >> 1;
    my $s = $code[$mid];
    if ($address < $s->{addr}) { $high = $mid - 1; }
    elsif ($address >= $s->{addr} + $s->{size}) { $low = $mid + 1; }
    else { return $last_at = $s; }
  }
  return undef;
}
# A word, halfword or byte of S's code at ADDRESS, as the loader maps it
# (undef past its end).
sub word_at {
  my ($s, $address) = @_;
  my $at = $address - $s->{addr};
  return undef unless $at + 4 <= $s->{size};
  return unpack('V', $s->{bytes} ? substr($s->{bytes}, $at, 4) : substr($elf, $s->{offset} + $at, 4));
}
sub half_at {
  my ($s, $address) = @_;
  my $at = $address - $s->{addr};
  return undef unless $at + 2 <= $s->{size};
  return unpack('v', $s->{bytes} ? substr($s->{bytes}, $at, 2) : substr($elf, $s->{offset} + $at, 2));
}
sub byte_at {
  my ($s, $address) = @_;
  my $at = $address - $s->{addr};
  return undef unless $at + 1 <= $s->{size};
  return unpack('C', $s->{bytes} ? substr($s->{bytes}, $at, 1) : substr($elf, $s->{offset} + $at, 1));
}

# A NUL-ended string of a string table (a header), cut at its end.
sub string_at {
  my ($table, $at) = @_;
  return '' if !$table || $table->{type} == 8 || $at >= $table->{size};
  my ($from, $end) = ($table->{offset} + $at, $table->{offset} + $table->{size});
  my $nul = index($elf, "\0", $from);
  return substr($elf, $from, ($nul >= 0 && $nul < $end ? $nul : $end) - $from);
}
sub section_name {
  my ($index) = @_;
  return '' if $index < 0;
  return string_at($names, unpack('V', substr($elf, $shoff + $index * $shentsize, 4)));
}

# Symbols: mapping symbols, functions, names of functions that never return.
# Entries are read again from the file where relocations name them.
sub symbol {    # [name, value, info, section index]
  my ($table, $i) = @_;
  my ($name, $value, undef, $info, undef, $shndx) =
    unpack('V V V C C v', substr($elf, $table->{offset} + 16 * $i, 16));
  return [string_at($table->{strings}, $name), $value, $info, $shndx];
}
sub read_symbols {
  for my $index (@symtabs) {
    my $table = header($index);
    next unless $table->{link} < $shnum;
    $table->{strings} = header($table->{link});
    next if $table->{strings}{type} == 8;
    $table->{count} = int($table->{size} / 16);
    $symtab{$index} = $table;
    my $static = $table->{type} == 2;    # .symtab, not .dynsym
    for my $i (0 .. $table->{count} - 1) {
      my ($text, $value, $info, $shndx) = @{ symbol($table, $i) };
      $got = $value if $text eq '_GLOBAL_OFFSET_TABLE_';
      $named_file = 1 if ($info & 15) == 4 && $static;    # STT_FILE, which strip removes
      my $section = $code_at_index{$shndx} or next;
      $value += $section->{addr} if $relocatable;
      if ($text =~ /^\$([atd])(\.|$)/) {
        $mapped{$shndx} .= pack('VA', $value, $1) if $static;
      } elsif (($info & 15) == 2 || ($info & 15) == 0 && ($info >> 4) != 0) {
        # a function, or a global label in code (_start, as objects name it)
        $functions .= pack('V', $value);
        $noreturn{ $value & ~1 } = 1 if $never{$text};
      }
    }
  }
  # An object stripped of its symbols (and so of its relocations) has no
  # path that is certain to run.
  undecided('it is an object without symbols, so none of its code is certain to run')
    if $relocatable && !%symtab;
  # Without the symbol, the GOT is the section named .got.
  if (!defined $got) {
    for my $i (0 .. $shnum - 1) {
      $got = header($i)->{addr} if section_name($i) eq '.got';
    }
  }
}

# Sorts, in place, records of SIZE bytes packed in a string, each led by an
# address or an offset, by it; as a rule they are sorted already.
sub sort_records {
  my ($records, $size) = @_;
  for (my $at = $size; $at + $size <= length $$records; $at += $size) {
    next if unpack('V', substr($$records, $at - $size, 4)) <= unpack('V', substr($$records, $at, 4));
    $$records = join '', sort { unpack('V', $a) <=> unpack('V', $b) } unpack("(a$size)*", $$records);
    return;
  }
}

# Relocations. In an object, what a branch or a pool word in a section
# refers to: binutils 2.16 keeps a section's offset in the instruction
# itself, so a target is only known through its relocation. In a program,
# the PLT's GOT slots, named by R_ARM_JUMP_SLOT. An object's are kept for
# each section as a string of (offset, info, symbol table) records, sorted
# by offset.
sub read_relocations {
  for my $index (@rels) {
    my $rel = header($index);
    my $table = $symtab{ $rel->{link} } or next;
    my $records = '';
    for (my $at = 0; $at + 8 <= $rel->{size}; $at += 8) {
      my ($offset, $info) = unpack('V V', substr($elf, $rel->{offset} + $at, 8));
      my $type = $info & 255;
      next if $info >> 8 >= $table->{count} || $type == 0 || $type == 40;    # R_ARM_NONE, R_ARM_V4BX
      if ($relocatable) {
        $records .= pack('V V V', $offset, $info, $rel->{link});
      } elsif ($type == 22) {
        $slot_name{$offset} = symbol($table, $info >> 8)->[0];
      }
    }
    next unless $relocatable;
    # (after a second relocation section for the same section, should there be one)
    $relocations{ $rel->{info} } .= $records;
    sort_records(\$relocations{ $rel->{info} }, 12);
  }
}

# The relocation at OFFSET in section INDEX: [type, symbol], or undef.
sub relocation_at {
  my ($index, $offset) = @_;
  my $records = $relocations{$index} // return undef;
  my ($low, $high) = (0, length($records) / 12 - 1);
  while ($low <= $high) {
    my $mid = ($low + $high) >> 1;
    my ($at, $info, $table) = unpack('V V V', substr($records, 12 * $mid, 12));
    if ($offset < $at) { $high = $mid - 1; }
    elsif ($offset > $at) { $low = $mid + 1; }
    else { return [$info & 255, symbol($symtab{$table}, $info >> 8)]; }
  }
  return undef;
}
# Where a relocated word or branch refers to, in the object's own layout:
# undef for a symbol it does not define. A Thumb function's symbol is odd.
sub symbol_address {
  my ($symbol) = @_;
  my $section = $code_at_index{ $symbol->[3] } or return undef;
  return (($symbol->[2] & 15) == 3 ? 0 : $symbol->[1]) + $section->{addr};
}
# A relocated address: the symbol's address and the addend, odd for a
# Thumb function (S + A | T, as the ARM ELF ABI has it).
sub plus {
  my ($base, $addend) = @_;
  return ((($base & ~1) + $addend) & 0xffffffff) | ($base & 1);
}

# The dynamic section's entries, tag => value (the first of each), from its
# section or, without section headers, its segment.
sub dynamic_entries {
  my ($offset, $size);
  if (@dynamic) {
    my $s = header($dynamic[0]);
    ($offset, $size) = ($s->{offset}, $s->{size});
  } elsif (!$shnum && $dynamic_segment) {
    ($offset, $size) = @$dynamic_segment;
  } else {
    return {};
  }
  my %entries;
  for (my $at = 0; $at + 8 <= $size; $at += 8) {
    my ($tag, $value) = unpack('V V', substr($elf, $offset + $at, 8));
    last if $tag == 0;
    $entries{$tag} //= $value;
  }
  return \%entries;
}
# Where SIZE bytes at ADDRESS lie in the file, by the loaded segments; undef
# where no segment maps them from it.
sub file_offset {
  my ($address, $size) = @_;
  for my $load (@loads) {
    my ($vaddr, $filesz, $poffset) = @$load;
    return $poffset + $address - $vaddr
      if $address >= $vaddr && $size <= $filesz && $address - $vaddr <= $filesz - $size;
  }
  return undef;
}
# A NUL-ended string at ADDRESS in the string table the dynamic section
# names, cut at its end.
sub dynamic_string {
  my ($strings, $size, $at) = @_;
  return '' if $at >= $size;
  my $from = file_offset($strings + $at, 1) // return '';
  my $nul = index($elf, "\0", $from);
  my $end = $from + $size - $at < $length ? $from + $size - $at : $length;
  return substr($elf, $from, ($nul >= 0 && $nul < $end ? $nul : $end) - $from);
}

# ---------------------------------------------------------------------------
# 2. Tell code from data by the mapping symbols.

sub tell_code_by_mapping_symbols {
  for my $s (@code) {
    my $size = $s->{size};
    $s->{base} = length $kinds;
    # Mapping symbols mark where each run of code or data starts, the first
    # at the section's start. A stripped object keeps only those its
    # relocations name, which mark too little: it is followed instead. It
    # names no source file; but nor does an object the assembler made from
    # a .S file, whose mapping symbols start at its sections' starts.
    my $marks = delete $mapped{ $s->{index} } // '';    # (address, kind) records
    sort_records(\$marks, 5);
    my $count = length($marks) / 5;
    my $at = sub { unpack('V', substr($marks, 5 * $_[0], 4)) };
    if ($count && $at->(0) <= $s->{addr} &&
      ($named_file || !$relocatable || $at->(0) == $s->{addr})) {
      my $section_kinds = 'd' x $size;
      for my $m (0 .. $count - 1) {
        my $from = $at->($m) - $s->{addr};
        my $to = $m < $count - 1 ? $at->($m + 1) - $s->{addr} : $size;
        $from = 0 if $from < 0;
        $to = $size if $to > $size;
        next if $from >= $to;
        substr($section_kinds, $from, $to - $from) = substr($marks, 5 * $m + 4, 1) x ($to - $from);
      }
      $kinds .= $section_kinds;
      $s->{mapped} = 1;
      $by_symbols++;
    } else {
      $kinds .= '?' x $size;
      $followed++ unless $s->{data};
    }
    $kinds .= 'd' if $size & 1;
  }
}
sub kind_at {
  my ($s, $address) = @_;
  return substr($kinds, $s->{base} + $address - $s->{addr}, 1);
}
sub flag {
  my ($field, $address, $bytes) = @_;
  for (my $at = $address & ~1; $at < $address + $bytes; $at += 2) {
    my $t = section_at($at) or next;
    vec($bits{$field}, ($t->{base} + $at - $t->{addr}) >> 1, 1) = 1;
  }
}
sub flagged {
  my ($s, $field, $address) = @_;
  return vec($bits{$field}, ($s->{base} + $address - $s->{addr}) >> 1, 1);
}
sub mark_data { my ($address, $bytes) = @_; flag('data', $address, $bytes); }

# ---------------------------------------------------------------------------
# 3. Find the roots.

# The PLT's entries whose GOT slot the dynamic relocations name after a
# function that never returns (a call of one ends a path), or after
# __libc_start_main.
sub find_plt_entries {
  for my $s (grep { section_name($_->{index}) eq '.plt' } @code) {
    name_plt_entries($s, $s->{addr}, $s->{addr} + $s->{size});
  }
  plt_by_the_dynamic_segment() unless $shnum;
}
sub name_plt_entries {
  my ($s, $from, $to) = @_;
  for (my $address = $from; $address + 12 <= $to; $address += 4) {
    my $slot = plt_entry_slot($s, $address) // next;
    my $name = $slot_name{ $slot & 0xffffffff } // next;
    $noreturn{$address} = 1 if $never{$name};
    $starts_main{$address} = 1 if $name eq '__libc_start_main';
  }
}
# Without section headers (as sstrip leaves a program), the PLT's slots are
# named by the dynamic section's relocations (DT_JMPREL, DT_PLTRELSZ, with
# DT_SYMTAB and DT_STRTAB), and the PLT itself is where its slots first
# lead: the GOT's first slot for a function (DT_PLTGOT's fourth word) holds
# the PLT's start, its 20-byte header, then an entry of 12 or 16 bytes for
# each relocation.
sub plt_by_the_dynamic_segment {
  my $dynamic = dynamic_entries();
  my ($rels, $size, $symbols, $strings, $got) = @$dynamic{23, 2, 6, 5, 3};
  return unless defined $rels && defined $size && defined $symbols && defined $strings &&
    defined $got;
  my $strings_size = $dynamic->{10} // 0;
  my $count = int($size / 8);
  for my $n (0 .. $count - 1) {
    my $at = file_offset($rels + 8 * $n, 8) // last;
    my ($slot, $info) = unpack('V V', substr($elf, $at, 8));
    next unless ($info & 255) == 22;    # R_ARM_JUMP_SLOT
    my $symbol = file_offset($symbols + 16 * ($info >> 8), 16) // next;
    $slot_name{$slot} = dynamic_string($strings, $strings_size, unpack('V', substr($elf, $symbol, 4)));
  }
  my $first = file_offset($got + 12, 4) // return;
  my $plt = unpack('V', substr($elf, $first, 4));
  my $s = section_at($plt) or return;
  my $end = $plt + 20 + 16 * $count;
  $end = $s->{addr} + $s->{size} if $end > $s->{addr} + $s->{size};
  name_plt_entries($s, $plt, $end);
}
# The GOT slot a PLT entry at ADDRESS jumps through, in either of the old
# ABI's forms: add ip, pc, #n; add ip, ip, #n; ldr pc, [ip, #n]! and the
# older ldr ip, [pc, #4]; add ip, pc, ip; ldr pc, [ip]; .word n.
sub plt_entry_slot {
  my ($s, $address) = @_;
  my @w = map { word_at($s, $address + 4 * $_) // 0 } 0 .. 3;    # the last entry may be 12 bytes
  if (($w[0] & 0xfffff000) == 0xe28fc000 && ($w[1] & 0xfffff000) == 0xe28cc000 &&
    ($w[2] & 0xfffff000) == 0xe5bcf000) {
    return $address + 8 + immediate($w[0]) + immediate($w[1]) + ($w[2] & 0xfff);
  }
  if ($w[0] == 0xe59fc004 && $w[1] == 0xe08fc00c && $w[2] == 0xe59cf000 &&
    defined word_at($s, $address + 12)) {
    return $address + 12 + $w[3];
  }
  return undef;
}

# A root: its address, and a byte with a bit each for Thumb, certain,
# called from ARM code and called from Thumb code. Thumb code that ARM code
# calls must return by bx: the ARMv4T's pop {pc} stays in Thumb state; and
# so must ARM code that Thumb code calls (through ld's veneer, bx pc), whose
# pop {pc} stays in ARM state. An ARM root called from ARM code matters for
# ld's ARM-to-Thumb veneer (ldr ip, [pc]; bx ip), which passes such a call
# on.
sub take {    # address, thumb, certain, called from ARM code, from Thumb code
  my ($list) = @_;
  my ($address, $bits) = unpack('V C', substr($$list, -5, 5, ''));
  return ($address, ($bits >> 2) & 1, ($bits >> 1) & 1, $bits & 1, ($bits >> 3) & 1);
}
# Which walks of an address are walks of their own: from ARM code into
# Thumb code, from Thumb code into ARM code, or any.
sub walked_as {
  my ($thumb, $from_arm, $from_thumb) = @_;
  return $thumb && $from_arm ? 'from_arm' : !$thumb && $from_thumb ? 'from_thumb' : 'seen';
}
sub root {
  my ($list, $value, $sure, $from_arm, $from_thumb) = @_;
  my $thumb = $value & 1;
  my $address = $value & ~1;
  return if !$thumb && ($address & 3);
  my $s = section_at($address) or return;
  return if !$sure && ($s->{mapped} || $s->{hidden} || kind_at($s, $address) eq 'd');
  return if flagged($s, walked_as($thumb, $from_arm, $from_thumb), $address);    # walked
  $$list .= pack('V C', $address,
    ($from_thumb ? 8 : 0) + $thumb * 4 + ($sure ? 2 : 0) + ($from_arm ? 1 : 0));
}
# Paths found while walking are as certain as the path they leave from.
sub branch { root(\$now, $_[0], $certain, $_[1], $_[2]); }
sub maybe { root(\$tentative, $_[0], 0); }

sub find_roots {
  # A shared library's entry point of 0 says it has none.
  root(\$now, $entry, 1) unless $relocatable || $type == 3 && $entry == 0;
  # A section's start is code, but in which state only its symbols say.
  for my $s (@code) {
    root(\$tentative, $s->{addr}, 0) if kind_at($s, $s->{addr}) eq '?';
  }
  for my $function (unpack('V*', $functions // '')) {
    root(\$now, $function, 1);
    flag('function', $function & ~1, 2);
  }
  # DT_INIT and DT_FINI, and without section headers what the dynamic
  # section's arrays hold (DT_PREINIT_ARRAY, DT_INIT_ARRAY, DT_FINI_ARRAY),
  # called from ARM code.
  my $dynamic = dynamic_entries();
  defined $dynamic->{$_} && root(\$now, $dynamic->{$_}, 1, 1) for 12, 13;
  for my $array ($shnum ? () : ([32, 33], [25, 27], [26, 28])) {
    my ($address, $size) = @$dynamic{@$array};
    next unless defined $address && defined $size;
    for (my $at = 0; $at + 4 <= $size; $at += 4) {
      my $entry = file_offset($address + $at, 4) // last;
      my $value = unpack('V', substr($elf, $entry, 4));
      root(\$now, $value, 1, 1) unless $value == 0 || $value == 0xffffffff;
    }
  }
  # Pointers into the code held elsewhere in the program: those the C
  # library's start-up calls (from ARM code) are certain, the others may be
  # code.
  for (@data) {
    my ($index, $called) = @$_;
    my $s = header($index);
    $called ||= section_name($index) =~ /^\.(ctors|dtors)/;
    for (my $at = 0; $at + 4 <= $s->{size}; $at += 4) {
      my $value = unpack('V', substr($elf, $s->{offset} + $at, 4));
      if (my $r = $relocatable && relocation_at($index, $at)) {
        next unless $r->[0] == 2;
        my $base = symbol_address($r->[1]) // next;
        $value = plus($base, $value);
      }
      next if $called && ($value == 0 || $value == 0xffffffff);    # .ctors' ends
      root($called ? \$now : \$tentative, $value, $called, $called);
    }
  }
}

# ---------------------------------------------------------------------------
# 4. Follow the certain paths; 5. what may be code.

# Whether an address that may be code is where code starts, to be followed:
# its first instruction is one the ARMv4T has or a newer one, and in ARM
# state runs always (text, small numbers and other addresses do not read
# as such). What follows it is then judged as any code is.
sub starts_code {
  my ($address, $thumb) = @_;
  my $s = section_at($address) or return 0;
  return 0 if kind_at($s, $address) eq 'd' || flagged($s, 'data', $address);
  if ($thumb) {
    return 0 unless $certain_thumb;
    my $h = half_at($s, $address) // return 0;
    return $h != 0;
  }
  my $w = word_at($s, $address) // return 0;
  return ($w >> 28) == 14 || ($w >> 28) == 15 && defined arm_newer($w);
}

# An instruction the ARMv4T lacks, NAME, at ADDRESS: found, or pending on
# whether the path that may be code is code.
sub check {
  my ($address, $name) = @_;
  return unless defined $name;
  return if $counted{$address}++;
  if ($certain) {
    $found{$name}++;
  } else {
    push @pending, [$name, $address];
  }
}

# A word of code, with what an object's relocation makes of it.
sub relocated {
  my ($s, $address) = @_;
  return $relocatable ? relocation_at($s->{index}, $address - $s->{addr}) : undef;
}
# Where a branch goes: through its relocation in an object (undef when it
# names a symbol defined elsewhere), else as encoded.
# An object whose relocations were stripped keeps in a branch what its
# relocation was to add (binutils 2.16 relocates even a branch to a label
# of its own section, against the section, with the label's offset in the
# instruction), so where its branches go is not known: they may be code.
sub targets_known {
  my ($s) = @_;
  return !$relocatable || exists $relocations{ $s->{index} };
}
sub branch_from {
  my ($s, $value, $from_arm, $from_thumb) = @_;
  targets_known($s) ? branch($value, $from_arm, $from_thumb) : maybe($value);
}
sub branch_target {
  my ($s, $address, $encoded, $addend, $thumb) = @_;
  my $r = relocated($s, $address) or return $encoded;
  my $base = symbol_address($r->[1]);
  return undef unless defined $base;
  return plus($base, $addend + ($thumb ? 4 : 8));
}
sub calls_noreturn {
  my ($s, $address, $target) = @_;
  my $r = relocated($s, $address);
  return $never{ $r->[1][0] } if $r && !defined symbol_address($r->[1]);
  return defined $target && $noreturn{$target};
}
# Whether a call from section S of TARGET, in Thumb state or not, is of a
# function that never returns by its code, where the target is known.
sub inferred_noreturn {
  my ($s, $target, $thumb) = @_;
  return 0 unless defined $target;
  return 0 unless target_certain($s, $target);
  return never_returns($thumb ? $target | 1 : $target);
}
# Whether a branch from section S to TARGET is known to go there: its
# relocation or its encoding says so, or a function symbol stands there.
sub target_certain {
  my ($s, $target) = @_;
  return 1 if targets_known($s);
  my $t = section_at($target & ~1);
  return $t && flagged($t, 'function', $target & ~1);
}
# Whether the function at VALUE (odd for Thumb code) never returns, from its
# code: its first straight run of instructions, up to 16 of them, leads to
# an exit system call, or to a call or a jump of a function that never
# returns (through ld's Thumb stub, bx pc, too). A return, a conditional or
# computed jump, or data on the way counts as returning.
sub never_returns {
  my ($value, $depth) = @_;
  $depth //= 0;
  my $address = $value & ~1;
  return 1 if $noreturn{$address};
  my $s = section_at($address) or return 0;
  return flagged($s, 'never_returns', $address) if flagged($s, 'returns_known', $address);
  return 0 if $depth > 8;
  flag('returns_known', $address, 2);    # while it is looked at: a call of itself returns
  my $never = $value & 1 ? thumb_never_returns($address, $depth) : arm_never_returns($address, $depth);
  flag('never_returns', $address, 2) if $never;
  return $never;
}
sub thumb_never_returns {
  my ($address, $depth) = @_;
  my $call = -1;    # the system call r7 was set to
  for (1 .. 16) {
    my $s = section_at($address) or return 0;
    return 0 if kind_at($s, $address) eq 'd' || flagged($s, 'data', $address);
    my $h = half_at($s, $address) // return 0;
    my $second = half_at($s, $address + 2);
    return 1 if ($h & 0xff00) == 0xdf00 && ($call == 1 || $call == 248);
    if (($h & 0xff00) == 0x2700) {
      $call = $h & 0xff;
    } elsif (($h & 0xf800) != 0x2000) {
      $call = -1;
    }
    if (($h >> 11) == 0x1e && defined $second && ($second >> 11) == 0x1f) {    # bl
      my $target = thumb_call_target($s, $address, $h, $second);
      return 1 if calls_noreturn($s, $address, $target) ||
        defined $target && never_returns($target | 1, $depth + 1);
      $address += 4;
      next;
    }
    if (($h >> 11) == 0x1c) {    # b
      my $offset = ($h & 0x7ff) << 1;
      $offset -= 1 << 12 if $offset & (1 << 11);
      return never_returns((($address + 4 + $offset) & 0xffffffff) | 1, $depth + 1);
    }
    return never_returns(($address + 4) & ~3, $depth + 1) if $h == 0x4778;    # bx pc
    return 0 if ($h >> 12) == 0xd || ($h & 0xff00) == 0x4700 || ($h & 0xff00) == 0xbd00 ||
      ($h & 0xfd87) == 0x4487 || thumb_pair($h, $second);
    $address += 2;
  }
  return 0;
}
sub arm_never_returns {
  my ($address, $depth) = @_;
  for (1 .. 16) {
    my $s = section_at($address) or return 0;
    return 0 if kind_at($s, $address) eq 'd' || flagged($s, 'data', $address);
    my $w = word_at($s, $address) // return 0;
    my ($cond, $class) = ($w >> 28, ($w >> 25) & 7);
    return 0 if $cond == 15;
    if ($class == 5) {    # b, bl
      return 0 if $cond != 14;
      my $target = arm_branch_target($s, $address, $w);
      my $never = calls_noreturn($s, $address, $target) ||
        defined $target && never_returns($target, $depth + 1);
      return $never if !($w & (1 << 24)) || $never;
    } elsif ($cond == 14 && (($w & 0x0fffffff) == 0x0f900001 || ($w & 0x0fffffff) == 0x0f9000f8)) {
      return 1;    # swi exit, exit_group
    } elsif (arm_writes_pc($w)) {
      return 0;
    }
    $address += 4;
  }
  return 0;
}
# Whether an ARM instruction other than a branch writes pc: bx, ldm or ldr
# of pc, an operation into pc.
sub arm_writes_pc {
  my ($w) = @_;
  my $class = ($w >> 25) & 7;
  return 1 if ($w & 0x0ffffff0) == 0x012fff10;
  return 1 if $class == 4 && ($w & (1 << 20)) && ($w & 0x8000);
  return 1 if ($class == 2 || $class == 3 && !($w & 16)) && ($w & (1 << 20)) && (($w >> 12) & 15) == 15;
  my $opcode = ($w >> 21) & 15;
  return $class <= 1 && (($w >> 12) & 15) == 15 && ($opcode < 8 || $opcode > 11) &&
    !($class == 0 && ($w & 0x90) == 0x90);
}
# Where an ARM b or bl, W, at ADDRESS goes.
sub arm_branch_target {
  my ($s, $address, $w) = @_;
  my $offset = $w & 0xffffff;
  $offset -= 1 << 24 if $offset & 0x800000;
  return branch_target($s, $address, ($address + 8 + 4 * $offset) & 0xffffffff, 4 * $offset, 0);
}
# Where a Thumb bl at ADDRESS goes.
sub thumb_call_target {
  my ($s, $address, $h, $second) = @_;
  my $offset = (($h & 0x7ff) << 12) | (($second & 0x7ff) << 1);
  $offset -= 1 << 23 if $offset & (1 << 22);
  return branch_target($s, $address, ($address + 4 + $offset) & 0xffffffff, $offset, 1);
}

# The value of a literal pool's word: in an object, through its relocation.
sub pool_value {
  my ($t, $at) = @_;
  my $value = word_at($t, $at) // return undef;
  if (my $r = relocated($t, $at)) {
    my $base = symbol_address($r->[1]) // return undef;
    $value = plus($base, $value);
  }
  return $value;
}
sub immediate {
  my ($w) = @_;
  my ($value, $rotate) = ($w & 0xff, (($w >> 8) & 15) * 2);
  return $rotate ? (($value >> $rotate) | ($value << (32 - $rotate))) & 0xffffffff : $value;
}

sub start_progress {
  $code_bytes = 0;
  $code_bytes += $_->{size} for grep { !$_->{data} } @code;
  $large = $code_bytes >= 4 << 20;
  ($walked, $shown) = (0, time);
  printf STDERR "%s: following %.1f MB of code\n", $file, $code_bytes / 1048576 if $large;
}
sub progress {
  $walked += $_[0];
  return unless $large && ($walked & 0x3ffff) < $_[0] && time - $shown >= 5;
  $shown = time;
  printf STDERR "%s: %.1f of %.1f MB followed\n", $file, $walked / 1048576, $code_bytes / 1048576;
}

# Follows one path from ADDRESS; pushes the others it finds. Returns false
# when the path ran into data. The path's state: the registers ldr or adr
# just loaded with an address, mov with a constant and cmp bounded, whether
# a call is being made (mov lr, pc or add lr, pc just ran), and in Thumb
# code the system call r7 was just set to.
sub walk {
  my ($address, $thumb, $from_arm, $from_thumb) = @_;
  my $p = { address => $address, thumb => $thumb, from_arm => $from_arm,
    from_thumb => $from_thumb, steps => 0, after_link => 0, loaded => {}, constant => {},
    below => {}, call => -1, instruction => {} };
  my $own = walked_as($thumb, $from_arm, $from_thumb);
  while (1) {
    my $s = section_at($p->{address}) or return 1;
    $address = $p->{address};
    return 0 if flagged($s, 'data', $address);
    # A path from ARM code goes on through Thumb code other paths ran, and
    # one from Thumb code through ARM code.
    my $ran = flagged($s, 'seen', $address);
    return 1 if $own eq 'seen' ? $ran : flagged($s, $own, $address);
    return 1 if !$certain && ($s->{mapped} || $s->{hidden});
    my $bytes = $thumb ? 2 : 4;
    flag($own, $address, $bytes) if $own ne 'seen';
    unless ($ran) {
      flag('seen', $address, $bytes);
      progress($bytes);
      $certain_bytes += $bytes if $certain && !$s->{mapped};
    }
    $p->{steps}++;
    my $ended = $thumb ? thumb_step($p, $s) : arm_step($p, $s);
    return $ended if defined $ended;
  }
}

# One Thumb instruction: undef when the path goes on (to $p->{address}), 1
# when it ends there.
sub thumb_step {
  my ($p, $s) = @_;
  my $address = $p->{address};
  $certain_thumb = 1 if $certain;
  my $h = half_at($s, $address) // return 1;
  my $second = half_at($s, $address + 2);
  check($address, thumb_newer($h, $second));
  my $i = $p->{instruction};    # one record for the path's every instruction
  @$i{qw(h second rd next)} = ($h, $second, $h & 7, $address + (thumb_pair($h, $second) ? 4 : 2));
  return 1 if thumb_exit_call($p, $i);
  thumb_switch_bound($p, $i);
  for my $idiom (@thumb_idioms) {
    my $went = $idiom->($p, $s, $i) // next;
    return 1 if $went eq 'end';
    last;
  }
  delete $p->{loaded}{ $i->{rd} } if $i->{rd} >= 0;
  $p->{address} = $i->{next};
  return undef;
}
# swi with r7 = 1 (exit) or 248 (exit_group), set by mov r7, #n with
# nothing but mov r0-r6, #n after it.
sub thumb_exit_call {
  my ($p, $i) = @_;
  my $h = $i->{h};
  return 1 if ($h & 0xff00) == 0xdf00 && ($p->{call} == 1 || $p->{call} == 248);
  if (($h & 0xff00) == 0x2700) {
    $p->{call} = $h & 0xff;
  } elsif (($h & 0xf800) != 0x2000) {
    $p->{call} = -1;
  }
  return 0;
}
# How many entries a switch's table has, as GCC bounds its index: cmp r0,
# #n, then bhi (n + 1 entries) or bcs (n) to the default, then the call of
# the switch helper.
sub thumb_switch_bound {
  my ($p, $i) = @_;
  my $h = $i->{h};
  my ($cmp, $entries) = delete @$p{qw(cmp_r0 switch_entries)};
  $i->{switch_entries} = $entries;
  if (($h & 0xff00) == 0x2800) {
    $p->{cmp_r0} = $h & 0xff;
  } elsif (defined $cmp && ($h >> 12) == 0xd) {
    my $cond = ($h >> 8) & 15;
    $p->{switch_entries} = $cond == 8 ? $cmp + 1 : $cond == 2 ? $cmp : undef;
  }
}
# Which of GCC's Thumb switch helpers the code at TARGET is, if one: each
# takes r0 as an index into the table that follows the call, of signed or
# unsigned bytes or halfwords (twice the offset from the table) or words
# (the offset from the table, word-aligned).
sub thumb_switch_helper {
  my ($target) = @_;
  my $s = section_at($target) or return undef;
  HELPER: for my $kind (sort keys %switch_helpers) {
    my $code = $switch_helpers{$kind};
    for my $n (0 .. $#$code) {
      next HELPER unless (half_at($s, $target + 2 * $n) // -1) == $code->[$n];
    }
    return $kind;
  }
  return undef;
}
# The table after a call of a switch helper: data, and where its entries
# lead, certain paths where a cmp bounds it. Without a bound the path ends,
# its cases unknown.
sub thumb_switch_table {
  my ($s, $at, $kind, $entries) = @_;
  return unless defined $entries;
  my ($size, $signed) = ($kind =~ /qi/ ? 1 : $kind =~ /hi/ ? 2 : 4, $kind =~ /^s/);
  my $base = $size == 4 ? ($at + 3) & ~3 : $at;
  for my $n (0 .. $entries - 1) {
    my $entry = $base + $size * $n;
    my $t = section_at($entry) or return;
    my $value = ($size == 1 ? byte_at($t, $entry) : $size == 2 ? half_at($t, $entry) : word_at($t, $entry)) // return;
    $value -= 1 << (8 * $size) if ($signed || $size == 4) && $value >= 1 << (8 * $size - 1);
    mark_data($entry, $size);
    branch((($base + ($size == 4 ? $value : 2 * $value)) & 0xffffffff) | 1);
  }
}
sub thumb_call {    # bl
  my ($p, $s, $i) = @_;
  my ($h, $second, $address) = ($i->{h}, $i->{second}, $p->{address});
  return undef unless ($h >> 11) == 0x1e && defined $second && ($second >> 11) == 0x1f;
  my $target = thumb_call_target($s, $address, $h, $second);
  if (defined $target && target_certain($s, $target) && (my $kind = thumb_switch_helper($target))) {
    branch_from($s, $target | 1);
    flag('seen', $address + 2, 2);
    thumb_switch_table($s, $address + 4, $kind, $i->{switch_entries});
    return 'end';
  }
  branch_from($s, $target | 1) if defined $target;
  flag('seen', $address + 2, 2);
  flag('from_arm', $address + 2, 2) if $p->{from_arm};
  return 'end' if calls_noreturn($s, $address, $target) || inferred_noreturn($s, $target, 1);
  $p->{loaded} = {};
  $i->{next} = $address + 4;
  my $t = section_at($i->{next});
  return 'end' if $t && kind_at($t, $i->{next}) eq 'd';
  return 'on';
}
sub thumb_branch {    # b
  my ($p, $s, $i) = @_;
  return undef unless ($i->{h} >> 11) == 0x1c;
  my $offset = ($i->{h} & 0x7ff) << 1;
  $offset -= 1 << 12 if $offset & (1 << 11);
  branch_from($s, (($p->{address} + 4 + $offset) & 0xffffffff) | 1, $p->{from_arm});
  return 'end';
}
sub thumb_conditional_branch {    # b<cond>
  my ($p, $s, $i) = @_;
  my $h = $i->{h};
  return undef unless ($h >> 12) == 0xd && (($h >> 8) & 15) < 14;
  my $offset = ($h & 0xff) << 1;
  $offset -= 1 << 9 if $offset & (1 << 8);
  branch_from($s, (($p->{address} + 4 + $offset) & 0xffffffff) | 1, $p->{from_arm});
  return 'on';
}
sub thumb_pool_load {    # ldr rN, [pc, #n]
  my ($p, $s, $i) = @_;
  my $h = $i->{h};
  return undef unless ($h >> 11) == 9;
  my $target = (($p->{address} + 4) & ~3) + 4 * ($h & 0xff);
  mark_data($target, 4);
  my $t = section_at($target);
  my $value = $t ? pool_value($t, $target) : undef;
  my $rd = ($h >> 8) & 7;
  if (defined $value) {
    maybe($value);
    $p->{loaded}{$rd} = $value;
  } else {
    delete $p->{loaded}{$rd};
  }
  $i->{rd} = -1;
  return 'on';
}
sub thumb_bx {    # bx; bx pc goes on in ARM state, as ld's Thumb-to-ARM veneer does
  my ($p, $s, $i) = @_;
  my $h = $i->{h};
  return undef unless ($h & 0xff00) == 0x4700;
  my $rm = ($h >> 3) & 15;
  branch(($p->{address} + 4) & ~3, 0, 1) if $rm == 15;
  branch($p->{loaded}{$rm}) if defined $p->{loaded}{$rm};
  return 'end';
}
sub thumb_pc_write {    # add pc, rM; mov pc, rM
  my ($p, $s, $i) = @_;
  my $h = $i->{h};
  return undef unless ($h & 0xfd87) == 0x4487;
  my $rm = ($h >> 3) & 15;
  branch($p->{loaded}{$rm} | 1) if ($h & 0xff00) == 0x4600 && defined $p->{loaded}{$rm};
  return 'end';
}
sub thumb_pop_pc {    # pop {..., pc}
  my ($p, $s, $i) = @_;
  return undef unless ($i->{h} & 0xff00) == 0xbd00;
  check($p->{address}, 'pop {pc} back to ARM code') if $p->{from_arm};
  return 'end';
}
sub thumb_adr {    # add rN, pc, #n
  my ($p, $s, $i) = @_;
  my $h = $i->{h};
  return undef unless ($h & 0xf800) == 0xa000;
  my $made = (($p->{address} + 4) & ~3) + 4 * ($h & 0xff);
  maybe($made | 1);
  $p->{loaded}{ ($h >> 8) & 7 } = $made | 1;
  $i->{rd} = -1;
  return 'on';
}
sub thumb_high_register_move {    # mov rD, rM with high registers
  my ($p, $s, $i) = @_;
  my $h = $i->{h};
  return undef unless ($h & 0xff00) == 0x4600;
  $i->{rd} = (($h >> 4) & 8) | ($h & 7);
  return 'on';
}
sub thumb_arithmetic {    # shifts, add, sub, mov, cmp of low registers
  my ($p, $s, $i) = @_;
  my $h = $i->{h};
  return ($h & 0xf800) == 0x4800 || ($h >> 13) == 0 ? 'on' : undef;
}
sub thumb_any_other {    # push, pop, ldm and stm forget what registers held
  my ($p, $s, $i) = @_;
  my $h = $i->{h};
  $p->{loaded} = {} if ($h >> 12) == 0xb || ($h >> 12) == 0xc;
  return 'on';
}

# One ARM instruction: undef when the path goes on, 1 when it ends there.
sub arm_step {
  my ($p, $s) = @_;
  my $address = $p->{address};
  my $w = word_at($s, $address) // return 1;
  check($address, arm_newer($w));
  my $cond = $w >> 28;
  my $always = $cond == 14;
  my $i = $p->{instruction};    # one record for the path's every instruction
  @$i{qw(w cond always ends class rn rd rm load up next linked)} = ($w, $cond, $always,
    $always && !$p->{after_link}, ($w >> 25) & 7, ($w >> 16) & 15, ($w >> 12) & 15, $w & 15,
    ($w >> 20) & 1, ($w >> 23) & 1, $address + 4, $p->{after_link});
  $p->{after_link} = $w == 0xe1a0e00f || ($w & 0xfffff000) == 0xe28fe000;
  if (($w & 0xfffff000) == 0xe28fe000) {    # add lr, pc, #n: where the call returns
    root(\$later, ($address + 8 + immediate($w)) & 0xffffffff, $certain);
  }
  $i->{writes} = $i->{rd};    # the register this instruction sets, as far as it matters
  my $class = $i->{class};
  my $went = $cond == 15 ? 'on'
    : $class == 5 ? arm_branch($p, $s, $i)
    : ($w & 0x0ffffff0) == 0x012fff10 ? arm_bx($p, $s, $i)
    : $class == 2 || ($class == 3 && !($w & 16)) ? arm_load_store($p, $s, $i)
    : $class == 4 ? arm_load_store_multiple($p, $s, $i)
    : $class == 6 ? arm_coprocessor_load($p, $s, $i)
    : $class <= 1 ? arm_data_processing($p, $s, $i)
    : $class == 7 ? arm_exit_call($p, $s, $i) // forget_registers($p)
    : forget_registers($p);
  return 1 if $went eq 'end';
  # What mov rD, #n put in a register and cmp rN, #n bounds it by, as long
  # as nothing else writes it.
  my $writes = $i->{writes};
  if ($writes >= 0) {
    delete $p->{loaded}{$writes};
    delete $p->{constant}{$writes};
    delete $p->{below}{$writes};
  }
  if ($class == 1 && (($w >> 20) & 0x1f) == 0x1a && $always) {    # mov rD, #n
    $p->{constant}{ $i->{rd} } = immediate($w);
  } elsif ($class == 1 && (($w >> 20) & 0x1f) == 0x15) {    # cmp rN, #n
    $p->{below}{ $i->{rn} } = immediate($w);
  }
  forget_registers($p) if $p->{after_link} && $cond != 14 || $class == 4 && $i->{load};
  $p->{address} = $i->{next};
  return undef;
}
sub forget_registers {
  my ($p) = @_;
  %{ $p->{$_} } = () for qw(loaded constant below);
  return 'on';
}
sub arm_branch {    # b, bl; a call of __libc_start_main hands it main (r0) and init (r3)
  my ($p, $s, $i) = @_;
  my ($w, $address) = ($i->{w}, $p->{address});
  my $target = arm_branch_target($s, $address, $w);
  my $call = ($w >> 24) & 1;
  branch_from($s, $target, $call, !$call && $p->{from_thumb}) if defined $target;
  if (defined $target && $starts_main{$target} && $call) {
    defined $p->{loaded}{$_} && branch($p->{loaded}{$_}, 1) for 0, 3;
  }
  if ($w & (1 << 24)) {
    return 'end' if $i->{always} &&
      (calls_noreturn($s, $address, $target) || inferred_noreturn($s, $target, 0));
    my $t = section_at($i->{next});
    return 'end' if $t && kind_at($t, $i->{next}) eq 'd';
    root(\$later, $i->{next}, $certain);
    return 'end';
  }
  return $i->{always} ? 'end' : 'on';
}
sub arm_exit_call {    # swi exit, exit_group
  my ($p, $s, $i) = @_;
  my $w = $i->{w};
  return undef unless ($w & 0x0fffffff) == 0x0f900001 || ($w & 0x0fffffff) == 0x0f9000f8;
  return $i->{always} ? 'end' : 'on';
}
sub arm_bx {    # bx rM: a call, or ld's veneer passing on the call that reached it
  my ($p, $s, $i) = @_;
  my $target = $p->{loaded}{ $i->{rm} };
  if (defined $target) {
    branch($target, $i->{linked} || $p->{from_arm} && $p->{steps} == 2);
    if ($i->{linked}) {    # a call: it returns after the bx
      root(\$later, $i->{next}, $certain);
      return 'end';
    }
  }
  return $i->{ends} ? 'end' : 'on';
}
sub arm_load_store {    # ldr, str
  my ($p, $s, $i) = @_;
  $i->{writes} = $i->{load} ? $i->{rd} : -1;
  arm_pool_load($p, $s, $i) if $i->{rn} == 15 && $i->{class} == 2;
  if ($i->{load} && $i->{rd} == 15) {
    arm_return_to_thumb($p, $i) if $i->{rn} == 13;
    arm_long_branch($p, $s, $i);
    arm_jump_table($p, $s, $i);
    return 'end' if $i->{ends};
  }
  return 'on';
}
# ARM code called from Thumb code that returns by loading pc (pop {pc}, as
# ARMv5's interworking has it): on the ARMv4T it stays in ARM state, and
# runs its Thumb caller as ARM code.
sub arm_return_to_thumb {
  my ($p, $i) = @_;
  check($p->{address}, 'pop {pc} back to Thumb code') if $p->{from_thumb};
}
# ldr pc, [pc, #-4] and the address after it: a long branch, as ld's far
# veneers make it (after bx pc from Thumb code), passing on a call.
sub arm_long_branch {
  my ($p, $s, $i) = @_;
  return unless $i->{w} == 0xe51ff004;
  my $value = pool_value($s, $p->{address} + 4) // return;
  branch($value, $p->{from_arm} && $p->{steps} == 1, $p->{from_thumb});
}
# ldr rN, [pc, #n]: the word it reads is data, and an address that may be
# code (or, with the GOT's address added, as -fPIC code makes it).
sub arm_pool_load {
  my ($p, $s, $i) = @_;
  my $target = ($p->{address} + 8 + ($i->{up} ? 1 : -1) * ($i->{w} & 0xfff)) & 0xffffffff;
  mark_data($target, 4);
  return unless $i->{load};
  my $t = section_at($target & ~3) or return;
  my $value = pool_value($t, $target & ~3) // return;
  maybe($value);
  maybe(($value + $got) & 0xffffffff) if defined $got;
  $p->{loaded}{ $i->{rd} } = $value;
  $i->{writes} = -1;
}
# ldr pc, [pc, rM, lsl #2], or [rN, rM, lsl #2] with rN's table address
# just loaded or made: a table of where to go, of as many entries as a cmp
# bounds rM by; without one, where its words lead may be code.
sub arm_jump_table {
  my ($p, $s, $i) = @_;
  my ($w, $rm) = ($i->{w}, $i->{rm});
  my $table = $i->{rn} == 15 ? $p->{address} + 8 : $p->{loaded}{ $i->{rn} };
  return unless $i->{class} == 3 && defined $table && ($w & 0xff0) == 0x100;
  my $bound = $i->{cond} == 9 ? 1 : $i->{cond} == 3 ? 0 : undef;    # ls, lo
  my $entries = defined $p->{below}{$rm} && defined $bound ? $p->{below}{$rm} + $bound : undef;
  my $sure = defined $entries;
  $entries //= 1 << 20;
  for (my $at = $table; $entries-- && (my $t = section_at($at)); $at += 4) {
    my $value = word_at($t, $at) // last;
    section_at($value & ~1) or last;
    last if flagged($t, 'data', $at);
    mark_data($at, 4);
    $sure ? branch($value) : maybe($value);
  }
}
sub arm_load_store_multiple {    # ldm, stm: ldm of pc returns
  my ($p, $s, $i) = @_;
  arm_return_to_thumb($p, $i) if $i->{load} && ($i->{w} & 0x8000);
  return 'end' if $i->{load} && ($i->{w} & 0x8000) && $i->{ends};
  $i->{writes} = -1;
  return 'on';
}
sub arm_coprocessor_load {    # ldc, stc: FPA's ldf reads pools too
  my ($p, $s, $i) = @_;
  my $w = $i->{w};
  if ($i->{rn} == 15 && $i->{load}) {
    my $bytes = (4, 8, 12, 12)[(($w >> 21) & 2) | (($w >> 15) & 1)];
    mark_data($p->{address} + 8 + ($i->{up} ? 4 : -4) * ($w & 0xff), $bytes);
  }
  $i->{writes} = -1;
  return 'on';
}
sub arm_data_processing {
  my ($p, $s, $i) = @_;
  my ($w, $class, $rn, $rd) = ($i->{w}, $i->{class}, $i->{rn}, $i->{rd});
  my $opcode = ($w >> 21) & 15;
  $i->{writes} = -1 if $opcode >= 8 && $opcode <= 11;    # tst, teq, cmp, cmn
  if ($class == 0 && ($w & 0x90) == 0x90) {    # ldrh, ldrsb, mul, ...
    if (($w & 0x60) && ($w & (1 << 22)) && $rn == 15) {
      my $offset = (($w >> 4) & 0xf0) | ($w & 0xf);
      mark_data($p->{address} + 8 + ($i->{up} ? 1 : -1) * $offset, 2);
    }
    forget_registers($p);
  } elsif ($class == 1 && $rn == 15 && ($opcode == 4 || $opcode == 2) && $rd != 15) {
    arm_adr($p, $i, $opcode);
  } elsif ($rd == 15 && ($opcode < 8 || $opcode > 11)) {
    if ($opcode == 4 && $rn == 15 && $class == 0 && ($w & 0xff0) == 0x100) {
      arm_jump_into_what_follows($p, $i);
    } elsif ($opcode == 13 && $class == 0 && !($w & 0xff0) && defined $p->{loaded}{ $i->{rm} }) {
      branch($p->{loaded}{ $i->{rm} });    # mov pc, rM
    }
    return 'end' if $i->{ends};
  }
  return 'on';
}
sub arm_adr {    # add or sub rD, pc, #n: an address the code makes
  my ($p, $i, $opcode) = @_;
  my $made = ($p->{address} + 8 + ($opcode == 4 ? 1 : -1) * immediate($i->{w})) & 0xffffffff;
  maybe($made);
  $p->{loaded}{ $i->{rd} } = $made;
  $i->{writes} = -1;
}
# add pc, pc, rM, lsl #2: a jump into the instructions that follow, the one
# rM's constant picks, or as many as a cmp bounds rM by, or else a table of
# branches.
sub arm_jump_into_what_follows {
  my ($p, $i) = @_;
  my $rm = $i->{rm};
  my ($first, $last) = (0, $p->{below}{$rm} // 1 << 20);
  ($first, $last) = ($p->{constant}{$rm}, $p->{constant}{$rm}) if defined $p->{constant}{$rm};
  for (my $n = $first; $n <= $last; $n++) {
    my $at = $p->{address} + 8 + 4 * $n;
    my $t = section_at($at) or last;
    my $b = word_at($t, $at) // last;
    last if flagged($t, 'data', $at);
    last if !defined $p->{below}{$rm} && !defined $p->{constant}{$rm} && $n > 0 &&
      ($b & 0xff000000) != 0xea000000;
    branch($at);
  }
}

# Every word of ARM code and halfword of Thumb code that the mapping
# symbols mark; their branches and calls into code without mapping symbols
# are certain paths there.
sub judge_marked_code {
  for my $s (@code) {
    next unless $s->{mapped};
    my $section_kinds = substr($kinds, $s->{base}, $s->{size});
    while ($section_kinds =~ /(a+|t+)/g) {
      my ($from, $to) = ($-[0], $+[0]);
      if (substr($section_kinds, $from, 1) eq 't') {
        judge_marked_thumb($s, $from, $to);
      } else {
        judge_marked_arm($s, $from, $to);
      }
    }
  }
}
sub judge_marked_thumb {
  my ($s, $from, $to) = @_;
  for (my $at = $from + ($from & 1); $at + 2 <= $to; $at += 2) {
    my $address = $s->{addr} + $at;
    my $h = half_at($s, $address);
    my $second = $at + 4 <= $to ? half_at($s, $address + 2) : undef;
    check($address, thumb_newer($h, $second));
    if (($h >> 11) == 0x1e && defined $second && ($second >> 11) == 0x1f) {    # bl
      my $target = thumb_call_target($s, $address, $h, $second);
      my $t = defined $target && section_at($target);
      root(\$now, $target | 1, 1) if $t && !$t->{mapped};
    }
    # The second half of a pair (bl, blx, or a 32-bit Thumb-2
    # instruction) was looked at with its first; what ld leaves of a call of
    # an absent weak function never runs.
    $at += 2 if thumb_pair($h, $second) || skipped_weak_call($h, $second);
  }
}
# ld writes a Thumb call of an absent weak function over with b.n to the
# instruction after it, leaving Thumb-2's nop (0xbf00), which never runs.
sub skipped_weak_call {
  my ($h, $second) = @_;
  return $h == 0xe000 && defined $second && $second == 0xbf00;
}
sub judge_marked_arm {
  my ($s, $from, $to) = @_;
  for (my $at = ($from + 3) & ~3; $at + 4 <= $to; $at += 4) {
    my $address = $s->{addr} + $at;
    my $w = word_at($s, $address);
    check($address, arm_newer($w));
    next unless (($w >> 25) & 7) == 5 && ($w >> 28) != 15;    # b, bl
    my $target = arm_branch_target($s, $address, $w);
    my $t = defined $target && section_at($target);
    root(\$now, $target, 1) if $t && !$t->{mapped};
  }
}

# Every certain path first, then what may be code.
sub follow_certain_paths {
  start_progress();
  while (length $now || length $later) {
    my ($address, $thumb, $sure, $from_arm, $from_thumb) = take(length $now ? \$now : \$later);
    $certain = $sure;
    walk($address, $thumb, $from_arm, $from_thumb);
  }
}
sub follow_paths_that_may_be_code {
  while (length $now || length $tentative) {
    my ($address, $thumb, $from_arm, $from_thumb);
    if (length $now) {
      ($address, $thumb, undef, $from_arm, $from_thumb) = take(\$now);
    } else {
      ($address, $thumb) = take(\$tentative);
      my $s = section_at($address);
      next unless $s && !flagged($s, 'seen', $address) && starts_code($address, $thumb);
    }
    $certain = 0;
    @pending = ();
    next unless walk($address, $thumb, $from_arm, $from_thumb);
    for my $finding (@pending) {
      my ($name, $at) = @$finding;
      $maybe{$name} //= [0, $at];
      $maybe{$name}[0]++;
    }
  }
  $later = '';
}

# ---------------------------------------------------------------------------
# 6. Judge: how much of the code certain paths and the mapping symbols
# cover, and what they found.

sub report {
  my $total = 0;
  $total += $_->{size} for grep { !$_->{data} } @code;
  my $reached = ($kinds =~ tr/at//);
  $reached += $certain_bytes;
  my @how;
  my $sections = sub { $_[0] == 1 ? '1 code section' : "$_[0] code sections" };
  push @how, 'its mapping symbols and what runs, in ' . $sections->($by_symbols) if $by_symbols;
  push @how, 'following its code from ' . ($relocatable ? 'its symbols' : 'the entry point') .
    ', in ' . $sections->($followed) if $followed;
  push @how, sprintf('%d%% of its %d bytes of code marked as code or on certain paths',
    $total ? 100 * $reached / $total : 0, $total);
  print join('; ', @how), "\n";
  for my $name (sort { $found{$b} <=> $found{$a} || $a cmp $b } keys %found) {
    print "$name\t$found{$name}\n";
  }
  for my $name (sort keys %maybe) {
    printf "maybe\t%s\t%d\t0x%x\n", $name, @{ $maybe{$name} };
  }
}
