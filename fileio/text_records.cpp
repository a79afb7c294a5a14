#include "fileio/text_records.h"

#include <cmath>

#include "fileio/record_source.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NDb::SText::typeID, NDb::SText)
REGISTER_CLASS(NDb::SScript::typeID, NDb::SScript)
DEFINE_REGISTRATION_UNIT(TextRecords)

namespace NDb
{
namespace
{
// The names under which the fields appear in record sources.
constexpr SFieldInfo TEXT_FIELDS[] = {{2, "Text", EFieldKind::WString}};
constexpr SFieldInfo SCRIPT_FIELDS[] = {{2, "Text", EFieldKind::String}};
} // namespace

REGISTER_RECORD_SOURCE(SText, "SText", TEXT_FIELDS)
REGISTER_RECORD_SOURCE(SScript, "SScript", SCRIPT_FIELDS)

// An absent chunk keeps the text as it is (unlike the saver's text helpers,
// which clear it), so a later entry without the text does not erase it.
int SText::Serialize(IBinSaver &saver)
{
	if (saver.StartChunk(2, 1))
	{
		saver.WString(wszText);
		saver.FinishChunk();
	}
	return 0;
}

int SScript::Serialize(IBinSaver &saver)
{
	if (saver.StartChunk(2, 1))
	{
		saver.String(szText);
		saver.FinishChunk();
	}
	return 0;
}
} // namespace NDb

// ---- Time ticker ----------------------------------------------------------------

namespace
{
// The floating-point unit's conversion: to the nearest integer, and the
// "integer indefinite" value for anything a 32-bit integer cannot hold.
int32_t ConvertStep(float step)
{
	if (!(step >= -2147483648.0f && step < 2147483648.0f))
		return INT32_MIN;
	return static_cast<int32_t>(std::nearbyint(step));
}
} // namespace

void STimeTicker::Init()
{
	nLastTick = 0;
	CObj<CCTime> fresh = new CCTime(0);
	fresh->IncrementVersion();
	pTime = fresh;
}

void STimeTicker::Set(uint32_t value)
{
	pTime->SetValue(value);
	pTime->IncrementVersion();
}

void STimeTicker::Advance(float speed, uint32_t now)
{
	if (speed == 0.0f)
	{
		nLastTick = now;
		return;
	}
	if (nLastTick == 0)
		nLastTick = now;
	// Unsigned difference: a tick count that wrapped still gives the true time.
	// A tick before the previous one (a clock handed in from elsewhere that
	// lags) moves nothing: read as a wrap it would be 49 days.
	uint32_t elapsed = now - nLastTick;
	if (elapsed >= 0x80000000u)
		elapsed = 0;
	const float step = static_cast<float>(elapsed) * speed;
	int32_t units = ConvertStep(step);
	if (units > MAX_STEP)
		units = MAX_STEP;
	pTime->SetValue(pTime->GetValue() + static_cast<uint32_t>(units));
	pTime->IncrementVersion();
	nLastTick = now;
}
