#pragma once
// Message checks: the integer that picks a complex reaction's branch, read
// from the screen's windows, a script or the screen owner's code.
#include <cstdint>

#include "ui/behaviour_interfaces.h"

namespace NUI
{
template <class TRecord> class CSimpleCheck : public IMessageCheck
{
public:
	void InitByDesc(const NDb::SMessageCheckBase *record) override
	{
		pRecord = const_cast<TRecord *>(dynamic_cast<const TRecord *>(record));
	}
	int Serialize(IBinSaver &saver) override
	{
		saver.AddRecordRef(1, &pRecord);
		return 0;
	}

protected:
	NDb::CRecordRef<TRecord> pRecord;
};

// 1 when the window is enabled and visible.
class CCheckIsWindowEnabled : public CSimpleCheck<NDb::SCheckIsWindowEnabled>
{
	OBJECT_BASIC_METHODS(CCheckIsWindowEnabled);

public:
	static constexpr uint32_t CLASS_ID = 0x15083383;
	int32_t Check(IScreen *screen, IScriptWrapper *script, IProgrammedReactionsAndChecks *owner) override;
};

class CCheckIsWindowVisible : public CSimpleCheck<NDb::SCheckIsWindowVisible>
{
	OBJECT_BASIC_METHODS(CCheckIsWindowVisible);

public:
	static constexpr uint32_t CLASS_ID = 0x110B5300;
	int32_t Check(IScreen *screen, IScriptWrapper *script, IProgrammedReactionsAndChecks *owner) override;
};

// 1 when the visible tab control shows the record's tab.
class CCheckIsTabActive : public CSimpleCheck<NDb::SCheckIsTabActive>
{
	OBJECT_BASIC_METHODS(CCheckIsTabActive);

public:
	static constexpr uint32_t CLASS_ID = 0x170B6340;
	int32_t Check(IScreen *screen, IScriptWrapper *script, IProgrammedReactionsAndChecks *owner) override;
};

// The script's numeric result; -1 on a script error, 0 without a script host.
class CCheckRunScript : public CSimpleCheck<NDb::SCheckRunScript>
{
	OBJECT_BASIC_METHODS(CCheckRunScript);

public:
	static constexpr uint32_t CLASS_ID = 0x11075CC4;
	int32_t Check(IScreen *screen, IScriptWrapper *script, IProgrammedReactionsAndChecks *owner) override;
};

// The owner's check of the record's name; 0 without an owner.
class CCheckPreprogrammed : public CSimpleCheck<NDb::SCheckPreprogrammed>
{
	OBJECT_BASIC_METHODS(CCheckPreprogrammed);

public:
	static constexpr uint32_t CLASS_ID = 0x11075CC5;
	int32_t Check(IScreen *screen, IScriptWrapper *script, IProgrammedReactionsAndChecks *owner) override;
};
} // namespace NUI
