#include <cstdio>

// Until the platform entry exists the program reports its version and exits.
int main(int, char **)
{
    std::printf("Quillmarch (Halvane engine) 0.1\n");
    return 0;
}
