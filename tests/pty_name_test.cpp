/*
 * Checks which pipe names is_msys_pty_name takes for an MSYS or Cygwin terminal's. A table of
 * names with their expected answers fixes the accepted shape: a backslash, msys or cygwin, 16 hex
 * digits, a decimal pty number, a direction to or from the master, and an optional -nat. A second
 * test covers what such a table of C strings cannot hold, names whose length disagrees with where
 * a NUL stands.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/pty_name.h"

namespace kolrix::detail {
namespace {

struct NameCase {
    const char* what;
    // A plain pointer carries no length, so a name in the table ends at its first NUL. A name with
    // a NUL inside would be cut short here without notice and belongs in the test below.
    const wchar_t* name;
    bool pty;
};

TEST(MsysPtyName, RecognisesExactlyTheTerminalsPipes) {
    // The whole name has to match, from the leading backslash to the last character. Only the hex
    // digits may be in either case; the fixed words are lower case. The rows with 15 and 17 digits
    // hold the count at 16 from both sides, so a new form needs an accepted row and near misses
    // around it.
    const NameCase cases[] = {
        {"msys, to the master", L"\\msys-0123456789abcdef-pty0-to-master", true},
        {"msys, from the master", L"\\msys-0123456789abcdef-pty0-from-master", true},
        {"cygwin, to the master", L"\\cygwin-fedcba9876543210-pty3-to-master", true},
        {"cygwin, from the master", L"\\cygwin-fedcba9876543210-pty3-from-master", true},
        {"capital hex digits", L"\\msys-0123456789ABCDEF-pty1-to-master", true},
        {"a pty number of several digits", L"\\msys-0123456789abcdef-pty1234-to-master", true},
        {"msys, a native program's, to the master", L"\\msys-0123456789abcdef-pty0-to-master-nat", true},
        {"msys, a native program's, from the master", L"\\msys-0123456789abcdef-pty0-from-master-nat", true},
        {"cygwin, a native program's, to the master", L"\\cygwin-FEDCBA9876543210-pty12-to-master-nat", true},
        {"cygwin, a native program's, from the master", L"\\cygwin-fedcba9876543210-pty3-from-master-nat", true},

        {"15 hex digits", L"\\msys-0123456789abcde-pty0-to-master", false},
        {"17 hex digits", L"\\msys-0123456789abcdef0-pty0-to-master", false},
        {"a digit that is not hex", L"\\msys-0123456789abcdeg-pty0-to-master", false},
        {"no pty number", L"\\msys-0123456789abcdef-pty-to-master", false},
        {"a pty number that is not decimal", L"\\msys-0123456789abcdef-ptya-to-master", false},
        {"a pipe between two programs", L"\\msys-0123456789abcdef-1234-pipe-0x1", false},
        {"cygwin's pipe between two programs", L"\\cygwin-0123456789abcdef-5678-pipe-nt-0x2", false},
        {"a name that merely contains pty", L"\\my-pty0-to-master", false},
        {"pty only inside the hex part's place", L"\\msys-pty0-to-master", false},
        {"an extra suffix", L"\\msys-0123456789abcdef-pty0-to-master-x", false},
        {"an extra character at the end", L"\\msys-0123456789abcdef-pty0-to-master0", false},
        {"a character after -nat", L"\\msys-0123456789abcdef-pty0-to-master-natx", false},
        {"-nat twice", L"\\msys-0123456789abcdef-pty0-to-master-nat-nat", false},
        {"-nat in capitals", L"\\msys-0123456789abcdef-pty0-to-master-NAT", false},
        {"-nat cut short", L"\\cygwin-0123456789abcdef-pty0-from-master-na", false},
        {"nat without its dash", L"\\msys-0123456789abcdef-pty0-to-masternat", false},
        {"a dash alone after the direction", L"\\msys-0123456789abcdef-pty0-to-master-", false},
        {"-nat with no direction", L"\\msys-0123456789abcdef-pty0-nat", false},
        {"-nat before the direction", L"\\msys-0123456789abcdef-pty0-nat-to-master", false},
        {"-nat on a pipe between two programs", L"\\msys-0123456789abcdef-1234-pipe-0x1-nat", false},
        {"no direction", L"\\msys-0123456789abcdef-pty0", false},
        {"another direction", L"\\msys-0123456789abcdef-pty0-to-slave", false},
        {"no leading backslash", L"msys-0123456789abcdef-pty0-to-master", false},
        {"a pipe's full path", L"\\\\.\\pipe\\msys-0123456789abcdef-pty0-to-master", false},
        {"something before the prefix", L"\\x\\msys-0123456789abcdef-pty0-to-master", false},
        {"the prefix in capitals", L"\\MSYS-0123456789abcdef-pty0-to-master", false},
        {"cygwin's prefix in capitals", L"\\CYGWIN-0123456789abcdef-pty0-to-master", false},
        {"pty in capitals", L"\\msys-0123456789abcdef-PTY0-to-master", false},
        {"the direction in capitals", L"\\msys-0123456789abcdef-pty0-TO-MASTER", false},
        {"the other direction in mixed case", L"\\cygwin-0123456789abcdef-pty0-From-Master", false},
        {"the direction in capitals, then -nat", L"\\msys-0123456789abcdef-pty0-TO-MASTER-nat", false},
        {"another environment's prefix", L"\\mingw-0123456789abcdef-pty0-to-master", false},
        {"a full-width digit as the pty number", L"\\msys-0123456789abcdef-pty\uFF10-to-master", false},
        {"the prefix alone", L"\\msys-", false},
        {"empty", L"", false},
    };
    for (const NameCase& test : cases) {
        // The rows share one expectation, so the trace is what tells which of them failed.
        SCOPED_TRACE(test.what);
        EXPECT_EQ(is_msys_pty_name(test.name), test.pty);
    }
}

TEST(MsysPtyName, StopsAtTheNamesLengthNotAtANul) {
    // The system gives the name with its length, not as a C string: a NUL
    // inside or a name cut short is what it is.
    const std::wstring name = L"\\msys-0123456789abcdef-pty0-to-master";
    EXPECT_TRUE(is_msys_pty_name(name));
    // The view leaves out the final r, but that letter still follows it in memory. Code that read
    // on to the NUL would see the full name and wrongly accept it.
    EXPECT_FALSE(is_msys_pty_name(std::wstring_view(name.data(), name.size() - 1)));
    // The NUL is built by count because appending the literal L"\0" would add nothing.
    EXPECT_FALSE(is_msys_pty_name(name + std::wstring(1, L'\0')));
    std::wstring with_nul = name;
    // Index 10 is the fifth hex digit, the 4, since the prefix takes up indexes 0 to 5. The length
    // stays the same.
    with_nul[10] = L'\0';
    EXPECT_FALSE(is_msys_pty_name(with_nul));

    const std::wstring native = name + L"-nat";
    EXPECT_TRUE(is_msys_pty_name(native));
    // The optional ending is matched to the name's length too, so a NUL after -nat counts as an
    // extra character.
    EXPECT_FALSE(is_msys_pty_name(native + std::wstring(1, L'\0')));
}

}  // namespace
}  // namespace kolrix::detail
