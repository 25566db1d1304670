#pragma once
// The additive scrambling of archive directories, archived files and the few
// loose files that ask for it: byte i is offset by key[i mod 1933], added to
// scramble and subtracted to unscramble. i counts from the first byte of the
// buffer handed in.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t SCRAMBLE_KEY_LENGTH = 1933;
using ScrambleKey = std::array<uint8_t, SCRAMBLE_KEY_LENGTH>;

void ScrambleBuffer(void* data, size_t size);
void UnscrambleBuffer(void* data, size_t size);
void ScrambleBuffer(std::vector<char>& buffer);
void UnscrambleBuffer(std::vector<char>& buffer);
void ScrambleBuffer(std::vector<uint8_t>& buffer);
void UnscrambleBuffer(std::vector<uint8_t>& buffer);

// The key in use. The built-in table never changes (stored files depend on
// it); another table can be put in place, e.g. to read data made with it.
const ScrambleKey& GetScrambleKey();
const ScrambleKey& GetBuiltInScrambleKey();
void SetScrambleKey(const ScrambleKey& key);
void ResetScrambleKey();
