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
// The value node base keeps its version private and offers no way to bump it
// from outside a refresh; the ticker is the one writer of a clock node that
// moves without a refresh. These reach the two fields directly.
template <int CVersioningBase::*Member> struct SVersionAccess
{
	friend int CVersioningBase::*VersionField() { return Member; }
};
int CVersioningBase::*VersionField();
template struct SVersionAccess<&CVersioningBase::nVersion>;

struct STimeValueAccess : public CCTime
{
	static uint32_t &Value(CCTime *node) { return node->*(&STimeValueAccess::value); }
};

void BumpVersion(CCTime *node) { node->*VersionField() += 1; }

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
	BumpVersion(fresh);
	pTime = fresh;
}

void STimeTicker::Set(uint32_t value)
{
	STimeValueAccess::Value(pTime) = value;
	BumpVersion(pTime);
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
	const uint32_t elapsed = now - nLastTick;
	const float step = static_cast<float>(elapsed) * speed;
	int32_t units = ConvertStep(step);
	if (units > MAX_STEP)
		units = MAX_STEP;
	STimeValueAccess::Value(pTime) += static_cast<uint32_t>(units);
	BumpVersion(pTime);
	nLastTick = now;
}
