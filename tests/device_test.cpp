// What a device build makes: the check that refuses a program the GP2X
// cannot run (scripts/check-device-binary.sh), against an ARMv4T CPU under
// qemu-arm, and the static handheld program as a device build links it, run
// under qemu-arm on Debian's ARMv5TE C library.
#include "hand_over.h"
#include "names.h"
#include "program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <signal.h>

using namespace firsttest;

namespace {

const std::string kCheck =
    FIRSTTEST_SOURCE_DIR "/scripts/check-device-binary.sh";
const std::string kStatic = FIRSTTEST_ARM_STATIC_BUILD "/firsttest";
const std::string kStaticHooked =
    FIRSTTEST_ARM_STATIC_BUILD "/tests/firsttest-hooked";

const std::string kFixtures = FIRSTTEST_FIXTURES "/";

struct Binary {
  std::string name;
  std::string path;
  std::vector<std::string> sysroot; // qemu-arm's -L, for a dynamic program
  int checkStatus;
  std::vector<std::string> reasons; // what the check says, in part
  std::vector<std::string> notSaid;
  int onArmv4tStatus; // under qemu-arm -cpu ti925t, an ARMv4T
};

void PrintTo(const Binary &row, std::ostream *out) { *out << row.name; }

// Each old-ABI fixture as a GP2X program ships (stripped), and unstripped.
std::vector<Binary> oldAbiRows(const std::string &name, const std::string &file,
                               int checkStatus,
                               const std::vector<std::string> &reasons,
                               int onArmv4tStatus) {
  const std::vector<std::string> notSaid = {"EABI", "loader", "ldrd", "blx"};
  const std::string path = kFixtures + file;
  return {
      {name + "Stripped",
       path + ".stripped",
       {},
       checkStatus,
       reasons,
       notSaid,
       onArmv4tStatus},
      {name, path, {}, checkStatus, reasons, notSaid, onArmv4tStatus},
  };
}

std::vector<Binary> binaries() {
  const std::vector<std::string> refused = {
      "the GP2X cannot run this",
      "EABI version 5",
      "instructions newer than the ARM920T's ARMv4T",
      "clz (",
      "blx (",
      "ldrd ("};
  std::vector<Binary> rows = {
      {"OldAbiArmv4tProgram", kFixtures + "oldabi_armv4t", {}, 0, {}, {}, 0},
      {"DynamicEmulationBuild",
       FIRSTTEST_ARM_BUILD "/firsttest",
       {"-L", FIRSTTEST_ARM_SYSROOT},
       1,
       {"the GP2X cannot run this", "EABI version 5",
        "asks for the loader /lib/ld-linux.so.3", "warning: it needs glibc 2.",
        "use the glibc 2.2.5 toolchain"},
       {},
       128 + SIGILL},
      {"StaticEmulationBuild",
       kStatic,
       {},
       1,
       refused,
       {"loader", "glibc"},
       128 + SIGILL},
      {"StaticEmulationBuildStripped",
       kFixtures + "firsttest-static.stripped",
       {},
       1,
       refused,
       {"loader", "glibc"},
       128 + SIGILL},
  };
  // Literal pools that objdump alone would read as ldrd and blx, FPA code
  // (emulated by the GP2X's Linux) beside them, and a real ARMv5 clz.
  for (const std::vector<Binary> &more :
       {oldAbiRows("LiteralPool", "literal_pool", 0, {}, 0),
        oldAbiRows("FpaAfterTheExit", "fpa_after_exit", 0, {}, 0),
        oldAbiRows("ExecutesClz", "clz", 1,
                   {"the GP2X cannot run this",
                    "instructions newer than the ARM920T's ARMv4T: clz (1)"},
                   128 + SIGILL)}) {
    rows.insert(rows.end(), more.begin(), more.end());
  }
  return rows;
}

class DeviceCheck : public ::testing::TestWithParam<Binary> {};

TEST_P(DeviceCheck, AgreesWithAnArmv4tCpu) {
  const Binary &binary = GetParam();
  Result check = run({.frames = false, .command = {kCheck, binary.path}});
  EXPECT_EQ(check.status, binary.checkStatus) << check.out << check.err;
  if (binary.checkStatus == 0) {
    // Said with how the code was told from data and how much of it that
    // covers.
    const std::string accepted = binary.path +
                                 ": an old-ABI ARMv4T program the GP2X can run "
                                 "(code told from data by ";
    EXPECT_EQ(check.out.substr(0, accepted.size()), accepted) << check.out;
    EXPECT_NE(check.out.find("% of its "), std::string::npos) << check.out;
  }
  for (const std::string &reason : binary.reasons) {
    EXPECT_NE(check.err.find(reason), std::string::npos)
        << "should say \"" << reason << "\":\n"
        << check.err;
  }
  for (const std::string &unsaid : binary.notSaid) {
    EXPECT_EQ(check.err.find(unsaid), std::string::npos) << check.err;
  }

  std::vector<std::string> qemu = {QEMU_ARM, "-cpu", "ti925t"};
  qemu.insert(qemu.end(), binary.sysroot.begin(), binary.sysroot.end());
  qemu.push_back(binary.path);
  Result onArmv4t = run({.frames = false, .command = qemu});
  EXPECT_EQ(onArmv4t.status, binary.onArmv4tStatus) << onArmv4t.summary();
  if (binary.onArmv4tStatus == 0) {
    EXPECT_EQ(onArmv4t.out, "old ABI, ARMv4T\n");
  }
}

INSTANTIATE_TEST_SUITE_P(, DeviceCheck, ::testing::ValuesIn(binaries()),
                         RowNamed());

// Old-ABI programs built here, in a folder of the test's own, each with its
// symbols and stripped as GP2X programs ship.
class BuiltFixture : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = ::testing::TempDir() + "device-fixture-XXXXXX";
    ASSERT_NE(mkdtemp(folder_.data()), nullptr) << folder_;
    made_ = true;
  }
  void TearDown() override {
    if (made_) {
      std::filesystem::remove_all(folder_);
    }
  }
  // Builds SOURCE (in tests/fixtures) with DEFINES into NAME and
  // NAME.stripped; returns NAME's path.
  std::string build(const std::string &source, const std::string &name,
                    const std::vector<std::string> &defines) {
    std::string out = compile(source, name, {"-nostdlib", "-static"}, defines);
    Result stripped =
        run({.frames = false,
             .command = {FIRSTTEST_ARM_STRIP, "-o", out + ".stripped", out}});
    EXPECT_EQ(stripped.status, 0) << stripped.err;
    return out;
  }
  // SOURCE built with DEFINES as the object NAME.o; returns its path.
  std::string object(const std::string &source, const std::string &name,
                     const std::vector<std::string> &defines) {
    return compile(source, name + ".o", {"-c"}, defines);
  }
  // SOURCE compiled as KIND says into NAME, an old-ABI ARMv4T file.
  std::string compile(const std::string &source, const std::string &name,
                      const std::vector<std::string> &kind,
                      const std::vector<std::string> &defines) {
    std::string out = folder_ + "/" + name;
    std::vector<std::string> command = {FIRSTTEST_ARM_GCC, "-march=armv4t"};
    command.insert(command.end(), kind.begin(), kind.end());
    command.insert(command.end(),
                   {"-Wa,-meabi=gnu", "-Wa,-mfpu=fpa", "-o", out,
                    FIRSTTEST_SOURCE_DIR "/tests/fixtures/" + source});
    command.insert(command.end(), defines.begin(), defines.end());
    Result built = run({.frames = false, .command = command});
    EXPECT_EQ(built.status, 0) << built.err;
    return out;
  }
  // A copy of PATH whose mapping symbols are renamed away, as code from
  // binutils before 2.17 is; returns its path.
  std::string withoutMappingSymbols(const std::string &path) {
    std::string out = path + ".unmapped";
    Result renamed = run({.frames = false,
                          .command = {FIRSTTEST_ARM_OBJCOPY, "--redefine-sym",
                                      "$a=code", "--redefine-sym", "$t=thumb",
                                      "--redefine-sym", "$d=pool", path, out}});
    EXPECT_EQ(renamed.status, 0) << renamed.err;
    return out;
  }
  // The check's verdict and what an ARMv4T makes of the program.
  struct Verdict {
    Result check, onArmv4t;
  };
  Verdict judge(const std::string &path) {
    return {
        run({.frames = false, .command = {kCheck, path}}),
        run({.frames = false, .command = {QEMU_ARM, "-cpu", "ti925t", path}})};
  }
  std::string folder_;
  bool made_ = false;
};

