// A program that only starts, prints a line and ends: the start-up every C++ program pays, and,
// linked with ICU, what loading ICU adds to it.
#include <cstdio>

int main() {
    std::puts("started");
    return 0;
}
