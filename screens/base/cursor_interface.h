#pragma once
// The one mouse cursor of the program as the screens see it. The cursor
// itself lives above the screen base and installs itself here; until it does,
// GetCursor answers null and the screens go on without one.
#include "main/game_message.h"
#include "misc/vectors.h"

namespace NUI
{
class IUIVisitor;

class ICursor
{
public:
	virtual ~ICursor() = default;
	// Follows the mouse; the screens ignore the answer.
	virtual bool ProcessMessage(const SGameMessage &message) = 0;
	virtual void Draw(IUIVisitor *visitor) = 0;
	// Pixels from the game window's top-left corner.
	virtual CVec2 GetPosition() const = 0;
	// The record number of the cursor picture shown.
	virtual void SetKind(int kind) = 0;
	virtual int GetKind() const = 0;
	virtual void Step(bool active) = 0;
	// Each component -1, 0 or 1.
	virtual CVec2 GetEdgeScroll() const = 0;
};

// Not owned: the installer keeps the cursor alive while it is installed.
ICursor *GetCursor();
// Returns the previous cursor; null uninstalls.
ICursor *SetCursor(ICursor *cursor);
} // namespace NUI
