# Shared by the test scripts that build what the pages show: the code blocks
# of a page, as a reader copies them.
#
# Source it, then call doc_block.

# doc_block PAGE LANGUAGE PATTERN: prints each block of LANGUAGE (```cmake,
# ```c, ...) in the Markdown page PAGE whose text matches the awk regular
# expression PATTERN, one after another, each ending in a line end.
doc_block() {
    awk -v language="$2" -v pattern="$3" '
        $0 == "```" language { block = ""; inside = 1; next }
        /^```$/ && inside { if (block ~ pattern) printf "%s", block; inside = 0; next }
        inside { block = block $0 "\n" }' "$1"
}