// One instruction word, run or kept as data (tests/fixtures/
// one_instruction.S): the check refuses every encoding the ARMv4T lacks
// where it runs, naming it, and accepts the same bits as data. An ARMv4T
// (qemu-arm -cpu ti925t) dies of it where it runs, but for what qemu
// carries out although the ARMv4T leaves it UNPREDICTABLE or undefined
// (ldrht, strht, ldc2 and mcr2 with the NV condition, cbz, it), and FPA,
// which qemu does not emulate and the GP2X's Linux does.
struct Encoding {
  const char *name;
  unsigned word;
  bool diesOnArmv4t;
  bool armv4t = false; // an ARMv4T instruction, which the check accepts
};

void PrintTo(const Encoding &row, std::ostream *out) { *out << row.name; }

// Every ARMv5 to ARMv8 instruction (ARM state), as binutils encodes them,
// and ARMv4T's own beside them.
const Encoding armEncodings[] = {
    {"clz r0, r1", 0xe16f0f11, true},
    {"blx r2", 0xe12fff32, true},
    {"ldrd r0, [r2]", 0xe1c200d0, true},
    {"strd r0, [r2]", 0xe1c200f0, true},
    {"pld [r0]", 0xf5d0f000, true},
    {"bkpt 0x0000", 0xe1200070, true},
    {"qadd r0, r1, r2", 0xe1020051, true},
    {"qdsub r0, r1, r2", 0xe1620051, true},
    {"smlabb r0, r1, r2, r3", 0xe1003281, true},
    {"smulwb r0, r1, r2", 0xe12002a1, true},
    {"smlalbb r0, r1, r2, r3", 0xe1410382, true},
    {"mcrr 7, 0, r0, r1, cr2", 0xec410702, true},
    {"ldrex r0, [r1]", 0xe1910f9f, true},
    {"strex r0, r1, [r2]", 0xe1820f91, true},
    {"ldrexd r0, [r2]", 0xe1b20f9f, true},
    {"clrex", 0xf57ff01f, true},
    {"rev r0, r1", 0xe6bf0f31, true},
    {"rbit r0, r1", 0xe6ff0f31, true},
    {"sxtb r0, r1", 0xe6af0071, true},
    {"uxtab r0, r1, r2", 0xe6e10072, true},
    {"sel r0, r1, r2", 0xe6810fb2, true},
    {"ssat r0, #8, r1", 0xe6a70011, true},
    {"usat16 r0, #8, r1", 0xe6e80f31, true},
    {"pkhbt r0, r1, r2", 0xe6810012, true},
    {"smuad r0, r1, r2", 0xe700f211, true},
    {"smlsd r0, r1, r2, r3", 0xe7003251, true},
    {"smlsld r0, r1, r2, r3", 0xe7410352, true},
    {"smmul r0, r1, r2", 0xe750f211, true},
    {"qadd8 r0, r1, r2", 0xe6210f92, true},
    {"qsub16 r0, r1, r2", 0xe6210f72, true},
    {"qasx r0, r1, r2", 0xe6210f32, true},
    {"uhadd8 r0, r1, r2", 0xe6710f92, true},
    {"usad8 r0, r1, r2", 0xe780f211, true},
    {"umaal r0, r1, r2, r3", 0xe0410392, true},
    {"mls r0, r1, r2, r3", 0xe0603291, true},
    {"movw r0, #4660", 0xe3010234, true},
    {"movt r0, #4660", 0xe3410234, true},
    {"bfi r0, r1, #4, #8", 0xe7cb0211, true},
    {"bfc r0, #4, #8", 0xe7cb021f, true},
    {"ubfx r0, r1, #4, #8", 0xe7e70251, true},
    {"sbfx r0, r1, #4, #8", 0xe7a70251, true},
    {"sdiv r0, r1, r2", 0xe710f211, true},
    {"udiv r0, r1, r2", 0xe730f211, true},
    {"dmb ish", 0xf57ff05b, true},
    {"dsb sy", 0xf57ff04f, true},
    {"isb sy", 0xf57ff06f, true},
    {"ldrht r0, [r1], #2", 0xe0f100b2, false},
    {"strht r0, [r1], #2", 0xe0e100b2, false},
    {"smc 0", 0xe1600070, true},
    {"hvc 0", 0xe1400070, true},
    {"eret", 0xe160006e, true},
    {"udf #0", 0xe7f000f0, true},
    {"crc32b r0, r1, r2", 0xe1010042, true},
    {"lda r0, [r1]", 0xe1910c9f, true},
    {"stl r0, [r1]", 0xe181fc90, true},
    {"ldaex r0, [r1]", 0xe1910e9f, true},
    {"vadd.f32 s0, s1, s2", 0xee300a81, true},
    {"vldr d0, [r0]", 0xed900b00, true},
    {"vmov r0, s0", 0xee100a10, true},
    {"vmrs r0, fpscr", 0xeef10a10, true},
    {"vadd.i32 q0, q1, q2", 0xf2220844, true},
    {"vld1.8 {d0}, [r0]", 0xf420070f, true},
    {"aese.8 q0, q1", 0xf3b00302, true},
    {"sha1h.32 q0, q1", 0xf3b902c2, true},
    {"setend be", 0xf1010200, true},
    {"cpsie i", 0xf1080080, true},
    {"srsdb sp!, #19", 0xf96d0513, true},
    {"rfeia r0", 0xf8900a00, true},
    {"ldc2 1, cr0, [r0]", 0xfd900100, false},
    {"mcr2 1, 0, r0, cr0, cr0, {0}", 0xfe000110, false},
    {"mrc 15, 0, r0, cr13, cr0, {3}", 0xee1d0f70, true},
    {"bxj r0", 0xe12fff20, true},
    {"blx (immediate)", 0xfafffffe, true},
    {"mov r0, r0", 0xe1a00000, false, true},
    {"umull r0, r1, r2, r3", 0xe0810392, false, true},
    {"msr cpsr_f, #0", 0xe328f000, false, true},
    {"msr cpsr_c, #1 (the ARMv6K hint yield)", 0xe320f001, false, true},
    {"adfd f0, f0, f0 (FPA)", 0xee000180, true, true},
};

