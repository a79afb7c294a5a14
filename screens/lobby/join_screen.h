#pragma once
// The wait of a client that joins a network game ("connect"): a screen over
// the one from which the join began, which goes on drawing under it, with a
// notice that says where the join goes, how far it came and for how long it
// has waited. The join's network is served once a frame, also while the
// program is in the background. Escape ("close_window") gives the join up; a
// join that fails or is given up closes the screen and says why in a box
// over the screen below (the main menu, opened for it when there is none); a
// start opens the adventure screen, which replaces every screen.
#include <cstdint>

#include "main/interface_commands.h"
#include "net/net_game_start.h"
#include "screens/base/base_screen.h"

namespace NUI
{
class CJoinScreen : public CBaseScreen
{
	OBJECT_NOCOPY_METHODS(CJoinScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x21118403;
	static constexpr int32_t SCREEN_RECORD = 21;
	static constexpr int CURSOR_KIND = 1;

	CJoinScreen();

	// Builds the views and the (empty) window. False when the screen window
	// cannot be built; the screen still waits and can be given up then.
	bool Init();
	// The begun join this screen serves; null closes the screen at its next step.
	void SetJoin(NWorld::CClientJoin *join);
	NWorld::CClientJoin *GetJoin() const { return pJoin; }
	// Whether the screen has closed its wait (its close is queued).
	bool IsClosing() const { return bClosing; }
	// The notice of the join's stage and wait.
	nstl::wstring MakeNotice() const;

	void Activate(bool) override {}
	void Step(bool active) override;
	void UpdateInterface() override;
	void Draw(bool active) override;
	bool IsModal() override { return true; }

	// The base part's chunks at the top level; the join is not saved, so a
	// loaded wait closes at its first step.
	int Serialize(IBinSaver &saver) override { return CBaseScreen::Serialize(saver); }

private:
	bool OnGiveUp(const SGameMessage &message);
	// Ends the wait: the join (and with it the connection) goes, the screen
	// closes and the text is shown over the screen that comes up.
	void Close(const nstl::wstring &text);

	CObj<NWorld::CClientJoin> pJoin;
	bool bClosing = false;
};

// Queued by "connect" when the join screen is installed: pushes a join
// screen serving the join over the screens there are.
class CCreateJoinScreen : public IInterfaceCommand
{
	OBJECT_BASIC_METHODS(CCreateJoinScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x21118404;

	CCreateJoinScreen() = default;
	explicit CCreateJoinScreen(NWorld::CClientJoin *join) : pJoin(join) {}
	void Exec() override;
	// A join is never saved: a loaded command pushes a wait that closes at once.
	int Serialize(IBinSaver &) override { return 0; }

private:
	CObj<NWorld::CClientJoin> pJoin;
};

// Shows its text in a box over the top screen: what a closed wait says once
// the screen below it is the top again.
class CShowJoinEnd : public IInterfaceCommand
{
	OBJECT_BASIC_METHODS(CShowJoinEnd);

public:
	static constexpr uint32_t CLASS_ID = 0x21118405;

	CShowJoinEnd() = default;
	explicit CShowJoinEnd(const nstl::wstring &shown) : text(shown) {}
	void Exec() override;
	const nstl::wstring &GetText() const { return text; }
	// Chunk 2 the text.
	int Serialize(IBinSaver &saver) override;

private:
	nstl::wstring text;
};

// Makes "connect" wait on a join screen instead of blocking the program:
// called by a program with a window at its start.
void InstallJoinScreen();
} // namespace NUI
