#pragma once
// How the spell book reports the chosen spell to the screen that opened it.
#include "misc/object_base.h"

namespace NDb
{
struct SSpell;
}

namespace NUI
{
class ISelectSpellNotify : public virtual CObjectBase
{
public:
	// The spell chosen for the caster the book was opened for.
	virtual void OnSpellSelected(const NDb::SSpell *spell, CObjectBase *caster) = 0;
};
} // namespace NUI
