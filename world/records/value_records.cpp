#include "world/records/value_records.h"

namespace NWorld
{
namespace
{
// A damaged or older file may hold another number of page starts; the
// readers index all SPELL_BOOK_PAGES of them.
void KeepPageCount(IBinSaver &saver, nstl::vector<int32_t> *pageStarts)
{
	if (saver.IsReading())
		pageStarts->resize(SPELL_BOOK_PAGES, 0);
}
} // namespace

int SCreatureInfo::Serialize(IBinSaver &saver)
{
	saver.Add(2, &nCount);
	saver.Add(3, &nSpellBookTab);
	saver.Add(4, &pageStarts);
	KeepPageCount(saver, &pageStarts);
	saver.Add(5, &spells);
	saver.AddRecordRef(6, &pCreature);
	saver.Add(7, &nLuck);
	saver.Add(8, &nMorale);
	return 0;
}

int SWarMachineInfo::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(2, &pCreature);
	saver.Add(3, &nKind);
	saver.Add(4, &spells);
	return 0;
}

int SHeroSkill::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(2, &pSkill);
	saver.Add(3, &nLevel);
	return 0;
}

int SHeroInfo::Serialize(IBinSaver &saver)
{
	saver.Add(2, &nOffence);
	saver.Add(3, &nDefence);
	saver.Add(4, &nSpellPower);
	saver.Add(5, &nKnowledge);
	saver.Add(6, &nLuck);
	saver.Add(7, &nMorale);
	saver.Add(8, &nExperience);
	saver.Add(9, &nLevel);
	saver.Add(10, &nPrice);
	saver.AddWString(11, &wszName);
	saver.Add(12, &nNativeTerrain);
	saver.Add(13, &nClass);
	saver.Add(14, &nSpeciality);
	saver.Add(15, &skills);
	saver.Add(16, &nSpellBookTab);
	saver.Add(17, &pageStarts);
	KeepPageCount(saver, &pageStarts);
	// The spell list sits one level deeper than the other lists.
	if (saver.StartChunk(18, 1))
	{
		saver.Add(2, &spells);
		saver.FinishChunk();
	}
	else if (saver.IsReading())
		spells.clear();
	saver.AddRecordRef(19, &pFirstCharacter);
	saver.AddRecordRef(20, &pSecondCharacter);
	saver.AddRecordRef(21, &pFirstPortrait);
	saver.AddRecordRef(22, &pSecondPortrait);
	return 0;
}
} // namespace NWorld
