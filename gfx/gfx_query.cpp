/*
 * Creates device queries and keeps a list of them, so that ReleaseQueries can drop them before a
 * device reset. Both creation functions go through MakeQuery, which returns null without a device
 * or when the device refuses. TestQueryAvailability makes one query of each kind and records
 * whether that worked.
 */
#include "gfx/gfx_query.h"

#include "gfx/gfx_device.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
// Every query made for the current device, held with the resource kind of reference.
nstl::list<CHeldObj<CQuery>> &GetQueryList()
{
	static nstl::list<CHeldObj<CQuery>> queries;
	return queries;
}

bool eventQueries = false;
bool occlusionQueries = false;

// What Wait returns without a device query, or when GetData ends without writing a value.
constexpr int32_t NO_RESULT = 10000;

CObj<CQuery> MakeQuery(uint32_t type)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return nullptr;
	TGfxPtr<IGfxQuery> made;
	if (device->CreateQuery(type, made.GetAddressForWrite()) != GFX_OK || !made)
		return nullptr;
	CObj<CQuery> query = new CQuery(made.Get());
	nstl::list<CHeldObj<CQuery>> &queries = GetQueryList();
	EraseDestroyedObjects(queries);
	queries.push_back(CHeldObj<CQuery>(query.GetPtr()));
	return query;
}
} // namespace

void CQuery::Begin()
{
	if (query)
		query->Issue(ISSUE_BEGIN);
}

void CQuery::End()
{
	if (query)
		query->Issue(ISSUE_END);
}

int32_t CQuery::Wait()
{
	if (!query)
		return NO_RESULT;
	int32_t result = NO_RESULT;
	TGfxResult code;
	do
	{
		// Only the not-ready code repeats the loop; a failure code ends the wait with whatever
		// result holds by then.
		code = query->GetData(&result, sizeof(result), GETDATA_FLUSH);
	} while (code == GFX_FALSE);
	return result;
}

TGfxResult CQuery::Poll()
{
	if (!query)
		return GFXERR_INVALIDCALL;
	return query->GetData(nullptr, 0, GETDATA_FLUSH);
}

CObj<CQuery> CreateOcclusionQuery()
{
	return MakeQuery(QUERYTYPE_OCCLUSION);
}

CObj<CQuery> CreateEventQuery()
{
	return MakeQuery(QUERYTYPE_EVENT);
}

void ReleaseQueries()
{
	GetQueryList().clear();
}

bool AreEventQueriesAvailable()
{
	return eventQueries;
}

bool AreOcclusionQueriesAvailable()
{
	return occlusionQueries;
}

void TestQueryAvailability()
{
	CObj<CQuery> occlusion = CreateOcclusionQuery();
	CObj<CQuery> event = CreateEventQuery();
	occlusionQueries = occlusion != nullptr;
	eventQueries = event != nullptr;
}
} // namespace NGfx
