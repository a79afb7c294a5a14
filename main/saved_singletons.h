#pragma once
// What a saved game keeps of the program-wide services: their own data,
// each found again by its id when a game is loaded (the resource shares,
// written before them, save themselves: SerializeShares).
#include <cstdint>

class IBinSaver;

// Writes or reads the services' own data in one nested chunk: a vector of
// (id, service) pairs, each pair's service in its chunk 2. Reading creates
// nothing: a pair whose id is not registered is skipped. A service
// registered under two ids is written once, under the first of them.
void SerializeSingletons(uint8_t chunkId, IBinSaver &saver);
