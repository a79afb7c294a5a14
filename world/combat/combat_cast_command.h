#pragma once
// The world command by which a hero, a creature stack or a war machine casts
// a spell or uses an ability in combat: posted by the arena screen's spell
// casting and by the combat computer player. A cast the cast check refuses
// changes nothing.
#include <cstdint>

#include "fileio/resource_db.h"
#include "world/records/db_spell.h"
#include "world/state/combat_interface.h"
#include "world/state/world_cmd.h"

namespace NWorld
{
class CCastCombatSpellCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CCastCombatSpellCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x4E125B00;

	CCastCombatSpellCmd() = default;
	CCastCombatSpellCmd(NDb::SSpell *spell, ICombatBase *caster, ICombatBase *target, const TCombatCell &cell, bool quick);

	// False when the caster, its battle or the spell is missing, when a spell
	// that needs a unit has none, or when the cast check refuses; else the
	// spell is cast (quietly with the quick flag) and the caster ends its
	// action: a spell of a magic school is paid for, an ability is not.
	bool Execute() override;

	// Chunk 2 the spell, 3 the caster, 4 the target, 5 the cell (two int32),
	// 6 the quick flag.
	int Serialize(IBinSaver &saver) override;

	NDb::SSpell *GetSpell() const { return spell.GetPtr(); }
	ICombatBase *GetCaster() const { return pCaster; }
	ICombatBase *GetTarget() const { return pTarget; }
	const TCombatCell &GetCell() const { return cell; }
	bool IsQuick() const { return bQuick != 0; }

private:
	NDb::CRecordRef<NDb::SSpell> spell;
	CPtr<ICombatBase> pCaster;
	CPtr<ICombatBase> pTarget;
	TCombatCell cell;
	uint8_t bQuick = 0;
};
} // namespace NWorld
