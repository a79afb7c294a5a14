#pragma once
// The information windows of the arena: a creature stack's or war machine's
// figures (base values with the current ones in brackets where they differ),
// its count, model and spell effects; a hero's figures; a tower's damage.
// The arena screen fills and shows them while the right button is held over
// a unit and hides them on release. A creature window shown with Ctrl held
// is pinned: it is modal, shows its OK button and opens the description of
// a spell effect clicked in it. The windows only read the world.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "fileio/value_nodes.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/nodes/scene_nodes.h"
#include "ui/ui_records.h"
#include "ui/window.h"
#include "world/records/db_creature.h"
#include "world/records/db_spell.h"
#include "world/state/combat_interface.h"

namespace NUI
{
// The part every information window shares: its own copy of its window
// record, so showing and hiding never touch the shared record.
class CCombatInfoWindowBase : public CWindow
{
public:
	void InitByDesc(const NDb::SUIDesc *record) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }
	// The child's text; a missing child is skipped.
	void SetChildText(const char *name, const nstl::wstring &text, bool recursive = false);

	// Chunks 1 the window part, 2 the record (copied again on loading).
	int Serialize(IBinSaver &saver) override;

protected:
	// Builds the window from the simple-window record with that number.
	void Build(int32_t record);

	NDb::CRecordRef<NDb::SWindowSimple> pRecord;
	CObj<NDb::SWindowSimple> pInstance;
};

class CWindowHeroInfo : public CCombatInfoWindowBase
{
	OBJECT_BASIC_METHODS(CWindowHeroInfo);

public:
	static constexpr uint32_t CLASS_ID = 0x2012CC80;

	CWindowHeroInfo() { Subscribe(); }
	explicit CWindowHeroInfo(int32_t record);

	void Fill(NWorld::ICombatHero *hero);

private:
	void Subscribe();
	bool OnOk(const SGameMessage &);
};

class CWindowTowerInfo : public CCombatInfoWindowBase
{
	OBJECT_BASIC_METHODS(CWindowTowerInfo);

public:
	static constexpr uint32_t CLASS_ID = 0x2016EB00;

	CWindowTowerInfo() { Subscribe(); }
	explicit CWindowTowerInfo(int32_t record);

	void Fill(NWorld::ICombatTownBuilding *building);

private:
	void Subscribe();
	bool OnOk(const SGameMessage &);
};

class CWindowCreatureInfo : public CCombatInfoWindowBase
{
	OBJECT_BASIC_METHODS(CWindowCreatureInfo);

public:
	static constexpr uint32_t CLASS_ID = 0x21116AC0;

	// The spell of an effect on the unit and the window that shows its icon.
	struct SSpellWindow
	{
		NDb::CRecordRef<NDb::SSpell> spell;
		CPtr<IWindow> window;

		// Chunks 1 spell, 2 window.
		int Serialize(IBinSaver &saver);
	};

	CWindowCreatureInfo() { Subscribe(); }
	explicit CWindowCreatureInfo(int32_t record);

	// A creature stack or a war machine; any other unit changes nothing.
	void Fill(NWorld::ICombatBase *unit);
	// Nothing changes while the window already is as asked (the pin neither).
	void SetShown(bool show, bool pin);

	bool IsModal() const override { return bPinned; }
	bool OnButtonDown(const CVec2 &point, int32_t button) override;
	void Draw(IUIVisitor *visitor) override;

	bool IsPinned() const { return bPinned; }
	CObjectBase *GetModelObject() const { return pModelObject.GetPtr(); }
	const nstl::vector<SSpellWindow> &GetSpellWindows() const { return spellWindows; }
	const nstl::vector<CPtr<CObjectBase>> &GetEffects() const { return effects; }

	// Chunks 1 window part, 2 record copy, 3 model object, 4 pinned, 5
	// effects, 6 spell windows.
	int Serialize(IBinSaver &saver) override;

private:
	void Subscribe();
	bool OnOk(const SGameMessage &);
	void ShowModel(const NDb::SCreature *record);
	void BindSpell(NDb::SSpell *spell, IWindow *window);
	// One of the window's own children (not a grandchild, not another's).
	bool IsChild(IWindow *window);

	CObj<CObjectBase> pModelObject;
	CObj<NGScene::CCFBTransform> pModelPlacement;
	// A creature's model is skinned: it shows only posed by a skeleton,
	// which stands still in its first pose (its clock never moves).
	CObj<NAnimation::CSkeletonAnimator> pModelAnimator;
	CObj<CCTime> pModelClock;
	bool bPinned = false;
	nstl::vector<CPtr<CObjectBase>> effects;
	nstl::vector<SSpellWindow> spellWindows;
};

// The text of a figure: the base value alone when the current one equals
// it, else "base(current)".
nstl::wstring FormatInfoValue(int32_t base, int32_t current);

// The windows become what the arena screen makes (the program calls it once).
void InstallCombatInfoWindows();
} // namespace NUI
