/*
 * Writes back to the world what the hero screen and the spell book left behind: artifact lists for
 * a hero, and an open page for a hero or a creature stack. Execute checks the references and lists
 * first and answers false before anything has changed, then applies the stored values in one go.
 * Serialize keeps those same values under fixed chunk numbers, so a command can be saved and run
 * later.
 */
#include "world/advmap/hero_book_commands.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/kingdom/artifact.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"

REGISTER_CLASS(NWorld::CSwapArtifactsCmd::CLASS_ID, NWorld::CSwapArtifactsCmd)
REGISTER_CLASS(NWorld::CSetHeroPageCmd::CLASS_ID, NWorld::CSetHeroPageCmd)
REGISTER_CLASS(NWorld::CSetCreaturePageCmd::CLASS_ID, NWorld::CSetCreaturePageCmd)

namespace NWorld
{
namespace
{
bool IsPageList(const nstl::vector<int32_t> &pageStarts) { return pageStarts.size() == size_t(SPELL_BOOK_PAGES); }
} // namespace

// ---- CSwapArtifactsCmd ------------------------------------------------------------

CSwapArtifactsCmd::CSwapArtifactsCmd(CHero *hero, const nstl::vector<CObj<CArtifact>> &wornList,
	const nstl::vector<CObj<CArtifact>> &unwornList)
	: pHero(hero), worn(wornList), unworn(unwornList)
{
}

bool CSwapArtifactsCmd::Execute()
{
	// The length check comes first because the index in the worn list is used directly as the slot
	// number further down.
	if (!IsValid(pHero) || worn.size() > size_t(CHero::EQUIPMENT_SLOTS))
		return false;
	// A null entry is legal here, since it stands for an empty slot; the unworn list has no slots
	// to keep empty, so null is refused there.
	for (const CObj<CArtifact> &artifact : worn)
		if (artifact != nullptr && !IsValid(artifact))
			return false;
	for (const CObj<CArtifact> &artifact : unworn)
		if (!IsValid(artifact))
			return false;
	// One artifact named twice would be worn or carried twice and its bonus
	// counted twice: such a list is no state the screen can leave.
	nstl::vector<const CArtifact *> named;
	// Both lists share one record of seen artifacts, so an artifact that is worn and also carried
	// is caught as well as one repeated within a list.
	for (const nstl::vector<CObj<CArtifact>> *list : {&worn, &unworn})
		for (const CObj<CArtifact> &artifact : *list)
			if (artifact != nullptr)
			{
				for (const CArtifact *seen : named)
					if (seen == artifact.GetPtr())
						return false;
				named.push_back(artifact.GetPtr());
			}
	// Everything comes off first, so that a bonus is never counted twice for
	// an artifact that only changes slots.
	for (size_t i = 0; i < worn.size(); ++i)
		if (CArtifact *held = pHero->GetEquipped(int(i)))
		{
			// Holds a reference of its own, so the artifact outlives the removal even if neither
			// list names it.
			const CObj<CArtifact> keep = held;
			pHero->RemoveArtifact(held, int(i));
		}
	for (size_t i = 0; i < worn.size(); ++i)
		if (worn[i] != nullptr)
			pHero->EquipArtifact(worn[i], int(i));
	// The old carried list goes before the new one is added, otherwise its former entries would
	// remain beside the new ones. Slot -1 means carried, not worn.
	pHero->ClearUnequipped();
	for (const CObj<CArtifact> &artifact : unworn)
		pHero->EquipArtifact(artifact, -1);
	return true;
}

int CSwapArtifactsCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pHero);
	saver.Add(3, &worn);
	saver.Add(4, &unworn);
	return 0;
}

// ---- CSetHeroPageCmd ----------------------------------------------------------------

CSetHeroPageCmd::CSetHeroPageCmd(CHero *hero, int32_t page, const nstl::vector<int32_t> &starts)
	: pHero(hero), nPage(page), pageStarts(starts)
{
}

bool CSetHeroPageCmd::Execute()
{
	if (!IsValid(pHero) || !IsPageList(pageStarts))
		return false;
	pHero->SetSpellBookPage(nPage, pageStarts);
	return true;
}

int CSetHeroPageCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pHero);
	saver.Add(3, &nPage);
	saver.Add(4, &pageStarts);
	return 0;
}

// ---- CSetCreaturePageCmd ------------------------------------------------------------

CSetCreaturePageCmd::CSetCreaturePageCmd(CCreature *stack, int32_t page, const nstl::vector<int32_t> &starts)
	: pStack(stack), nPage(page), pageStarts(starts)
{
}

bool CSetCreaturePageCmd::Execute()
{
	if (!IsValid(pStack) || !IsPageList(pageStarts))
		return false;
	// The whole record is read, two fields are changed and it is written back, so the stack's
	// other data stays as it was.
	SCreatureInfo info = pStack->GetInfo();
	info.nSpellBookTab = nPage;
	info.pageStarts = pageStarts;
	pStack->SetInfo(info);
	return true;
}

int CSetCreaturePageCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pStack);
	saver.Add(3, &nPage);
	saver.Add(4, &pageStarts);
	return 0;
}
} // namespace NWorld
