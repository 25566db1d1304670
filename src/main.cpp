// Program entry. The application object is built by the start-up code; until
// it lands the program only says who it is.
#include <cstdio>

int main()
{
    std::puts("Kovrant");
    return 0;
}
