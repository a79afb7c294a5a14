#pragma once
// The world commands of the hero screen and the spell book: the hero's
// artifacts as the screen left them (worn and unworn), and the page the
// spell book showed when it closed, for a hero or for a combat creature.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
class CArtifact;

// The hero wears the worn list (index = equipment slot, null = empty) and
// carries the unworn list.
class CSwapArtifactsCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CSwapArtifactsCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x2D13D4C0;

	CSwapArtifactsCmd() = default;
	CSwapArtifactsCmd(CHero *hero, const nstl::vector<CObj<CArtifact>> &worn, const nstl::vector<CObj<CArtifact>> &unworn);

	// False, changing nothing, when the hero is gone, the worn list is longer
	// than the nine equipment slots or an artifact of either list is
	// destroyed (or an unworn entry null); else true.
	bool Execute() override;

	// Chunk 2 the hero, 3 the worn artifacts, 4 the unworn artifacts.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CHero> pHero;
	nstl::vector<CObj<CArtifact>> worn;
	nstl::vector<CObj<CArtifact>> unworn;
};

// The hero's spell book opens next time at the page, with these page starts.
class CSetHeroPageCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CSetHeroPageCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x2D165480;

	CSetHeroPageCmd() = default;
	CSetHeroPageCmd(CHero *hero, int32_t page, const nstl::vector<int32_t> &pageStarts);

	// False, changing nothing, when the hero is gone or the list does not
	// hold exactly SPELL_BOOK_PAGES starts; else true.
	bool Execute() override;

	// Chunk 2 the hero, 3 the page, 4 the page starts.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CHero> pHero;
	int32_t nPage = 0;
	nstl::vector<int32_t> pageStarts;
};

// The same for the spell book of a creature stack in a battle.
class CSetCreaturePageCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CSetCreaturePageCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x2D165481;

	CSetCreaturePageCmd() = default;
	CSetCreaturePageCmd(CCreature *stack, int32_t page, const nstl::vector<int32_t> &pageStarts);

	// The refusals of CSetHeroPageCmd, for the stack.
	bool Execute() override;

	// Chunk 2 the stack, 3 the page, 4 the page starts.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CCreature> pStack;
	int32_t nPage = 0;
	nstl::vector<int32_t> pageStarts;
};
} // namespace NWorld
