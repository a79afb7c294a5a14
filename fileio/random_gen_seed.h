#pragma once
// The serialisable carrier of an ISAAC state: saved games store the global
// generator through it, and it reads and writes the state on data streams
// and in XML.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/object_base.h"
#include "misc/random_gen.h"

class CDataStream;
class IXmlSaver;

constexpr uint32_t RANDOM_GEN_SEED_CLASS_ID = 0x1009DC80;

class IRandomSeed : public CObjectBase
{
public:
	// Seeds from all-zero results: the fixed start of the global generator.
	virtual void Init() = 0;
	virtual void Init2() = 0;
	// The state raw on a stream: count, results, memory, a, b, c, 2,064 bytes.
	virtual void Write(CDataStream &stream) const = 0;
	// Reads what Write wrote. A state whose counter lies outside the block is
	// refused (false, reported on the debugger output) and the state is kept;
	// a short stream raises the stream's error.
	virtual bool Read(CDataStream &stream) = 0;
	// Named fields for the XML saver: integers "RandCounter", "RandA",
	// "RandB", "RandC" and 1,024-byte blocks "RandRSL" (results) and "RandMem"
	// (memory). Reading takes the fields that are present; a resulting
	// counter outside the block is refused (false, reported) and the state
	// kept. Answers whether the state is the one read or written.
	virtual bool SerializeNamed(IXmlSaver &saver) = 0;
};

class CRandomGenSeed : public IRandomSeed
{
public:
	// The class factory's object: an all-zero state, filled by loading.
	CRandomGenSeed() = default;
	explicit CRandomGenSeed(const SIsaacState &state) : state(state) {}

	// Resetting keeps the state: nothing beyond the object base.
	void DestroyContents() override {}
	CObjectBase *Clone() const override { return new CRandomGenSeed(*this); }
	// Raw data chunks: 1 count, 2 results, 3 memory, 4 a, 5 b, 6 c.
	int Serialize(IBinSaver &saver) override;

	void Init() override;
	void Init2() override { Init(); }
	void Write(CDataStream &stream) const override;
	bool Read(CDataStream &stream) override;
	bool SerializeNamed(IXmlSaver &saver) override;

	// Seeds from the operating system's entropy instead of a fixed seed.
	void InitFromEntropy();

	const SIsaacState &GetState() const { return state; }
	void SetState(const SIsaacState &newState) { state = newState; }

private:
	// Reports a refused state on the debugger output.
	static void ReportDamagedState(const char *source, int32_t count);

	SIsaacState state;
};

// Saves or loads the global generator inside chunk chunkNumber (index 1) as
// an object pointer in its nested chunk 1. The saved-game body uses chunk 11.
// Reading replaces the global state with the loaded one; a missing chunk, a
// missing or foreign object or a damaged state leaves the global state as it
// was and answers false (the last two are reported on the debugger output).
bool SetGlobalRandom(uint8_t chunkNumber, IBinSaver &saver);
// The object last used by SetGlobalRandom, or null.
CRandomGenSeed *GetLastGlobalRandomSeed();
