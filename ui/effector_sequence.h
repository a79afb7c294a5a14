#pragma once
// A running UI state sequence: the states of a list played one after another,
// forward or backward. Each step makes its effector from its state record the
// first time the sequence reaches it; the whole frame time goes to the first
// effector that still has work. A sequence that reaches either end tells its
// notify window; one that holds waits at its last step to be reversed.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "ui/behaviour_interfaces.h"
#include "ui/ui_records.h"

namespace NUI
{
class CWindow;
class IScreen;
struct SWindowContext;

struct SEffectorStep
{
	NDb::CRecordRef<NDb::SUIStateBase> state;
	CObj<IUIEffector> effector; // made when the step is first run
	CObj<CWindow> window;       // never set; kept for the saved form

	int Serialize(IBinSaver &saver);
};

class CEffectorSequence : public CObjectBase
{
	OBJECT_BASIC_METHODS(CEffectorSequence);

public:
	// This program's own id: sequences are saved as objects.
	static constexpr uint32_t CLASS_ID = 0x1109BC82;
	CEffectorSequence() = default;
	CEffectorSequence(const NDb::SUIStateSequence &states, const nstl::string &name, bool hold);

	void Reverse();
	// Steps effectors until one still has work after its step, or the end.
	void Run(int32_t time, IScreen *screen, int32_t flag);
	// At an end and not held there.
	bool IsFinished() const { return bAtEnd && !(bForward && bHold); }
	bool IsAtEnd() const { return bAtEnd; }
	bool IsForward() const { return bForward; }
	int32_t GetCurrent() const { return nCurrent; }
	int32_t GetStepCount() const { return static_cast<int32_t>(steps.size()); }

	const nstl::string &GetName() const { return szName; }
	int32_t GetId() const { return nId; }
	void SetId(int32_t id) { nId = id; }
	CWindow *GetTargetWindow() const { return pTargetWindow.GetPtr(); }
	void SetTargetWindow(CWindow *window) { pTargetWindow = window; }
	void SetNotifyWindow(CWindow *window) { pNotifyWindow = window; }
	void SetContext(SWindowContext *context) { pContext = context; }

	int Serialize(IBinSaver &saver) override;

private:
	void Normalise();
	void Advance();

	nstl::vector<SEffectorStep> steps;
	int32_t nCurrent = 0;
	bool bForward = true;
	bool bAtEnd = true;
	CPtr<CWindow> pNotifyWindow;
	CPtr<SWindowContext> pContext;
	bool bHold = false;
	nstl::string szName;
	int32_t nId = 0;
	CPtr<CWindow> pTargetWindow;
};
} // namespace NUI
