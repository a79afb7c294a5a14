/*
 * Turns an action kind into a cursor shape through a table indexed by kind.
 */
#include "screens/combat/combat_cursor_action.h"

namespace NUI
{
int32_t GetCursorShapeOfAction(int32_t kind)
{
	static constexpr int32_t SHAPES[] = {1, 10, 4, 2, 6, 7, 8, 3, 9, 2};
	if (kind < 0 || kind >= static_cast<int32_t>(sizeof(SHAPES) / sizeof(SHAPES[0])))
		return 1;
	return SHAPES[kind];
}
} // namespace NUI
