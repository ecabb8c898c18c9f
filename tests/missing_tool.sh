# Shared by the test scripts: what a missing optional tool does to a test.
# Elsewhere the test is skipped (exit status 77) with what it needs; under CI
# (the variable CI set to anything but "false" or "0", as .ci/run has it) it
# fails, so that a failed install never gives a green run.

# missing_tool WHAT PACKAGE: ends the test, WHAT saying what needs the tool
# and PACKAGE the Debian package that brings it.
missing_tool() {
    case ${CI:-} in
    '' | false | 0) ;;
    *)
        echo "FAILED: $1 (apt-get install $2); under CI a missing tool fails the test"
        exit 1
        ;;
    esac
    echo "SKIPPED: $1 (apt-get install $2)"
    exit 77
}
