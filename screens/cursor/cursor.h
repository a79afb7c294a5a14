#pragma once
// The one software mouse cursor of the program: the picture of a cursor
// record drawn last in every frame at the system cursor's place in the game
// window. Screens choose its kind (the record shown) every frame, and ask it
// where the mouse is and whether it touches a window edge to scroll the map.
#include <cstdint>
#include <map>

#include "main/game_messages.h"
#include "platform/window_system.h"
#include "screens/base/cursor_interface.h"
#include "screens/cameras/camera_records.h"
#include "screens/cursor/hw_cursor.h"

namespace NUI
{
class CCursor : public ICursor
{
public:
	static constexpr int INITIAL_KIND = 1;
	// The kind that shows no cursor (no record is looked up for it).
	static constexpr int HIDDEN_KIND = 5;
	enum EEdgeKind
	{
		EDGE_LEFT = 11,
		EDGE_RIGHT = 12,
		EDGE_TOP = 13,
		EDGE_BOTTOM = 14,
		EDGE_TOP_LEFT = 15,
		EDGE_BOTTOM_LEFT = 16,
		EDGE_TOP_RIGHT = 17,
		EDGE_BOTTOM_RIGHT = 18,
	};
	using TWindowSource = NPlatform::IGameWindow *(*)();

	// Binds "cursor_x" and "cursor_y", shows kind 1 at (20, 20).
	CCursor();

	bool ProcessMessage(const SGameMessage &message) override;
	void Draw(IUIVisitor *visitor) override;
	CVec2 GetPosition() const override { return position; }
	void SetKind(int kind) override;
	int GetKind() const override { return nKind; }
	// Follows the system cursor inside the game window; a minimised window
	// leaves the position as it was.
	void Step(bool active) override;
	// Sets the edge kinds as a side effect, as screens expect.
	CVec2 GetEdgeScroll() const override;

	// The game window the cursor reads (the shell's main window unless a
	// test gives another); returns the previous source.
	TWindowSource SetWindowSource(TWindowSource source);
	NDb::STexture *GetImage() const { return pImage.GetPtr(); }
	CVec2 GetHotSpot() const { return CVec2(static_cast<float>(nHotSpotX), static_cast<float>(nHotSpotY)); }
	// The system cursor shown in place of the picture: the kind's record
	// names a cursor file that loaded; null while the picture is drawn.
	THWCursorHandle GetHardwareCursor() const { return shownHardware; }

private:
	// The window's rectangle, (0, 0, 1024, 768) when it cannot be read.
	NPlatform::SWindowRect GetWindowRect() const;
	CVec2 EdgeScroll();
	// Shows the hardware cursor of the kind's record, or hides the system
	// cursor when the record names no file that loads.
	void ShowHardwareCursor(int kind, const NDb::SUICursor *record);

	NInput::CGMOBinding xBinding;
	NInput::CGMOBinding yBinding;
	int nKind = 0;
	int32_t nHotSpotX = 0;
	int32_t nHotSpotY = 0;
	CPtr<NDb::STexture> pImage;
	CVec2 position = CVec2(20, 20);
	TWindowSource windowSource;
	// The hardware cursors of the kinds whose records name a file, loaded once.
	std::map<int, CObj<CHWCursor>> hardwareCursors;
	THWCursorHandle shownHardware = nullptr;
};

// The program's cursor, made at the first call and installed as the screens'
// cursor (GetCursor).
CCursor *InstallGameCursor();
} // namespace NUI
