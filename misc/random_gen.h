#pragma once
// Pseudo-random numbers of the core library.
// - The global generator: an ISAAC generator that starts from the same fixed
//   state in every run and is saved with every game, so a run is repeatable.
// - The effect generator: an independent ISAAC state seeded from the
//   operating system's entropy, for particles and decals that need not repeat.
// - Small linear congruential helpers and a weighted pick over cumulative
//   weights.
#include <cstdint>

#include "misc/nstl/vector.h"

constexpr int ISAAC_WORDS = 256;

// One ISAAC generator. Its saved form (2,064 bytes) holds the fields in this
// order, each word little-endian.
struct SIsaacState
{
	// Results left in the current block; 256 right after initialisation.
	int32_t count = 0;
	uint32_t results[ISAAC_WORDS] = {};
	uint32_t memory[ISAAC_WORDS] = {};
	// The accumulator, the previous result and the counter.
	uint32_t a = 0;
	uint32_t b = 0;
	uint32_t c = 0;
};

constexpr int ISAAC_STATE_BYTES = 4 + 4 * ISAAC_WORDS * 2 + 4 * 3;

// Fills results with the next block of 256 outputs.
void IsaacGenerate(SIsaacState *state);
// Seeds the state from the words in its results (the published initialisation
// with two passes), then generates the first block; count becomes 256.
void IsaacInit(SIsaacState *state);
// The next output: results are handed out from results[255] down to
// results[0], then a new block is generated. The state must be valid.
uint32_t IsaacNext(SIsaacState *state);
// A state read from outside (a save, a stream) is usable only when its
// counter lies within the block; any other counter would index past it.
bool IsValidIsaacState(const SIsaacState &state);
// Fills the results with unpredictable words: tick-count words mixed with the
// kernel's random source. Does not initialise the state.
void FillEntropySeed(SIsaacState *state);
// Little-endian saved form of the state; ISAAC_STATE_BYTES bytes.
void IsaacStateToBytes(const SIsaacState &state, uint8_t *bytes);
void IsaacStateFromBytes(const uint8_t *bytes, SIsaacState *state);

// ---- The global generator ----------------------------------------------------
// Next output of the global generator.
uint32_t NextRandom();
const SIsaacState &GetGlobalRandomState();
// Replaces the global state (on loading a saved game). A state with a counter
// outside the block is refused: the call reports it on the debugger output,
// keeps the current state and answers false.
bool SetGlobalRandomState(const SIsaacState &state);

// ---- The effect generator ----------------------------------------------------
// Next output of the effect generator, seeded from entropy on first use.
uint32_t NextEffectRandom();
// lo + (hi - lo) * u * 2^-32 for the next effect output u.
float EffectRandom(float lo, float hi);

// ---- Linear congruential helpers ---------------------------------------------
// seed = seed * 214013 + 2531011 with 32-bit wrap-around; one global seed.
namespace LcgRandom
{
constexpr uint32_t MULTIPLIER = 214013;
constexpr uint32_t INCREMENT = 2531011;

// Steps a seed once.
inline int32_t Step(int32_t seed)
{
	return static_cast<int32_t>(static_cast<uint32_t>(seed) * MULTIPLIER + INCREMENT);
}

void SeedFromTickCount();
void SetSeed(int32_t n);
// seed = tick count * 214013 + 2531011.
void SeedScrambled();
int32_t GetSeed();
// Steps the seed and answers n * ((seed >> 16) & 0x7FFF) / 32768, truncated
// toward zero: 0..n-1 for a positive n.
int Next(int n);
} // namespace LcgRandom

// Cumulative weights for a weighted pick: the list starts with 0 and each
// added weight appends the running total.
class CWeightedChoice
{
public:
	CWeightedChoice() { totals.push_back(0.0f); }

	void AddWeight(float weight) { totals.push_back(totals.back() + weight); }
	// Back to the single 0 entry.
	void Clear()
	{
		totals.clear();
		totals.push_back(0.0f);
	}
	const nstl::vector<float> &GetTotals() const { return totals; }
	// Steps the caller's linear congruential seed once and answers the index
	// of the weight whose interval holds the drawn point (0 when the total is 0).
	int WeightedPick(int32_t *seed) const;

private:
	nstl::vector<float> totals;
};
