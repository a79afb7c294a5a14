#pragma once
// The commands that open the hero screen (from the adventure screen and the
// other screens) and the spell book (adventure screen, arena, hero screens).
#include <cstdint>

#include "main/interface_commands.h"
#include "misc/nstl/vector.h"
#include "screens/boxes/select_spell_notify.h"
#include "world/kingdom/hero.h"
#include "world/state/transceiver_interface.h"

namespace NUI
{
// When run: the hero screen made with the transceiver and given the list and
// the hero, pushed. The list holds the objects of the opener's hero list in
// its order, so that the hero screen can page through them.
class CCreateHeroScreen : public IInterfaceCommand
{
	OBJECT_NOCOPY_METHODS(CCreateHeroScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x2D122381;

	CCreateHeroScreen() = default;
	CCreateHeroScreen(NWorld::CHero *hero, NWorld::ITransceiver *transceiver, const nstl::vector<CPtr<CObjectBase>> &list);

	void Exec() override;
	// Chunks 2 hero, 3 transceiver, 4 the list (count in its data chunk 2,
	// element i in its chunk (1, i + 1)).
	int Serialize(IBinSaver &saver) override;

	NWorld::CHero *GetHero() const { return pHero; }
	NWorld::ITransceiver *GetTransceiver() const { return pTransceiver; }
	const nstl::vector<CPtr<CObjectBase>> &GetList() const { return objects; }

private:
	CPtr<NWorld::CHero> pHero;
	CPtr<NWorld::ITransceiver> pTransceiver;
	nstl::vector<CPtr<CObjectBase>> objects;
};

// When run: the spell book made with the caster, the notify target and the
// transceiver and told whether it opens on the adventure map, pushed.
class CCreateSpellBook : public IInterfaceCommand
{
	OBJECT_NOCOPY_METHODS(CCreateSpellBook);

public:
	static constexpr uint32_t CLASS_ID = 0x2D152A80;

	CCreateSpellBook() = default;
	CCreateSpellBook(CObjectBase *caster, ISelectSpellNotify *notify, NWorld::ITransceiver *transceiver, bool adventureMap);

	void Exec() override;
	// Chunks 2 caster, 3 transceiver, 4 notify target, 5 adventure-map flag (one byte).
	int Serialize(IBinSaver &saver) override;

	CObjectBase *GetCaster() const { return pCaster; }
	NWorld::ITransceiver *GetTransceiver() const { return pTransceiver; }
	ISelectSpellNotify *GetNotify() const { return pNotify; }
	bool IsAdventureMap() const { return bAdventureMap != 0; }

private:
	CPtr<CObjectBase> pCaster;
	CPtr<NWorld::ITransceiver> pTransceiver;
	CPtr<ISelectSpellNotify> pNotify;
	uint8_t bAdventureMap = 0;
};

IInterfaceCommand *CreateHeroScreenCommand(NWorld::CHero *hero, NWorld::ITransceiver *transceiver,
	const nstl::vector<CPtr<CObjectBase>> &list);
IInterfaceCommand *CreateSpellBookCommand(CObjectBase *caster, ISelectSpellNotify *notify, NWorld::ITransceiver *transceiver,
	bool adventureMap);
} // namespace NUI
