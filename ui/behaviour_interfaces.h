#pragma once
// The behaviour that records attach to windows: message reactions (small
// actions answering a bool), message checks (an integer that picks a branch),
// UI effectors (the timed steps of a state sequence) and the owner through
// which a game screen answers reactions and checks written in code.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/object_base.h"
#include "ui/ui_part_records.h"

class IScriptWrapper;

namespace NUI
{
class IScreen;
struct SWindowContext;

// Reactions and checks of the game screen that owns a window screen.
class IProgrammedReactionsAndChecks : public CObjectBase
{
public:
	// True when the owner handled the reaction itself.
	virtual bool RunProgrammedReaction(const nstl::string &window, const nstl::string &reaction) = 0;
	virtual int32_t RunProgrammedCheck(const nstl::string &check) = 0;
};

class IMessageReactionK4 : public CObjectBase
{
public:
	virtual bool Execute(IScreen *screen, IScriptWrapper *script, IProgrammedReactionsAndChecks *owner) = 0;
	virtual void InitByDesc(const NDb::SMessageReactionBase *record) = 0;
};

class IMessageCheck : public CObjectBase
{
public:
	virtual int32_t Check(IScreen *screen, IScriptWrapper *script, IProgrammedReactionsAndChecks *owner) = 0;
	virtual void InitByDesc(const NDb::SMessageCheckBase *record) = 0;
};

// One timed step of a state sequence. Times are milliseconds.
class IUIEffector : public CObjectBase
{
public:
	// The flag is 1 when a named sequence is stopped; no effector reads it.
	virtual int32_t Segment(int32_t time, IScreen *screen, int32_t flag) = 0;
	virtual bool IsFinished() const = 0;
	// target is the name of the window the sequence runs on (may be empty).
	virtual void InitByDesc(
		const NDb::SUIStateBase *record, IScreen *screen, SWindowContext *context, const nstl::string &target) = 0;
	virtual void Reverse() = 0;
};
} // namespace NUI