// Thumb-2's 32-bit forms and ARMv5 and later's 16-bit ones (each before
// mov r8, r8), and ARMv4T's own: bl, mov r8, r8, push and pop.
const Encoding thumbEncodings[] = {
    {"add.w", 0xeb000000, true},
    {"push.w", 0xe92d0110, true},
    {"ldrd (Thumb-2)", 0xe9d20100, true},
    {"b.w: its second half", 0xf000b800, true},
    // Thumb-2 whose first half reads as one of bl's: on the ARMv4T a first
    // half not followed by a second, or a second not after a first, is no
    // call, and the pair is Thumb-2 code
    {"ldr.w", 0xf8d10004, true},
    {"clz (Thumb-2)", 0xfab1f081, true},
    {"mov.w", 0xf04f0001, true},
    {"addw", 0xf2000000, true},
    {"umull", 0xfba20103, true},
    {"umlal", 0xfbe20103, true},
    {"bl's first half alone", 0xf0002000, true},
    {"bl's second half alone", 0xf80046c0, true},
    {"mov r0, r1 (high-register form)", 0x460846c0, false},
    {"add r0, r1 (high-register form)", 0x440846c0, false},
    {"cmp r0, r1 (high-register form)", 0x450846c0, false},
    {"sxtb", 0xb24846c0, true},
    {"rev", 0xba0846c0, true},
    {"cbz", 0xb10046c0, false},
    {"it", 0xbf0846c0, false},
    {"bkpt", 0xbe0046c0, true},
    {"blx r1", 0x478846c0, true},
    {"cpsie", 0xb66246c0, true},
    {"udf", 0xde0046c0, true},
    {"bl", 0xf000f800, false, true},
    {"mov r8, r8", 0x46c046c0, false, true},
    {"push, pop", 0xb401bc01, false, true},
};

class EncodingCheck
    : public BuiltFixture,
      public ::testing::WithParamInterface<std::tuple<bool, Encoding>> {};

TEST_P(EncodingCheck, RefusesWhatTheArmv4tLacksWhereItRuns) {
  auto [thumb, encoding] = GetParam();
  char word[16];
  snprintf(word, sizeof word, "0x%08x", encoding.word);
  std::vector<std::string> defines = {std::string("-DWORD=") + word};
  if (thumb) {
    defines.push_back("-DTHUMB");
  }
  const std::string run = build("one_instruction.S", "run", defines);
  defines.push_back("-DAS_DATA");
  const std::string kept = build("one_instruction.S", "kept", defines);
  for (const std::string &path : {run, run + ".stripped"}) {
    Verdict verdict = judge(path);
    EXPECT_EQ(verdict.check.status, encoding.armv4t ? 0 : 1)
        << path << ": " << verdict.check.err;
    if (!encoding.armv4t) {
      EXPECT_NE(verdict.check.err.find("newer than the ARM920T's ARMv4T"),
                std::string::npos)
          << verdict.check.err;
    }
    EXPECT_EQ(verdict.onArmv4t.status >= 128, encoding.diesOnArmv4t)
        << path << " on an ARMv4T: " << verdict.onArmv4t.summary();
  }
  for (const std::string &path : {kept, kept + ".stripped"}) {
    Verdict verdict = judge(path);
    EXPECT_EQ(verdict.check.status, 0) << path << ": " << verdict.check.err;
    EXPECT_EQ(verdict.onArmv4t.status, 0) << verdict.onArmv4t.summary();
  }
}

// "Arm_clz_r0__r1_0": the state, the name made a test name, the row.
std::string
encodingName(const ::testing::TestParamInfo<std::tuple<bool, Encoding>> &info) {
  std::string name = std::string(std::get<0>(info.param) ? "Thumb_" : "Arm_") +
                     std::get<1>(info.param).name;
  for (char &c : name) {
    if (!isalnum(static_cast<unsigned char>(c))) {
      c = '_';
    }
  }
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Arm, EncodingCheck,
                         ::testing::Combine(::testing::Values(false),
                                            ::testing::ValuesIn(armEncodings)),
                         encodingName);
INSTANTIATE_TEST_SUITE_P(
    Thumb, EncodingCheck,
    ::testing::Combine(::testing::Values(true),
                       ::testing::ValuesIn(thumbEncodings)),
    encodingName);

