/*
 * Runs two kinds of pseudo-random source side by side. ISAAC states hand out precomputed blocks of
 * 256 words: one global state whose start is fixed at compile time, and one effect state filled
 * from entropy on first use. Seeding goes through the results array: whoever seeds writes it
 * first, then initialisation mixes it into memory and overwrites it with the first output block.
 * The linear congruential helpers share one separate seed, while the weighted pick steps a seed
 * owned by its caller, so neither disturbs the ISAAC sequences.
 */
#include "misc/random_gen.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/guid.h"

namespace
{
// ---- ISAAC, as published ---------------------------------------------------------
// constexpr so that the global generator's fixed start state is computed by
// the compiler: it exists before any static initialiser can draw from it.

constexpr void Mix(uint32_t (&v)[8])
{
	v[0] ^= v[1] << 11; v[3] += v[0]; v[1] += v[2];
	v[1] ^= v[2] >> 2;  v[4] += v[1]; v[2] += v[3];
	v[2] ^= v[3] << 8;  v[5] += v[2]; v[3] += v[4];
	v[3] ^= v[4] >> 16; v[6] += v[3]; v[4] += v[5];
	v[4] ^= v[5] << 10; v[7] += v[4]; v[5] += v[6];
	v[5] ^= v[6] >> 4;  v[0] += v[5]; v[6] += v[7];
	v[6] ^= v[7] << 8;  v[1] += v[6]; v[7] += v[0];
	v[7] ^= v[0] >> 9;  v[2] += v[7]; v[0] += v[1];
}

constexpr void Generate(SIsaacState &s)
{
	// The counter grows by one per block and feeds b, so successive blocks start from different
	// values even if the memory were to repeat.
	s.c += 1;
	s.b += s.c;
	uint32_t a = s.a;
	uint32_t b = s.b;
	for (int i = 0; i < ISAAC_WORDS; ++i)
	{
		const uint32_t x = s.memory[i];
		switch (i & 3)
		{
		case 0: a ^= a << 13; break;
		case 1: a ^= a >> 6; break;
		case 2: a ^= a << 2; break;
		default: a ^= a >> 16; break;
		}
		// The index wraps by masking, which needs ISAAC_WORDS to be a power of two: for i = 200
		// the partner word is (200 + 128) & 255 = 72.
		a += s.memory[(i + ISAAC_WORDS / 2) & (ISAAC_WORDS - 1)];
		const uint32_t y = s.memory[(x >> 2) & (ISAAC_WORDS - 1)] + a + b;
		s.memory[i] = y;
		// Reads memory after y was stored, so the lookup may hit the word just written; swapping
		// the two steps would change the sequence.
		b = s.memory[(y >> 10) & (ISAAC_WORDS - 1)] + x;
		s.results[i] = b;
	}
	s.a = a;
	s.b = b;
}

// Adds 8 words of source into the mixing words, mixes, stores into memory.
constexpr void InitPass(SIsaacState &s, const uint32_t *source, uint32_t (&v)[8])
{
	for (int i = 0; i < ISAAC_WORDS; i += 8)
	{
		// All eight source words are read before any is stored, which lets the second pass use
		// memory as both source and target.
		for (int j = 0; j < 8; ++j)
			v[j] += source[i + j];
		Mix(v);
		for (int j = 0; j < 8; ++j)
			s.memory[i + j] = v[j];
	}
}

constexpr void Init(SIsaacState &s)
{
	s.a = s.b = s.c = 0;
	uint32_t v[8] = {};
	for (uint32_t &word : v)
		word = 0x9E3779B9u; // the golden ratio
	for (int i = 0; i < 4; ++i)
		Mix(v);
	// The mixing words carry over from the first pass to the second, so seed words near the end
	// also affect the start of memory.
	InitPass(s, s.results, v);
	InitPass(s, s.memory, v);
	Generate(s);
	s.count = ISAAC_WORDS;
}

consteval SIsaacState MakeZeroSeededState()
{
	SIsaacState s;
	Init(s);
	return s;
}

// Every run starts the global generator from the all-zero seed.
constinit SIsaacState globalState = MakeZeroSeededState();

SIsaacState &GetEffectState()
{
	static SIsaacState effectState = [] {
		SIsaacState s;
		FillEntropySeed(&s);
		Init(s);
		return s;
	}();
	return effectState;
}

int32_t lcgSeed = 0;

void PutWord(uint8_t *&out, uint32_t word)
{
	// Lowest byte first, whatever the host's byte order: 0x11223344 is written as 44 33 22 11. The
	// caller's pointer moves on by four.
	for (int i = 0; i < 4; ++i)
		*out++ = static_cast<uint8_t>(word >> (8 * i));
}

uint32_t GetWord(const uint8_t *&in)
{
	uint32_t word = 0;
	for (int i = 0; i < 4; ++i)
		word |= static_cast<uint32_t>(*in++) << (8 * i);
	return word;
}
} // namespace

void IsaacGenerate(SIsaacState *state) { Generate(*state); }

void IsaacInit(SIsaacState *state) { Init(*state); }

