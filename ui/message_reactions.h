#pragma once
// Message reactions: the small actions that reaction records describe (set or
// remove a console variable, post a game message, send a UI message, switch a
// tab control) and the complex reaction that runs lists of them around the
// branch a check picks.
#include <cstdint>

#include "misc/nstl/hash_map.h"
#include "misc/nstl/vector.h"
#include "ui/behaviour_interfaces.h"

namespace NUI
{
// The shape every simple reaction shares: one plain reference to its record.
template <class TRecord> class CSimpleReaction : public IMessageReactionK4
{
public:
	void InitByDesc(const NDb::SMessageReactionBase *record) override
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

class CARSetGlobalVar : public CSimpleReaction<NDb::SARSetGlobalVar>
{
	OBJECT_BASIC_METHODS(CARSetGlobalVar);

public:
	static constexpr uint32_t CLASS_ID = 0x11075CC0;
	bool Execute(IScreen *screen, IScriptWrapper *script, IProgrammedReactionsAndChecks *owner) override;
};

class CARRemoveGlobalVar : public CSimpleReaction<NDb::SARRemoveGlobalVar>
{
	OBJECT_BASIC_METHODS(CARRemoveGlobalVar);

public:
	static constexpr uint32_t CLASS_ID = 0x11075CC1;
	bool Execute(IScreen *screen, IScriptWrapper *script, IProgrammedReactionsAndChecks *owner) override;
};

// Answers whether some window handled the message.
class CARSendUIMessage : public CSimpleReaction<NDb::SARSendUIMessage>
{
	OBJECT_BASIC_METHODS(CARSendUIMessage);

public:
	static constexpr uint32_t CLASS_ID = 0x11075CC2;
	bool Execute(IScreen *screen, IScriptWrapper *script, IProgrammedReactionsAndChecks *owner) override;
};

class CARSendGameMessage : public CSimpleReaction<NDb::SARSendGameMessage>
{
	OBJECT_BASIC_METHODS(CARSendGameMessage);

public:
	static constexpr uint32_t CLASS_ID = 0x15083400;
	bool Execute(IScreen *screen, IScriptWrapper *script, IProgrammedReactionsAndChecks *owner) override;
};

// A named window that is no tab control is left alone, and the answer is false.
class CARSiwtchTab : public CSimpleReaction<NDb::SARSwitchTab>
{
	OBJECT_BASIC_METHODS(CARSiwtchTab);

public:
	static constexpr uint32_t CLASS_ID = 0x15084341;
	bool Execute(IScreen *screen, IScriptWrapper *script, IProgrammedReactionsAndChecks *owner) override;
};

using TReactionList = nstl::vector<CObj<IMessageReactionK4>>;

// Runs the reactions in order and stops at the first that answers false;
// an empty list answers false.
bool RunReactionList(
	const TReactionList &reactions, IScreen *screen, IScriptWrapper *script, IProgrammedReactionsAndChecks *owner);

// Before, the branch of the check's answer, after: every stage runs whatever
// the earlier ones answered, and the answer is the and of those that ran.
// A check answer without a branch runs no branch.
class CMessageReactionK4 : public IMessageReactionK4
{
	OBJECT_BASIC_METHODS(CMessageReactionK4);

public:
	static constexpr uint32_t CLASS_ID = 0x11075CC3;

	bool Execute(IScreen *screen, IScriptWrapper *script, IProgrammedReactionsAndChecks *owner) override;
	void InitByDesc(const NDb::SMessageReactionBase *record) override;
	int Serialize(IBinSaver &saver) override;

private:
	CObj<IMessageCheck> pCheck;
	nstl::hash_map<int32_t, TReactionList> branches{10};
	TReactionList before;
	TReactionList after;
};
} // namespace NUI
