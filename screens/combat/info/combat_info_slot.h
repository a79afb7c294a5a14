#pragma once
// What the arena screen holds of an information window: the window itself
// (added to the screen's window tree) behind the screen's small interface,
// which fills it with a unit, hero or tower and shows or hides it.
#include <cstdint>

#include "screens/combat/combat_seams.h"
#include "screens/combat/info/combat_info_windows.h"

namespace NUI
{
class CCombatInfoWindowSlot : public ICombatInfoWindow
{
	OBJECT_NOCOPY_METHODS(CCombatInfoWindowSlot);

public:
	static constexpr uint32_t CLASS_ID = 0x2012CC8F;

	CCombatInfoWindowSlot() = default;
	// The window of the kind (ECombatInfoWindow) made from the record of the
	// same number.
	explicit CCombatInfoWindowSlot(int32_t kind);

	IWindow *GetWindow() override { return pWindow.GetPtr(); }
	// Subjects of another kind than the window's change nothing.
	void Fill(CObjectBase *subject) override;
	// The creature windows pin when detailed; the hero and tower windows are
	// only shown or hidden.
	void SetShown(bool shown, bool detailed) override;

	// Chunk 1 the window.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CCombatInfoWindowBase> pWindow;
};
} // namespace NUI