uint32_t IsaacNext(SIsaacState *state)
{
	// A count of 256 drops to 255 and serves results[255]; a count of 0 triggers a new block, and
	// the count is then set to 255 by hand.
	if (state->count-- == 0)
	{
		Generate(*state);
		state->count = ISAAC_WORDS - 1;
	}
	return state->results[state->count];
}

bool IsValidIsaacState(const SIsaacState &state) { return state.count >= 0 && state.count <= ISAAC_WORDS; }

void FillEntropySeed(SIsaacState *state)
{
	// Words that differ from run to run even when the kernel source fails.
	uint32_t t = NPlatform::GetTickCountMs();
	for (uint32_t &word : state->results)
	{
		word = t;
		t = t * 124325u + 12341289u;
	}
	// Then the kernel's random source over them.
	uint32_t kernel[ISAAC_WORDS];
	// On failure the tick-count words stay as they are and the kernel buffer is never read.
	if (!NPlatform::FillRandomBytes(reinterpret_cast<uint8_t *>(kernel), sizeof(kernel)))
		return;
	for (int i = 0; i < ISAAC_WORDS; ++i)
		state->results[i] ^= kernel[i];
}

void IsaacStateToBytes(const SIsaacState &state, uint8_t *bytes)
{
	// The field order here must match IsaacStateFromBytes exactly, since no tags are written: 4 +
	// 1024 + 1024 + 12 = 2,064 bytes.
	PutWord(bytes, static_cast<uint32_t>(state.count));
	for (uint32_t word : state.results)
		PutWord(bytes, word);
	for (uint32_t word : state.memory)
		PutWord(bytes, word);
	PutWord(bytes, state.a);
	PutWord(bytes, state.b);
	PutWord(bytes, state.c);
}

void IsaacStateFromBytes(const uint8_t *bytes, SIsaacState *state)
{
	// The counter is taken as read; check the state with IsValidIsaacState before drawing from it,
	// as SetGlobalRandomState does.
	state->count = static_cast<int32_t>(GetWord(bytes));
	for (uint32_t &word : state->results)
		word = GetWord(bytes);
	for (uint32_t &word : state->memory)
		word = GetWord(bytes);
	state->a = GetWord(bytes);
	state->b = GetWord(bytes);
	state->c = GetWord(bytes);
}

uint32_t NextRandom() { return IsaacNext(&globalState); }

const SIsaacState &GetGlobalRandomState() { return globalState; }

bool SetGlobalRandomState(const SIsaacState &state)
{
	if (!IsValidIsaacState(state))
	{
		char text[160];
		std::snprintf(text, sizeof(text),
			"random generator: refused a damaged state (result counter %d outside 0..%d); the sequence goes on unchanged\n",
			static_cast<int>(state.count), ISAAC_WORDS);
		NPlatform::OutputDebugText(text);
		return false;
	}
	globalState = state;
	return true;
}

uint32_t NextEffectRandom() { return IsaacNext(&GetEffectState()); }

float EffectRandom(float lo, float hi)
{
	constexpr float TWO_TO_MINUS_32 = 1.0f / 4294967296.0f;
	// With lo = 10, hi = 20 and an output of 2^31 the result is 15. Outputs close to 2^32 round up
	// in the conversion to float, so hi itself can be returned.
	return lo + (hi - lo) * static_cast<float>(NextEffectRandom()) * TWO_TO_MINUS_32;
}

namespace LcgRandom
{
void SeedFromTickCount() { lcgSeed = static_cast<int32_t>(NPlatform::GetTickCountMs()); }

void SetSeed(int32_t n) { lcgSeed = n; }

void SeedScrambled() { lcgSeed = Step(static_cast<int32_t>(NPlatform::GetTickCountMs())); }

int32_t GetSeed() { return lcgSeed; }

int Next(int n)
{
	// From seed 0 the step gives 2531011, whose bits 16 to 30 hold 38; Next(1000) then answers
	// 38000 / 32768 = 1.
	lcgSeed = Step(lcgSeed);
	// 64-bit product: a large n must not overflow before the division.
	const int64_t product = static_cast<int64_t>(n) * ((lcgSeed >> 16) & 0x7FFF);
	return static_cast<int>(product / 32768);
}
} // namespace LcgRandom

int CWeightedChoice::WeightedPick(int32_t *seed) const
{
	const int last = static_cast<int>(totals.size()) - 1;
	const float total = totals[last];
	// Also covers a list without weights, whose only total is 0. The caller's seed is not stepped
	// on this path.
	if (total == 0.0f)
		return 0;
	*seed = LcgRandom::Step(*seed);
	// The largest product, 32767 * 65535 = 2147385345, still fits in 32 bits. It makes u at most
	// 65533, which keeps the point below the total.
	const int32_t u = (((*seed >> 16) & 0x7FFF) * 65535) >> 15;
	const float point = static_cast<float>(u) * (total / 65535.0f);
	int lo = 0;
	int hi = last;
	// Keeps totals[lo] <= point < totals[hi]. Weights 1 and 3 give totals 0, 1, 4: point 2.5 moves
	// lo to 1, the second weight. A zero weight has an empty interval and is passed over.
	while (lo + 1 < hi)
	{
		const int mid = lo + (hi - lo) / 2;
		if (point < totals[mid])
			hi = mid;
		else
			lo = mid;
	}
	return lo;
}
