#pragma once

#include <string>
#include <vector>

// What the test libraries tell the program that loads them.
std::vector<std::string>& testEvents();