// Code that a stripped copy shows only to a walk that follows what the
// program does (tests/fixtures/code_walk.S), each running an instruction
// newer than ARMv4T there, and each also built with plain ARMv4T instead:
// refused where the newer one runs and the ARMv4T dies of it, accepted
// where it does not, with and without symbols and mapping symbols, as
// programs and as objects; the words after each exit read as newer
// instructions but never run.
struct Walk {
  const char *name;
  const char *source;                  // in tests/fixtures
  std::vector<std::string> newer;      // built to run clz where only a walk
  std::vector<std::string> armv4tOnly; // ... and to run ARMv4T alone there
  // Stripped, the check's status for the clz: 1 where a certain path runs
  // it, 2 ("could not decide") where only a pointer in data leads there.
  int strippedNewerStatus = 1;
};

void PrintTo(const Walk &row, std::ostream *out) { *out << row.name; }

const std::vector<std::string> kArmCFlags = {"-marm", "-O2", "-fno-hosted"};

std::vector<std::string> with(std::vector<std::string> flags,
                              const std::vector<std::string> &more) {
  flags.insert(flags.end(), more.begin(), more.end());
  return flags;
}

const Walk walks[] = {
    {"AdrMadeAddressCalledByBx",
     "code_walk.S",
     {"-DADR_BX"},
     {"-DADR_BX", "-DV4T_ONLY"}},
    {"ReturnAddressMadeByAddLrPc",
     "code_walk.S",
     {"-DADD_LR_PC"},
     {"-DADD_LR_PC", "-DV4T_ONLY"}},
    {"JumpByAddPcPcRn",
     "code_walk.S",
     {"-DADD_PC_PC"},
     {"-DADD_PC_PC", "-DV4T_ONLY"}},
    {"ThumbEnteredFromAnOddLoadedAddress",
     "code_walk.S",
     {"-DTHUMB_LOADED"},
     {"-DTHUMB_LOADED", "-DV4T_ONLY"}},
    {"ThumbCodeThatExitsBySwi",
     "code_walk.S",
     {"-DTHUMB_EXIT"},
     {"-DTHUMB_EXIT", "-DV4T_ONLY"}},
    {"JumpThroughATableACmpBounds",
     "code_walk.S",
     {"-DLDR_PC_TABLE"},
     {"-DLDR_PC_TABLE", "-DV4T_ONLY"}},
    // Thumb code that returns to its ARM caller by pop {pc}, called by bx
    // and through binutils 2.16's veneer; and Thumb code calling ARM code
    // through its veneer the other way.
    {"ThumbCalledFromArmReturningByPopPc",
     "code_walk.S",
     {"-DTHUMB_POP_PC"},
     {"-DTHUMB_POP_PC", "-DV4T_ONLY"}},
    {"ThumbCalledThroughLdsVeneerReturningByPopPc",
     "code_walk.S",
     {"-DVENEER_POP_PC"},
     {"-DVENEER_POP_PC", "-DV4T_ONLY"}},
    {"ArmCalledFromThumbThroughLdsVeneer",
     "code_walk.S",
     {"-DTHUMB_TO_ARM"},
     {"-DTHUMB_TO_ARM", "-DV4T_ONLY"}},
    {"AfterACodeSectionOfThreeBytes",
     "code_walk.S",
     {"-DODD_SECTION"},
     {"-DODD_SECTION", "-DV4T_ONLY"}},
    // ARM code called from Thumb code through ld's veneer, returning by
    // pop {pc} as ARMv5 does, which leaves the ARMv4T in ARM state.
    {"ArmCalledFromThumbReturningByPopPc",
     "code_walk.S",
     {"-DARM_POP_TO_THUMB"},
     {"-DARM_POP_TO_THUMB", "-DV4T_ONLY"}},
    // Calls of functions that end in the exit system call, words after them
    // that never run: whether a function returns is a fact of its code.
    {"PoolWordAfterACallThatNeverReturns",
     "code_walk.S",
     {"-DPOOL_AFTER_EXIT"},
     {"-DPOOL_AFTER_EXIT", "-DV4T_ONLY"}},
    {"ThumbCallThatNeverReturns",
     "code_walk.S",
     {"-DTHUMB_NORETURN"},
     {"-DTHUMB_NORETURN", "-DV4T_ONLY"}},
    {"ThumbCallOfExitThroughLdsStub",
     "code_walk.S",
     {"-DTHUMB_EXIT_STUB"},
     {"-DTHUMB_EXIT_STUB", "-DV4T_ONLY"}},
    // A Thumb switch through GCC's helper, its table after the call.
    {"ThumbSwitchThroughGccsHelper",
     "code_walk.S",
     {"-DTHUMB_SWITCH"},
     {"-DTHUMB_SWITCH", "-DV4T_ONLY"}},
    // What ld writes: over a Thumb call of an absent weak function, b.n and
    // a halfword that never runs; a long branch from Thumb to ARM code.
    {"WhatLdWritesOverACallOfAnAbsentWeakFunction",
     "code_walk.S",
     {"-DWEAK_CALL"},
     {"-DWEAK_CALL", "-DV4T_ONLY"}},
    {"LongBranchThroughLdsFarVeneer",
     "code_walk.S",
     {"-DFAR_VENEER"},
     {"-DFAR_VENEER", "-DV4T_ONLY"}},
    {"ExecutedWordTheAssemblerMarksAsData",
     "one_instruction.S",
     {"-DAS_WORD", "-DWORD=0xe16f0f10"},
     {"-DAS_WORD", "-DWORD=0xe1a00000"}},
    // GCC's own code: a function reached only through a table of pointers,
    // a switch made a jump table, and with -fPIC addresses from the GOT.
    // With its symbols the function is certain; stripped, only the table
    // leads there.
    {"CProgramsFunctionPointer", "c_program.c", with(kArmCFlags, {"-DNEWER"}),
     kArmCFlags, 2},
    {"PositionIndependentCProgramsFunctionPointer", "c_program.c",
     with(kArmCFlags, {"-fPIC", "-DNEWER"}), with(kArmCFlags, {"-fPIC"}), 2},
};

class CodeWalk : public BuiltFixture,
                 public ::testing::WithParamInterface<Walk> {};

