#pragma once
// The effectors of UI states: the steps of a state sequence. Moves and
// button looks take time; the others do their work in their first step.
// Reversing an effector plays it back: a move returns from where it stands,
// a reaction runs its backward form. An effector whose window is missing
// finishes at once without doing anything, so its sequence goes on.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/vectors.h"
#include "ui/behaviour_interfaces.h"

namespace NUI
{
class CWindow;

// Moves a window in a straight line by an offset over a time.
class CEffectorMoveTo : public IUIEffector
{
	OBJECT_BASIC_METHODS(CEffectorMoveTo);

public:
	static constexpr uint32_t CLASS_ID = 0x11075C01;

	int32_t Segment(int32_t time, IScreen *screen, int32_t flag) override;
	bool IsFinished() const override { return bFinished; }
	void InitByDesc(const NDb::SUIStateBase *record, IScreen *screen, SWindowContext *context,
		const nstl::string &target) override;
	void Reverse() override;
	int Serialize(IBinSaver &saver) override;

private:
	CVec2 PositionAt(float time) const;

	CPtr<CWindow> pWindow;
	bool bFinished = false;
	CVec2 offset;
	float fDuration = 0;
	CVec2 velocity; // units per ms
	float fElapsed = 0;
	CVec2 start;
	bool bForward = true;
};

// Forces a look on a multi-state button for a time.
class CEffectorButtonState : public IUIEffector
{
	OBJECT_BASIC_METHODS(CEffectorButtonState);

public:
	static constexpr uint32_t CLASS_ID = 0x170AE341;

	int32_t Segment(int32_t time, IScreen *screen, int32_t flag) override;
	bool IsFinished() const override { return bFinished; }
	void InitByDesc(const NDb::SUIStateBase *record, IScreen *screen, SWindowContext *context,
		const nstl::string &target) override;
	void Reverse() override;
	int Serialize(IBinSaver &saver) override;

private:
	bool bFinished = false;
	bool bForward = true;
	int32_t nLook = 0;
	float fDuration = 0;
	float fElapsed = 0;
	CPtr<CWindow> pButton;
	bool bStarted = false;
};

// Runs the forward or the backward reaction record once.
class CEffectorDirectRunReaction : public IUIEffector
{
	OBJECT_BASIC_METHODS(CEffectorDirectRunReaction);

public:
	static constexpr uint32_t CLASS_ID = 0x210C5AC0;

	int32_t Segment(int32_t time, IScreen *screen, int32_t flag) override;
	bool IsFinished() const override { return bFinished; }
	void InitByDesc(const NDb::SUIStateBase *record, IScreen *screen, SWindowContext *context,
		const nstl::string &target) override;
	void Reverse() override;
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SMessageReactionBase> pBackward;
	NDb::CRecordRef<NDb::SMessageReactionBase> pForward;
	bool bFinished = false;
	bool bForward = true;
	nstl::string szWindow;
};

// Runs the screen's reaction of the forward or the backward name once.
class CEffectorRunReaction : public IUIEffector
{
	OBJECT_BASIC_METHODS(CEffectorRunReaction);

public:
	static constexpr uint32_t CLASS_ID = 0x11075C04;

	int32_t Segment(int32_t time, IScreen *screen, int32_t flag) override;
	bool IsFinished() const override { return bFinished; }
	void InitByDesc(const NDb::SUIStateBase *record, IScreen *screen, SWindowContext *context,
		const nstl::string &target) override;
	void Reverse() override;
	int Serialize(IBinSaver &saver) override;

private:
	nstl::string szForward;
	nstl::string szBackward;
	bool bFinished = false;
	bool bForward = true;
	nstl::string szWindow;
};

// Sends one UI message, first to the target window, then, when that does not
// handle it, to the whole screen.
class CEffectorSendUIMessage : public IUIEffector
{
	OBJECT_BASIC_METHODS(CEffectorSendUIMessage);

public:
	static constexpr uint32_t CLASS_ID = 0x11075C06;

	int32_t Segment(int32_t time, IScreen *screen, int32_t flag) override;
	bool IsFinished() const override { return bFinished; }
	void InitByDesc(const NDb::SUIStateBase *record, IScreen *screen, SWindowContext *context,
		const nstl::string &target) override;
	void Reverse() override;
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CWindow> pWindowRef; // chunk 1 of the saved form; the effector finds its window by name
	nstl::string szMessage;
	nstl::string szWindow;
	int32_t nForwardValue = 0;
	int32_t nBackwardValue = 0;
	nstl::string szTarget;
	bool bForward = true;
	bool bFinished = false;
};

// Hands an edit line's text to the console as a command line (channel 3 of
// the console buffer) and clears the edit line; once only, never reversed.
class CEffectorConsoleBufferCommand : public IUIEffector
{
	OBJECT_BASIC_METHODS(CEffectorConsoleBufferCommand);

public:
	static constexpr uint32_t CLASS_ID = 0x110953C0;
	static constexpr int COMMAND_CHANNEL = 3;

	int32_t Segment(int32_t time, IScreen *screen, int32_t flag) override;
	bool IsFinished() const override { return bFinished; }
	void InitByDesc(const NDb::SUIStateBase *record, IScreen *screen, SWindowContext *context,
		const nstl::string &target) override;
	void Reverse() override {}
	int Serialize(IBinSaver &saver) override;

private:
	bool bFinished = false;
	nstl::string szEditLine;
};
} // namespace NUI
