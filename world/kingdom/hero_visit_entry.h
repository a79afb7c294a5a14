#pragma once
// A message of the world log with a title and a text, and optionally a list
// of items each with a text and an icon: visits of shrines, dwellings and
// shipyards, the week announcement, story lines, new feats of a hero.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "world/kingdom/dialog_log_entry.h"
#include "world/records/db_external_records.h"

namespace NWorld
{
class CHeroVisitDialogLogEntry : public CBaseDialogLogEntry
{
	OBJECT_BASIC_METHODS(CHeroVisitDialogLogEntry);

public:
	static constexpr uint32_t CLASS_ID = 0x7515D2C4;
	using TIcon = NDb::CRecordRef<NDb::STexture>;

	CHeroVisitDialogLogEntry() = default;
	// With empty item lists.
	CHeroVisitDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, NDb::SSound *sound, const nstl::wstring &title,
		const nstl::wstring &text);
	CHeroVisitDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, NDb::SSound *sound, const nstl::wstring &title,
		const nstl::wstring &text, const nstl::vector<nstl::wstring> &itemTexts, const nstl::vector<TIcon> &itemIcons);

	int32_t GetType() override { return DIALOG_HERO_VISIT; }
	const nstl::wstring &GetTitle() const { return title; }
	const nstl::wstring &GetText() const { return text; }
	const nstl::vector<nstl::wstring> &GetItemTexts() const { return itemTexts; }
	const nstl::vector<TIcon> &GetItemIcons() const { return itemIcons; }

	// Chunk 1 the entry base, 2 title, 3 text, 4 item texts (counted from
	// format version 2 on), 5 item icons (each a record reference, class id and
	// record number, so that a texture record is never saved as a copy).
	int Serialize(IBinSaver &saver) override;

private:
	nstl::wstring title;
	nstl::wstring text;
	nstl::vector<nstl::wstring> itemTexts;
	nstl::vector<TIcon> itemIcons;
};
} // namespace NWorld