TEST_P(CodeWalk, FindsTheCodeThatRuns) {
  const Walk &walk = GetParam();
  const std::string newer = build(walk.source, "newer", walk.newer);
  const std::string v4t = build(walk.source, "v4t", walk.armv4tOnly);
  for (const std::string &path : {newer, newer + ".stripped"}) {
    Verdict verdict = judge(path);
    const int status = path == newer ? 1 : walk.strippedNewerStatus;
    EXPECT_EQ(verdict.check.status, status)
        << path << ": " << verdict.check.err;
    EXPECT_NE(verdict.check.err.find(status == 1 ? "the GP2X cannot run this"
                                                 : "could not decide"),
              std::string::npos)
        << verdict.check.err;
    EXPECT_NE(verdict.check.err.find("newer than the ARM"), std::string::npos)
        << verdict.check.err;
    EXPECT_GE(verdict.onArmv4t.status, 128) << verdict.onArmv4t.summary();
  }
  for (const std::string &path : {v4t, v4t + ".stripped"}) {
    Verdict verdict = judge(path);
    EXPECT_EQ(verdict.check.status, 0) << path << ": " << verdict.check.err;
    EXPECT_EQ(verdict.onArmv4t.status, 0) << verdict.onArmv4t.summary();
  }
  // Without mapping symbols, the program and its objects are followed from
  // their symbols, the objects' branches through their relocations.
  const std::string newerObject = object(walk.source, "newer", walk.newer);
  const std::string v4tObject = object(walk.source, "v4t", walk.armv4tOnly);
  for (const auto &[path, status] : std::vector<std::pair<std::string, int>>{
           {withoutMappingSymbols(newer), 1},
           {newerObject, 1},
           {withoutMappingSymbols(newerObject), 1},
           {withoutMappingSymbols(v4t), 0},
           {v4tObject, 0},
           {withoutMappingSymbols(v4tObject), 0}}) {
    Result check =
        run({.frames = false, .command = {kCheck, "--code-only", path}});
    EXPECT_EQ(check.status, status) << path << ": " << check.err;
  }
}

INSTANTIATE_TEST_SUITE_P(, CodeWalk, ::testing::ValuesIn(walks), RowNamed());

// What the check cannot do ends in status 2, "not checked", with the
// reason, and --delete-if-rejected leaves the file as it was: a missing
// readelf, and headers that do not add up (a code section running 16 MiB
// or 2 GiB past the file's end, section headers past it), each said
// within seconds. A missing objdump changes nothing: the check needs none.
struct Undecidable {
  const char *name;
  std::vector<std::string> env;
  long sectionGrowth;      // bytes added to the code section's size
  long sectionHeaderShift; // ... or to where the section headers are
  std::string said;
  int status = 2;
  bool sectionEmptied = false; // the code section's size made 0
};

void PrintTo(const Undecidable &row, std::ostream *out) { *out << row.name; }

const Undecidable undecidables[] = {
    {"NoReadelf",
     {"READELF=/nonexistent/readelf"},
     0,
     0,
     "there is no /nonexistent/readelf, so it was not checked"},
    {"CodeSection16MiBPastTheEnd", {}, 16L << 20, 0, "lies outside the file"},
    {"CodeSection2GiBPastTheEnd", {}, 2L << 30, 0, "lies outside the file"},
    {"SectionHeadersPastTheEnd",
     {},
     0,
     1L << 20,
     "its section headers do not add up"},
    {"NoObjdump",
     {"OBJDUMP=/nonexistent/objdump"},
     0,
     0,
     "newer than the ARM920T's ARMv4T: clz (1)",
     1},
    // A section header that hides the code: the loader maps the segment
    // all the same, and the check goes by it.
    {"CodeSectionSaidToBeEmpty",
     {},
     0,
     0,
     "newer than the ARM920T's ARMv4T: clz (1)",
     1,
     true},
};

class DeviceCheckUndecidable
    : public BuiltFixture,
      public ::testing::WithParamInterface<Undecidable> {};

TEST_P(DeviceCheckUndecidable, SaysSoAndLeavesTheFileAsItWas) {
  const Undecidable &row = GetParam();
  const std::string path = build("literal_pool_armv4t.S", "clz", {"-DCLZ"});
  if (row.sectionGrowth != 0 || row.sectionHeaderShift != 0) {
    std::fstream elf(path, std::ios::in | std::ios::out | std::ios::binary);
    auto field = [&](long at) {
      unsigned char b[4];
      elf.seekg(at);
      elf.read(reinterpret_cast<char *>(b), 4);
      return unsigned(b[0]) | unsigned(b[1]) << 8 | unsigned(b[2]) << 16 |
             unsigned(b[3]) << 24;
    };
    auto setField = [&](long at, unsigned value) {
      const char b[4] = {char(value), char(value >> 8), char(value >> 16),
                         char(value >> 24)};
      elf.seekp(at);
      elf.write(b, 4);
    };
    const unsigned shoff = field(0x20);
    if (row.sectionHeaderShift != 0) {
      setField(0x20, shoff + unsigned(row.sectionHeaderShift));
    }
    // The first section with code: flags executable and allocated.
    for (unsigned i = 1;
         (row.sectionGrowth != 0 || row.sectionEmptied) && i < 16; ++i) {
      const long header = long(shoff) + 40 * long(i);
      if ((field(header + 8) & 6) == 6) {
        setField(header + 20,
                 row.sectionEmptied
                     ? 0
                     : field(header + 20) + unsigned(row.sectionGrowth));
        break;
      }
    }
  }
  const std::string before = readFile(path);
  std::vector<std::string> command = {"env"};
  command.insert(command.end(), row.env.begin(), row.env.end());
  command.push_back(kCheck);
  if (row.status == 2) { // a refused file is kept, to compare
    command.push_back("--delete-if-rejected");
  }
  command.push_back(path);
  const auto started = std::chrono::steady_clock::now();
  Result check = run({.frames = false, .command = command});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
          .count();
  EXPECT_EQ(check.status, row.status) << check.err;
  EXPECT_NE(check.err.find(row.said), std::string::npos) << check.err;
  EXPECT_LT(seconds, 5) << "it took " << seconds << " s";
  ASSERT_TRUE(std::filesystem::exists(path)) << "the check removed " << path;
  EXPECT_EQ(readFile(path), before) << "the check changed " << path;
}

INSTANTIATE_TEST_SUITE_P(, DeviceCheckUndecidable,
                         ::testing::ValuesIn(undecidables), RowNamed());

