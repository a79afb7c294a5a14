#pragma once
// How the spell book tells the screen that opened it which spell was chosen:
// the adventure screen and the combat arena screen implement it.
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
	// caster: the object the book was opened for.
	virtual void OnSpellSelected(const NDb::SSpell *spell, CObjectBase *caster) = 0;
};
} // namespace NUI
