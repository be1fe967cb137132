// Stand-in for the appliance's "/bin/get_key_value FILE KEY": prints the
// value of a key of a key=value file on one line, read by the same rules as
// the library's readers. Ends with 0 when a value was printed, 1 when the
// key is absent or empty or the file cannot be read, 2 on a bad command line.
#include <cstdio>
#include <string>

#include "qlib_file.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        (void)fprintf(stderr, "usage: %s FILE KEY\n", argv[0]);
        return 2;
    }
    int cbValue = QLIBCFileGetKeyValue(argv[1], argv[2], nullptr, 0, 0);
    if (cbValue <= 0) {
        return 1;
    }
    std::string value(static_cast<size_t>(cbValue), '\0');
    if (QLIBCFileGetKeyValue(argv[1], argv[2], value.data(), cbValue, 0) != cbValue) {
        return 1;
    }
    printf("%s\n", value.c_str());
    return 0;
}
