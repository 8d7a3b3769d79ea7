#pragma once
// Random serial-number texts and byte permutations, from the platform's random source, so
// ports prepared at the same moment never get the same values.

#include <cstdint>
#include <string>
#include <vector>

// length characters, each from "A" to "Z" and "0" to "9".
std::string MakeRandomString(int length);
// A table of 512 entries i mod 256, shuffled by count swaps of entry i with a random entry
// below range; the first count entries. With range 256: count 256 gives a random order of all
// byte values, count 32 gives 32 distinct byte values. range >= 1, count <= 512.
std::vector<uint8_t> MakeRandomPermutation(int range, int count);
