/*
 * Two commands of one pattern: each stores its constructor arguments, saves them by chunk number
 * and passes itself to OpenScreen when run. Nothing is checked or looked up before that point.
 */
#include "screens/commands/hero_screen_commands.h"

#include "screens/commands/screen_opening.h"

namespace NUI
{
// The list is copied, so changes to the opener's own list do not reach a command that is still
// waiting.
CCreateHeroScreen::CCreateHeroScreen(NWorld::CHero *hero, NWorld::ITransceiver *transceiver,
	const nstl::vector<CPtr<CObjectBase>> &list)
	: pHero(hero), pTransceiver(transceiver), objects(list)
{
}

void CCreateHeroScreen::Exec()
{
	OpenScreen(*this, "hero screen");
}

int CCreateHeroScreen::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pHero);
	saver.AddPtr(3, &pTransceiver);
	saver.AddPtrVector(4, &objects);
	return 0;
}

// The flag becomes a byte, true as 1 and false as 0, which Serialize writes as it stands and
// IsAdventureMap tests against 0.
CCreateSpellBook::CCreateSpellBook(CObjectBase *caster, ISelectSpellNotify *notify, NWorld::ITransceiver *transceiver,
	bool adventureMap)
	: pCaster(caster), pTransceiver(transceiver), pNotify(notify), bAdventureMap(adventureMap ? 1 : 0)
{
}

void CCreateSpellBook::Exec()
{
	OpenScreen(*this, "spell book");
}

int CCreateSpellBook::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pCaster);
	saver.AddPtr(3, &pTransceiver);
	saver.AddPtr(4, &pNotify);
	saver.Add(5, &bAdventureMap);
	return 0;
}

IInterfaceCommand *CreateHeroScreenCommand(NWorld::CHero *hero, NWorld::ITransceiver *transceiver,
	const nstl::vector<CPtr<CObjectBase>> &list)
{
	return new CCreateHeroScreen(hero, transceiver, list);
}

IInterfaceCommand *CreateSpellBookCommand(CObjectBase *caster, ISelectSpellNotify *notify, NWorld::ITransceiver *transceiver,
	bool adventureMap)
{
	return new CCreateSpellBook(caster, notify, transceiver, adventureMap);
}
} // namespace NUI