// An object from an old compiler has no mapping symbols (here they are
// renamed, as objcopy keeps what relocations name): it is walked from its
// symbols, so its literal pool passes and an executed clz does not. A
// file whose name starts with "-" is a file all the same.
TEST_F(BuiltFixture, ObjectsWithoutMappingSymbolsAreWalkedFromTheirSymbols) {
  for (const bool clz : {false, true}) {
    const std::string object = folder_ + (clz ? "/clz.o" : "/pool.o");
    std::vector<std::string> command = {
        FIRSTTEST_ARM_GCC,
        "-march=armv4t",
        "-c",
        "-Wa,-meabi=gnu",
        "-o",
        object,
        std::string(FIRSTTEST_SOURCE_DIR) +
            "/tests/fixtures/literal_pool_armv4t.S"};
    if (clz) {
      command.push_back("-DCLZ");
    }
    ASSERT_EQ(run({.frames = false, .command = command}).status, 0);
    Result stripped =
        run({.frames = false,
             .command = {FIRSTTEST_ARM_OBJCOPY, "--redefine-sym", "$a=code",
                         "--redefine-sym", "$d=pool", object}});
    ASSERT_EQ(stripped.status, 0) << stripped.err;
    Result check =
        run({.frames = false, .command = {kCheck, "--code-only", object}});
    EXPECT_EQ(check.status, clz ? 1 : 0) << check.out << check.err;
  }
  build("literal_pool_armv4t.S", "-clz", {"-DCLZ"});
  Result inFolder =
      run({.frames = false,
           .command = {"sh", "-c", "cd \"$1\" && exec \"$2\" -clz", "sh",
                       folder_, kCheck}});
  EXPECT_EQ(inFolder.status, 1) << inFolder.err;
  EXPECT_NE(inFolder.err.find("clz (1)"), std::string::npos) << inFolder.err;
}

// An object the assembler made from a .S file names no source file, but
// its mapping symbols start at its sections' starts and mark its code and
// data: clz that a computed jump hides from a walk is refused, and a pool
// word after a call that never returns is data. Stripped of its symbols
// (and so of its relocations), nothing in an object is certain to run: the
// check cannot decide.
TEST_F(BuiltFixture, ObjectsFromTheAssemblerGoByTheirMappingSymbols) {
  struct Row {
    std::vector<std::string> defines;
    int status;
  };
  for (const Row &row : std::vector<Row>{
           {{"-DHIDDEN_BY_ADD_PC"}, 1},
           {{"-DHIDDEN_BY_ADD_PC", "-DV4T_ONLY"}, 0},
           {{"-DPOOL_AFTER_EXIT"}, 1},
           {{"-DPOOL_AFTER_EXIT", "-DV4T_ONLY"}, 0},
       }) {
    const std::string name =
        row.defines[0].substr(2) + (row.defines.size() > 1 ? "-v4t" : "-newer");
    const std::string path = object("code_walk.S", name, row.defines);
    Result check =
        run({.frames = false, .command = {kCheck, "--code-only", path}});
    EXPECT_EQ(check.status, row.status) << path << ": " << check.err;
    // Linked and run, the newer one dies on an ARMv4T.
    Verdict verdict = judge(build("code_walk.S", name, row.defines));
    EXPECT_EQ(verdict.check.status, row.status) << verdict.check.err;
    EXPECT_EQ(verdict.onArmv4t.status >= 128, row.status == 1)
        << verdict.onArmv4t.summary();
  }
  const std::string object =
      this->object("code_walk.S", "stripped", {"-DV4T_ONLY"});
  ASSERT_EQ(
      run({.frames = false, .command = {FIRSTTEST_ARM_STRIP, object}}).status,
      0);
  const std::string before = readFile(object);
  Result check =
      run({.frames = false,
           .command = {kCheck, "--code-only", "--delete-if-rejected", object}});
  EXPECT_EQ(check.status, 2) << check.err;
  EXPECT_NE(check.err.find("none of its code is certain to run"),
            std::string::npos)
      << check.err;
  EXPECT_EQ(readFile(object), before) << "the check changed " << object;
}

// The loader maps each segment from its first page on, over what an earlier
// one mapped there. Here the program's note segment is made a second code
// segment that maps another copy of the first page, clz at the entry point,
// over the first: the processor runs what the later one maps.
TEST_F(BuiltFixture, JudgesWhatALaterSegmentMapsOverAnEarlierOne) {
  const std::string path = build("code_walk.S", "overlaid", {"-DV4T_ONLY"});
  for (const std::string &file : {path, path + ".stripped"}) {
    std::string elf = readFile(file);
    auto field = [&](size_t at) {
      return unsigned(uint8_t(elf[at])) | unsigned(uint8_t(elf[at + 1])) << 8 |
             unsigned(uint8_t(elf[at + 2])) << 16 |
             unsigned(uint8_t(elf[at + 3])) << 24;
    };
    auto setField = [&](size_t at, unsigned value) {
      for (int i = 0; i < 4; ++i) {
        elf[at + i] = char(value >> (8 * i));
      }
    };
    const unsigned entry = field(24), phoff = field(28);
    const size_t count = uint8_t(elf[44]);
    size_t load = 0, note = 0;
    for (size_t i = 0; i < count; ++i) {
      const size_t header = phoff + 32 * i;
      if (field(header) == 1 && load == 0) {
        load = header;
      } else if (field(header) == 4) {
        note = header;
      }
    }
    ASSERT_NE(load, 0u);
    ASSERT_NE(note, 0u) << "no note segment to make a code segment of";
    const unsigned vaddr = field(load + 8), size = field(load + 16);
    ASSERT_EQ(field(load + 4), 0u) << "the first segment maps the file's start";
    std::string page = elf.substr(0, size);
    const size_t at = entry - vaddr;
    ASSERT_LE(at + 4, page.size());
    for (int i = 0; i < 4; ++i) {
      page[at + i] = char(0xe16f0f10u >> (8 * i)); // clz r0, r0
    }
    const size_t offset = (elf.size() + 0xfff) & ~size_t(0xfff);
    const unsigned overlay[] = {1,
                                unsigned(offset),
                                vaddr & ~0xfffu,
                                vaddr & ~0xfffu,
                                size,
                                size,
                                5,
                                0x1000};
    for (size_t i = 0; i < 8; ++i) {
      setField(note + 4 * i, overlay[i]);
    }
    elf.resize(offset, '\0');
    elf += page;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << elf;
    Verdict verdict = judge(file);
    EXPECT_EQ(verdict.check.status, 1) << file << ": " << verdict.check.err;
    EXPECT_NE(verdict.check.err.find("clz (1)"), std::string::npos)
        << verdict.check.err;
    EXPECT_GE(verdict.onArmv4t.status, 128) << verdict.onArmv4t.summary();
  }
}

