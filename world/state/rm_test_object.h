#pragma once
// The smallest world object: two owning references and nothing else. It
// exercises the version tracker (creation, destruction and roll-back of
// objects that hold each other); it has no class id, so it is never saved.
#include "fileio/bin_saver.h"
#include "world/state/rm_base.h"

namespace NWorld
{
class CRMTestObject : public CRMBase
{
	OBJECT_BASIC_METHODS(CRMTestObject);

public:
	CRMTestObject() = default;
	explicit CRMTestObject(CRMVersionTracker *tracker) : CRMBase(tracker) {}

	CObjectBase *GetFirst() const { return pFirst; }
	CObjectBase *GetSecond() const { return pSecond; }
	void SetFirst(CObjectBase *object)
	{
		MarkChanged();
		pFirst = object;
	}
	void SetSecond(CObjectBase *object)
	{
		MarkChanged();
		pSecond = object;
	}

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMBase>(this);
		saver.AddObj(2, &pFirst);
		saver.AddObj(3, &pSecond);
		return 0;
	}

private:
	CObj<CObjectBase> pFirst;
	CObj<CObjectBase> pSecond;
};
} // namespace NWorld
