/* The floor that kolrix is measured against: a static C program that does
 * nothing but write(2) its arguments as one line. */
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    static char line[4096];
    size_t size = 0;
    for (int i = 1; i < argc; ++i) {
        size_t length = strlen(argv[i]);
        if (size + length + 2 > sizeof line) {
            break;
        }
        if (i > 1) {
            line[size++] = ' ';
        }
        memcpy(line + size, argv[i], length);
        size += length;
    }
    line[size++] = '\n';
    return write(STDOUT_FILENO, line, size) == (ssize_t)size ? 0 : 1;
}
