#pragma once
// The two simplest database records, which carry the game's authored text:
// SText holds one user-visible text (wide characters, possibly with mark-up
// tags) and SScript the text of a script. Other records refer to them by
// NDb::CRecordRef. Beside them, the time ticker that drives a time value node
// from the millisecond tick count (game and animation clocks).
#include <cstdint>

#include "fileio/resource_db.h"
#include "fileio/value_nodes.h"
#include "misc/nstl/string.h"

namespace NDb
{
struct SText : public CResource
{
	DB_RECORD_METHODS(SText, 0x1007CC00);

public:
	nstl::wstring wszText;

	int Serialize(IBinSaver &saver) override;
};

struct SScript : public CResource
{
	DB_RECORD_METHODS(SScript, 0x11070C00);

public:
	nstl::string szText;

	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb

// Advances a time node by real time. One advance moves the clock by at most
// MAX_STEP units, however long ago the previous advance was, so a pause (a
// breakpoint, a slow load) does not make the clock jump.
struct STimeTicker
{
	static constexpr int32_t MAX_STEP = 150;

	uint32_t nLastTick = 0; // tick count of the previous advance; 0 = none yet
	CObj<CCTime> pTime;

	// A new node at value 0 (version 2), no previous tick.
	void Init();
	// The next advance starts from its own tick, without a jump.
	void Restart() { nLastTick = 0; }
	// Sets the clock and marks the node changed.
	void Set(uint32_t value);
	// speed 0 only notes the tick; otherwise the clock moves by the elapsed
	// milliseconds times speed (rounded, at most MAX_STEP) and the node's
	// version goes up, also when the step is 0.
	void Advance(float speed, uint32_t now);
};
