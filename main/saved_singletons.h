#pragma once
// What a saved game keeps of the program-wide services and resource shares:
// the shares' caches first, then the services' own data, each found again
// by its id or chunk when a game is loaded.
#include <cstdint>

class IBinSaver;

// Writes or reads the services' own data in one nested chunk: a vector of
// (id, service) pairs, each pair's service in its chunk 2. Reading creates
// nothing: a pair whose id is not registered is skipped. A service
// registered under two ids is written once, under the first of them.
void SerializeSingletons(uint8_t chunkId, IBinSaver &saver);
// Offers the saver to every resource share, from the share constructed last.
void SerializeShares(IBinSaver &saver);
