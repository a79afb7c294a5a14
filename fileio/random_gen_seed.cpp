/*
 * Carries an ISAAC state between the generator and three saved forms: numbered chunks, raw bytes
 * and named XML fields. Read and SerializeNamed decode into a local state and assign it only after
 * IsValidIsaacState accepts it, so a refused load changes nothing here. SetGlobalRandom wraps the
 * current global state in a new carrier, passes that through the saver as an object and, when
 * reading, installs what came back.
 */
#include "fileio/random_gen_seed.h"

#include <cstdio>

#include "fileio/data_stream.h"
#include "fileio/xml_saver.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"

REGISTER_CLASS(RANDOM_GEN_SEED_CLASS_ID, CRandomGenSeed)

namespace
{
// The object last used to save or load the global generator.
CObj<CRandomGenSeed> lastGlobalSeed;
} // namespace

int CRandomGenSeed::Serialize(IBinSaver &saver)
{
	saver.DataChunk(1, &state.count, 4, 1);
	saver.DataChunk(2, state.results, 4 * ISAAC_WORDS, 1);
	saver.DataChunk(3, state.memory, 4 * ISAAC_WORDS, 1);
	saver.DataChunk(4, &state.a, 4, 1);
	saver.DataChunk(5, &state.b, 4, 1);
	saver.DataChunk(6, &state.c, 4, 1);
	return 0;
}

void CRandomGenSeed::Init()
{
	// IsaacInit takes its seed from the results, so values left from earlier use would change the
	// sequence.
	for (uint32_t &word : state.results)
		word = 0;
	IsaacInit(&state);
}

void CRandomGenSeed::InitFromEntropy()
{
	// The entropy must be in place before IsaacInit, which mixes it into the working state.
	FillEntropySeed(&state);
	IsaacInit(&state);
}

void CRandomGenSeed::Write(CDataStream &stream) const
{
	uint8_t bytes[ISAAC_STATE_BYTES];
	IsaacStateToBytes(state, bytes);
	stream.Write(bytes, ISAAC_STATE_BYTES);
}

bool CRandomGenSeed::Read(CDataStream &stream)
{
	uint8_t bytes[ISAAC_STATE_BYTES];
	stream.Read(bytes, ISAAC_STATE_BYTES);
	SIsaacState loaded;
	IsaacStateFromBytes(bytes, &loaded);
	if (!IsValidIsaacState(loaded))
	{
		ReportDamagedState("stream", loaded.count);
		return false;
	}
	state = loaded;
	return true;
}

bool CRandomGenSeed::SerializeNamed(IXmlSaver &saver)
{
	uint8_t bytes[ISAAC_STATE_BYTES];
	// The buffer is filled when reading too: a block absent from the XML then keeps its current
	// bytes instead of being undefined. The integers below start from the current state for the
	// same reason.
	IsaacStateToBytes(state, bytes);
	// Byte offsets of the fields in the saved form.
	constexpr int RESULTS_AT = 4;
	// The results follow the 4-byte count, so with 1,024 bytes of results the memory starts at
	// 1,028.
	constexpr int MEMORY_AT = RESULTS_AT + 4 * ISAAC_WORDS;
	int32_t count = state.count;
	int32_t a = static_cast<int32_t>(state.a);
	int32_t b = static_cast<int32_t>(state.b);
	int32_t c = static_cast<int32_t>(state.c);
	saver.DataInt("RandCounter", &count, 0);
	saver.DataChunk("RandRSL", bytes + RESULTS_AT, 4 * ISAAC_WORDS, 0);
	saver.DataChunk("RandMem", bytes + MEMORY_AT, 4 * ISAAC_WORDS, 0);
	saver.DataInt("RandA", &a, 0);
	saver.DataInt("RandB", &b, 0);
	saver.DataInt("RandC", &c, 0);
	if (!saver.IsReading())
		return true;
	SIsaacState loaded;
	IsaacStateFromBytes(bytes, &loaded);
	// The buffer still holds the old count, a, b and c, since those were read as separate
	// integers; they must overwrite the decoded ones before the check.
	loaded.count = count;
	loaded.a = static_cast<uint32_t>(a);
	loaded.b = static_cast<uint32_t>(b);
	loaded.c = static_cast<uint32_t>(c);
	if (!IsValidIsaacState(loaded))
	{
		ReportDamagedState("named fields", loaded.count);
		return false;
	}
	state = loaded;
	return true;
}

void CRandomGenSeed::ReportDamagedState(const char *source, int32_t count)
{
	char text[160];
	std::snprintf(text, sizeof(text), "random generator: refused a damaged state from %s (result counter %d outside 0..%d)\n",
		source, static_cast<int>(count), ISAAC_WORDS);
	NPlatform::OutputDebugText(text);
}

bool SetGlobalRandom(uint8_t chunkNumber, IBinSaver &saver)
{
	// When writing, this is the object saved. When reading, AddObj replaces the pointer, and the
	// copy remains only if the chunk is missing.
	lastGlobalSeed = new CRandomGenSeed(GetGlobalRandomState());
	if (!saver.StartChunk(chunkNumber, 1))
		return false;
	saver.AddObj(1, &lastGlobalSeed);
	saver.FinishChunk();
	if (!saver.IsReading())
		return true;
	if (!lastGlobalSeed)
	{
		NPlatform::OutputDebugText("random generator: the saved game holds no generator state; the sequence goes on unchanged\n");
		return false;
	}
	return SetGlobalRandomState(lastGlobalSeed->GetState());
}

CRandomGenSeed *GetLastGlobalRandomSeed() { return lastGlobalSeed.GetPtr(); }