// The GP2X's ARM920T runs little-endian code: a big-endian ARM program is
// refused, for that reason alone.
TEST_F(BuiltFixture, RefusesBigEndianArmCode) {
  const std::string path = build("one_instruction.S", "big-endian",
                                 {"-mbig-endian", "-DWORD=0xe1a00000"});
  Result check = run({.frames = false, .command = {kCheck, path}});
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_NE(check.err.find("it is big-endian ARM code"), std::string::npos)
      << check.err;
  EXPECT_EQ(check.err.find("newer than"), std::string::npos) << check.err;
}

// A function in .data, called from the program's code, runs on the ARMv4T,
// which has no execute-never: its instructions are judged as any code.
// (qemu-arm honours the segment's flags and stops either program, so it
// cannot judge this one.)
TEST_F(BuiltFixture, JudgesCodeThatRunsInADataSegment) {
  for (const bool v4tOnly : {false, true}) {
    std::vector<std::string> defines = {"-DCODE_IN_DATA"};
    if (v4tOnly) {
      defines.push_back("-DV4T_ONLY");
    }
    const std::string path =
        build("code_walk.S", v4tOnly ? "v4t" : "newer", defines);
    for (const std::string &each : {path, path + ".stripped"}) {
      Result check = run({.frames = false, .command = {kCheck, each}});
      EXPECT_EQ(check.status, v4tOnly ? 0 : 1) << each << ": " << check.err;
      if (!v4tOnly) {
        EXPECT_NE(check.err.find("clz (1)"), std::string::npos) << check.err;
      }
    }
  }
}

// A stripped copy that loads exactly as the program checked with its
// symbols is accepted with it; one code word changed, it is checked by
// itself, and the clz put there is found on the path that runs it.
TEST_F(BuiltFixture, AcceptsAStrippedCopyThatLoadsAsTheCheckedProgram) {
  const std::string path =
      build("code_walk.S", "v4t", {"-DADR_BX", "-DV4T_ONLY"});
  const std::string stripped = path + ".stripped";
  Result same = run({.frames = false,
                     .command = {kCheck, "--stripped-from", path, stripped}});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_NE(same.out.find("it loads exactly as " + path), std::string::npos)
      << same.out;

  std::string bytes;
  {
    std::ifstream in(stripped, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t nop =
      bytes.find(std::string("\x00\x00\xa0\xe1", 4)); // mov r0, r0
  ASSERT_NE(nop, std::string::npos);
  bytes.replace(nop, 4, std::string("\x10\x0f\x6f\xe1", 4)); // clz r0, r0
  std::ofstream(stripped, std::ios::binary | std::ios::trunc) << bytes;
  Result changed =
      run({.frames = false,
           .command = {kCheck, "--stripped-from", path, stripped}});
  EXPECT_EQ(changed.status, 1) << changed.out << changed.err;
  EXPECT_NE(changed.err.find("clz (1)"), std::string::npos) << changed.err;
}

// Without section headers (as sstrip leaves a program) a program is
// checked by its executable segments, from its entry point: its literal
// pool passes and an executed clz does not. Without program headers too,
// the check cannot tell code from data: it says so, and removes nothing.
struct HeadersGone {
  const char *name;
  const char *fixture; // stripped, in the fixtures' folder
  bool programHeaders; // whether they stay
  int status;
  const char *said; // on standard error, in part; "" for nothing
};

void PrintTo(const HeadersGone &row, std::ostream *out) { *out << row.name; }

class WithoutSectionHeaders : public ::testing::TestWithParam<HeadersGone> {};

TEST_P(WithoutSectionHeaders, GoesByTheProgramHeaders) {
  const HeadersGone &row = GetParam();
  const std::string copy =
      ::testing::TempDir() + "no-section-headers-" + row.name;
  std::filesystem::copy_file(kFixtures + row.fixture, copy,
                             std::filesystem::copy_options::overwrite_existing);
  {
    std::fstream elf(copy, std::ios::in | std::ios::out | std::ios::binary);
    elf.seekp(0x30); // e_shnum
    elf.write("\0\0", 2);
    if (!row.programHeaders) {
      elf.seekp(0x2c); // e_phnum
      elf.write("\0\0", 2);
    }
  }
  Result check =
      run({.frames = false, .command = {kCheck, "--delete-if-rejected", copy}});
  EXPECT_EQ(check.status, row.status) << check.err;
  EXPECT_NE(check.err.find(row.said), std::string::npos) << check.err;
  EXPECT_EQ(std::filesystem::exists(copy), row.status != 1)
      << copy << " after status " << check.status;
  std::filesystem::remove(copy);
}

const HeadersGone headersGone[] = {
    {"LiteralPool", "literal_pool.stripped", true, 0, ""},
    {"ExecutedClz", "clz.stripped", true, 1, "clz (1)"},
    {"NoProgramHeadersEither", "literal_pool.stripped", false, 2,
     "cannot tell its code from its data, so it was not checked"},
};

INSTANTIATE_TEST_SUITE_P(, WithoutSectionHeaders,
                         ::testing::ValuesIn(headersGone), RowNamed());

// The static program runs on the ARMv5TE that Debian's armel C library and
// SDL_ttf are built for; its own code is ARMv4T (elf.main.armv4t).
std::vector<std::string> underQemu(const std::string &program) {
  return {FIRSTTEST_ARM_STATIC_BUILD "/run-under-qemu", "", program};
}

TEST(StaticHandheld, WithoutItsFontEndsWithTheFontMessage) {
  Result r = run({.target = Target::Handheld,
                  .font = Font::Missing,
                  .command = underQemu(kStatic)});
  EXPECT_EQ(r.err, "Could not load font");
  EXPECT_EQ(r.status, 2) << r.summary();
}

TEST(StaticHandheld, ShowsItsFramesThenTheShutdownScreen) {
  Result r = run({.target = Target::Handheld,
                  .events = "3:quit",
                  .command = underQemu(kStaticHooked)});
  ASSERT_EQ(r.status, 0) << r.summary();
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.frames.size(), 5u) << r.summary();
  Frame red =
      expectedFrame(r.frames[0], 255, 0, 0, frameTexts(Target::Handheld));
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(sameFrame(r.frames[i], red));
  }
  EXPECT_TRUE(sameFrame(
      r.frames[4], expectedFrame(r.frames[4], 255, 255, 0, shutdownTexts())));
}

using StaticHandOver = HandOverTest;

// SDL 1.2 turns SIGTERM into its quit event: the shipped program itself
// stops, and hands the device over to the menu.
TEST_F(StaticHandOver, OnAStopRequestTheMenuReplacesTheProcess) {
  Process process({.target = Target::Handheld,
                   .frames = false,
                   .command = underQemu(kStatic),
                   .menu = true});
  // The font stays open while the program runs: by then SDL has started.
  ASSERT_TRUE(process.waitForOpenFile("/arial.ttf"))
      << process.finish().summary();
  kill(process.pid(), SIGTERM);
  pid_t pid = process.pid();
  Result r = process.finish();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 42) << "the menu's own status: " << r.summary();
  EXPECT_EQ(r.menu, startedMenu(pid));
}

TEST_F(StaticHandOver, AfterTheShutdownScreenAndAFontFailure) {
  Result stopped = runWithMenu({.target = Target::Handheld,
                                .events = "1:quit",
                                .command = underQemu(kStaticHooked)});
  EXPECT_EQ(stopped.status, 42) << stopped.summary();
  ASSERT_EQ(stopped.frames.size(), 3u) << stopped.summary();
  EXPECT_TRUE(
      sameFrame(stopped.frames[2], expectedFrame(stopped.frames[2], 255, 255, 0,
                                                 shutdownTexts())));
  EXPECT_NE(stopped.menu.find("cwd=/usr/gp2x\n"), std::string::npos)
      << stopped.menu;

  Result noFont = runWithMenu({.target = Target::Handheld,
                               .font = Font::Missing,
                               .command = underQemu(kStatic)});
  EXPECT_EQ(noFont.err, "Could not load font");
  EXPECT_EQ(noFont.status, 42) << noFont.summary();
}

} // namespace

namespace {

// The device package as the menu may start it: from another folder.
// firsttest.gpe starts the stripped program in its own folder, where its
// font is. This machine runs no ARM program by itself, so within the run's
// private mount namespace the packaged program's path leads to qemu-arm
// running it.
class Package : public HandOverTest {
protected:
  void SetUp() override {
    HandOverTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    ASSERT_TRUE(std::filesystem::create_directory(unpacked_))
        << unpacked_ << " is there already";
    made_ = true;
    const std::string zip =
        FIRSTTEST_ARM_STATIC_BUILD "/" FIRSTTEST_ARM_STATIC_PACKAGE ".zip";
    ASSERT_TRUE(std::filesystem::exists(zip)) << "no package: " << zip;
    commandOutput("cd " + unpacked_ + " && " CMAKE_COMMAND " -E tar xf " + zip);
    ASSERT_TRUE(std::filesystem::exists(folder_ + "/firsttest.gpe"))
        << zip << " holds no firsttest.gpe";
    std::filesystem::copy_file(folder_ + "/firsttest",
                               unpacked_ + "/packaged-firsttest");
    // The build's own launcher, without hooks, with the PATH it needs.
    std::ofstream(unpacked_ + "/firsttest-under-qemu")
        << "#!/bin/sh\nPATH=/usr/bin:/bin exec " FIRSTTEST_ARM_STATIC_BUILD
           "/run-under-qemu '' "
        << unpacked_ << "/packaged-firsttest \"$@\"\n";
    std::filesystem::permissions(unpacked_ + "/firsttest-under-qemu",
                                 std::filesystem::perms::owner_all);
  }
  // Only the folder this test made itself.
  void TearDown() override {
    if (made_) {
      std::filesystem::remove_all(unpacked_);
    }
  }
  // The packaged program stands at its own path in the namespace; HOW
  // starts something in the package's folder, "$2".
  std::vector<std::string> start(const std::string &how) const {
    return {"sh",
            "-c",
            "mount --bind \"$1\" \"$2/firsttest\" && " + how,
            "sh",
            unpacked_ + "/firsttest-under-qemu",
            folder_};
  }
  const std::string unpacked_ =
      ::testing::TempDir() + "device-package-" + std::to_string(getpid());
  const std::string folder_ = unpacked_ + "/" FIRSTTEST_ARM_STATIC_PACKAGE;
  bool made_ = false;
};

// How the menu, or a user at a console, may start firsttest.gpe: a
// firmware's busybox need not have dirname, and nor need its PATH.
struct Start {
  const char *name;
  const char *how;
  const char *cwd;
};

void PrintTo(const Start &row, std::ostream *out) { *out << row.name; }

class PackageStart : public Package,
                     public ::testing::WithParamInterface<Start> {};

TEST_P(PackageStart, FindsItsFontInItsOwnFolder) {
  Process process({.target = Target::Handheld,
                   .font = Font::Missing, // where it is started
                   .frames = false,
                   .command = start(GetParam().how),
                   .menu = true,
                   .cwd = GetParam().cwd});
  ASSERT_TRUE(process.waitForOpenFile("/arial.ttf"))
      << process.finish().summary();
  kill(process.pid(), SIGTERM);
  Result r = process.finish();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 42) << "the menu's own status: " << r.summary();
}

const Start starts[] = {
    {"ByItsPathFromAnotherFolder", "exec \"$2/firsttest.gpe\"", "elsewhere"},
    {"ByBusyboxWithNoDirnameOnThePath",
     "exec env PATH=/nonexistent /bin/busybox sh \"$2/firsttest.gpe\"",
     "elsewhere"},
    {"ByItsNameAloneInItsFolder",
     "cd \"$2\" && exec env PATH=/nonexistent /bin/busybox sh firsttest.gpe",
     "elsewhere"},
};
INSTANTIATE_TEST_SUITE_P(, PackageStart, ::testing::ValuesIn(starts),
                         [](const auto &info) { return info.param.name; });

// What the script is for: the program itself, started from elsewhere,
// looks for data/ there.
TEST_F(Package, TheProgramAloneLooksForItsFontWhereItIsStarted) {
  Result r = run({.target = Target::Handheld,
                  .font = Font::Missing,
                  .frames = false,
                  .command = start("exec \"$2/firsttest\""),
                  .menu = true,
                  .cwd = "elsewhere"});
  EXPECT_EQ(r.err, "Could not load font");
  EXPECT_EQ(r.status, 42) << r.summary();
}

} // namespace
