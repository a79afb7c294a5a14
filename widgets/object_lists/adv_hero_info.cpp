/*
 * Shows one hero or town as a cell of an object list. SetEntry stores the entry and derives the
 * window name and tooltip from it, and Draw turns the stored pictures into outlined boxes at the
 * first paint that needs them. The boxes then stay until Clear drops them, so Clear belongs before
 * an entry with other pictures. For a hero, Draw goes on to DrawStatus, which measures the frame,
 * name and bars on the finished box and hands each bar to DrawBar in screen pixels.
 */
#include "widgets/object_lists/adv_hero_info.h"

#include "misc/string_utils.h"
#include "ui/virtual_screen.h"
#include "widgets/background.h"
#include "world/kingdom/hero.h"
#include "world/state/world_interface.h"

namespace NWidgets
{
// Each piece is one texel wide and five high. The movement pieces take columns 0 to 2 of the bar
// texture and the spell pieces columns 3 to 5, so both bars share one texture.
const CWindowAdvHeroInfo::SBarPieces CWindowAdvHeroInfo::MOVEMENT_PIECES = {
	CTRect<float>(0, 0, 1, 5), CTRect<float>(1, 0, 2, 5), CTRect<float>(2, 0, 3, 5)};
const CWindowAdvHeroInfo::SBarPieces CWindowAdvHeroInfo::SPELL_PIECES = {
	CTRect<float>(3, 0, 4, 5), CTRect<float>(4, 0, 5, 5), CTRect<float>(5, 0, 6, 5)};

namespace
{
// Null for an empty entry, a hero, or a town that is no longer valid.
NWorld::IAdvMapTown *GetShownTown(const SObjectListEntry &entry)
{
	NWorld::IAdvMapTown *town = dynamic_cast<NWorld::IAdvMapTown *>(entry.object.GetPtr());
	return IsValidObject(town) ? town : nullptr;
}

CVec2 GetBoxSize(const NGScene::CIconOutliner *box)
{
	return CVec2(static_cast<float>(box->GetTextureWidth()), static_cast<float>(box->GetTextureHeight()));
}
} // namespace

// The line break comes before the validity check, so an empty slot still takes up a line: a stack,
// an empty slot and a stack give three breaks and two texts.
nstl::wstring MakeArmyLines(const NWorld::CHero *hero)
{
	nstl::wstring lines;
	for (const CObj<NWorld::CCreature> &stack : hero->GetArmy())
	{
		lines += u"<br>";
		if (!IsValid(stack))
			continue;
		const NDb::SCreature *creature = stack->GetCreature();
		lines += NStr::ToWideString(NStr::FormatToStaticBuffer("<font face=Courier size=16><left>%d ", stack->GetCount()));
		if (creature)
			lines += NStr::ToWideString(creature->name);
	}
	return lines;
}

CWindowAdvHeroInfo::CWindowAdvHeroInfo()
	: cornerTexture(GetItemTexture(CORNER_TEXTURE)), spareTexture(GetItemTexture(SPARE_TEXTURE)),
	  barTexture(GetItemTexture(BAR_TEXTURE))
{
}

// The size is set after the base call because that call replaces pInstance, the record behind
// GetInstanceDesc.
void CWindowAdvHeroInfo::InitByDesc(const NDb::SUIDesc *record)
{
	CObjectListItem::InitByDesc(record);
	SetPlacement(0, 0, 58, 58, 4 | 8);
}

// Feeds the item's present width and height back in, so the cell keeps the size last given to it,
// whatever the parent's rectangle.
void CWindowAdvHeroInfo::Reposition(const CTRect<float> &parentRect)
{
	int32_t w = 0, h = 0;
	GetPlacement(nullptr, nullptr, &w, &h);
	RepositionAtSize(parentRect, w, h);
}

// Dropping both picture boxes makes the next Draw build them from the new entry. The name box may
// stay, as it is replaced whenever a large box is built.
void CWindowAdvHeroInfo::Clear()
{
	entry.object = nullptr;
	entry.largePicture = nullptr;
	entry.smallPicture = nullptr;
	pLargeBox = nullptr;
	pSmallBox = nullptr;
	bSelected = false;
	SetName("Empty");
	SetTooltipText(nstl::wstring());
}

// Validity is checked twice, for the map object and for the hero record behind it, since the first
// can exist without the second.
NWorld::CHero *CWindowAdvHeroInfo::GetShownHero() const
{
	NWorld::IAdvMapHero *hero = dynamic_cast<NWorld::IAdvMapHero *>(entry.object.GetPtr());
	if (!IsValidObject(hero))
		return nullptr;
	NWorld::CHero *record = hero->GetHero();
	return IsValidObject(record) ? record : nullptr;
}

void CWindowAdvHeroInfo::SetEntry(const SObjectListEntry &value)
{
	// Stored before the checks because GetShownHero reads the entry member, not the argument.
	entry = value;
	NWorld::IAdvMapHero *mapHero = dynamic_cast<NWorld::IAdvMapHero *>(entry.object.GetPtr());
	if (mapHero != nullptr)
	{
		NWorld::CHero *hero = GetShownHero();
		if (hero == nullptr)
		{
			// A hero object without its hero record has nothing to show.
			ReportMissingRecordOnce("hero", 0);
			Clear();
			return;
		}
		nstl::string name;
		NStr::ToNarrow(name, hero->GetInfo().wszName);
		SetName(name);
	}
	else if (NWorld::IAdvMapTown *town = GetShownTown(entry))
	{
		nstl::string name;
		NStr::ToNarrow(name, town->GetName());
		SetName(name);
	}
	// This is the plain text; for a hero, MakePictureBox later replaces it with the text and the
	// army.
	SetTooltipText(entry.text);
}

NGScene::CIconOutliner *CWindowAdvHeroInfo::MakePictureBox(NDb::STexture *picture, int32_t frameRecord)
{
	NGScene::CIconOutliner *box = new NGScene::CIconOutliner(entry.outlineFilter, 2, 0, 0);
	nstl::vector<NGScene::SIconOutlinerItem> items;
	NGScene::SIconOutlinerItems::AddImage(&items, picture, CVec2(0, 0), CVec2(0, 0), 0xFFFFFFFFu);
	if (NWorld::CHero *hero = GetShownHero())
	{
		if (NDb::STexture *frame = GetItemTexture(frameRecord))
		{
			// Puts the frame along the picture's bottom edge: a picture 128 high and a frame 20
			// high give y = 108.
			const float y = GetTextureSize(picture).y - GetTextureSize(frame).y;
			NGScene::SIconOutlinerItems::AddImage(&items, frame, CVec2(0, y), CVec2(0, 0), 0xFFFFFFFFu);
		}
		// Starts from the entry's text, not the current tooltip, so building the second box does
		// not add the army twice. The army is the one at the time of building; later changes to it
		// do not show here.
		SetTooltipText(entry.text + MakeArmyLines(hero));
	}
	box->SetItems(items);
	return box;
}

void CWindowAdvHeroInfo::Draw(NUI::IUIVisitor *visitor)
{
	NUI::CWindow::Draw(visitor);
	// An empty item shows nothing of its own.
	if (!IsVisible() || !HasObject())
		return;
	const CTRect<float> rect = GetItemRect();
	const float L = rect.left, T = rect.top, B = rect.bottom;
	const float W = rect.right - rect.left;
	const bool wide = W > 100.0f;
	if (cornerTexture)
	{
		const CVec2 size = GetTextureSize(cornerTexture.GetPtr());
		visitor->DrawElement(cornerTexture.GetPtr(), 3, MakeRect(0, 0, size.x, size.y, 0, 0, size.x, size.y));
	}
	// A narrow cell falls back to the large picture when it has no small one, but a wide cell with
	// just a small picture draws none.
	if (entry.largePicture && (wide || !entry.smallPicture))
	{
		// The name box is made together with the large box, from the name SetEntry has set by
		// then.
		if (!pLargeBox)
		{
			pLargeBox = MakePictureBox(entry.largePicture.GetPtr(), LARGE_FRAME);
			pNameBox = new NGScene::CIconOutliner(NAME_FILTER, 2, 0, 0);
			pNameBox->SetText(u"<font face=Impact size=24><color=FFFFD049>" + NStr::ToWideString(GetName()));
		}
		const CVec2 box = GetBoxSize(pLargeBox);
		visitor->DrawTexture(pLargeBox, 3, MakeRect(L, T, W, B - T, 0, 0, box.x, box.y));
	}
	else if (entry.smallPicture && !wide)
	{
		if (!pSmallBox)
			pSmallBox = MakePictureBox(entry.smallPicture.GetPtr(), SMALL_FRAME);
		const CVec2 box = GetBoxSize(pSmallBox);
		visitor->DrawTexture(pSmallBox, 3, MakeRect(L, T, W, B - T, 0, 0, box.x, box.y));
	}
	if (NWorld::CHero *hero = GetShownHero())
		DrawStatus(visitor, hero, rect, wide);
	else if (GetShownTown(entry) && wide && pNameBox)
	{
		const CVec2 name = GetBoxSize(pNameBox);
		const float x = static_cast<float>(static_cast<int32_t>(L + (W - name.x) * 0.5f));
		// Centres the name three quarters of the way down the cell: with T = 0, a height of 100
		// and a name 30 high, y is (150 - 30) / 2 = 60, so the name spans 60 to 90. The casts drop
		// the fractions.
		const float y = static_cast<float>(static_cast<int32_t>(T + (1.5f * (B - T) - name.y) * 0.5f));
		visitor->DrawTexture(pNameBox, 3, MakeRect(x, y, name.x, name.y, 0, 0, name.x, name.y));
	}
}

void CWindowAdvHeroInfo::DrawStatus(NUI::IUIVisitor *visitor, NWorld::CHero *hero, const CTRect<float> &rect, bool wide)
{
	// The status is measured on the picture box of the form and on its frame;
	// without either there is nothing to measure it on.
	NDb::STexture *frame = GetItemTexture(wide ? LARGE_FRAME : SMALL_FRAME);
	NGScene::CIconOutliner *box = wide ? pLargeBox.GetPtr() : pSmallBox.GetPtr();
	// The size checks also protect the divisions by boxSize below. A narrow cell showing the large
	// picture has no small box, so it leaves here without bars.
	if (frame == nullptr || box == nullptr || box->GetTextureWidth() <= 0 || box->GetTextureHeight() <= 0)
		return;
	const float L = rect.left, B = rect.bottom, T = rect.top;
	const float W = rect.right - rect.left;
	const CVec2 boxSize = GetBoxSize(box);
	const CVec2 F = GetTextureSize(frame);
	// sx and sy turn texels of the box into virtual units. With a cell 128 high and a box 256
	// high, sy is 0.5; a frame 40 high then starts 24 units above the cell's bottom and ends 4
	// above it, which is the margin of 8 texels.
	const float sy = (B - T) / boxSize.y;
	const float sx = W / boxSize.x;
	const float xBar = L + 8 * sx;
	const float yBar = B - (F.y + 8) * sy;
	const float wBar = F.x * sx;
	const float hBar = F.y * sy;
	visitor->DrawElement(frame, 3, MakeRect(xBar, yBar, wBar, hBar, 0, 0, F.x, F.y));
	if (wide && pNameBox)
	{
		const CVec2 name = GetBoxSize(pNameBox);
		visitor->DrawTexture(pNameBox, 3, MakeRect(xBar - 2, yBar - hBar - 6, name.x, name.y, 0, 0, name.x, name.y));
	}
	const float left = xBar + wBar / 15;
	const float right = xBar + wBar * 14 / 15;
	// Of the frame's height cut into fifths, movement takes the second and spell points the
	// fourth. The conversion to pixels happens here because DrawBar does none.
	const CTRect<float> movement = NUI::VirtualToScreenRect(CTRect<float>(left, yBar + 0.2f * hBar, right, yBar + 0.4f * hBar));
	const CTRect<float> spell = NUI::VirtualToScreenRect(CTRect<float>(left, yBar + 0.6f * hBar, right, yBar + 0.8f * hBar));
	const int32_t maxMovement = hero->GetMaxMovementPoints();
	const int32_t maxSpell = hero->GetMaxSpellPoints();
	// A maximum of zero counts as an empty bar instead of dividing by zero.
	const int32_t movementFill = maxMovement == 0 ? 0 : static_cast<int32_t>(hero->GetMovementPoints() * wBar / maxMovement);
	const int32_t spellFill = maxSpell == 0 ? 0 : static_cast<int32_t>(hero->GetSpellPoints() * wBar / maxSpell);
	auto drawBar = [&](int32_t fill, const CTRect<float> &bar, const SBarPieces &pieces) {
		DrawBar(visitor, fill, static_cast<int32_t>(bar.left), static_cast<int32_t>(bar.top),
			static_cast<int32_t>(bar.right - bar.left), static_cast<int32_t>(bar.bottom - bar.top), pieces);
	};
	drawBar(movementFill, movement, MOVEMENT_PIECES);
	drawBar(spellFill, spell, SPELL_PIECES);
}

// Paints the bar in columns one pixel wide, with n as the next free column. For fill 5 and a
// larger width: left cap at x, middle at x + 1 to x + 3, right cap at x + 4. A fill beyond the
// width stops with the right cap in column width - 1.
void CWindowAdvHeroInfo::DrawBar(NUI::IUIVisitor *visitor, int32_t fill, int32_t x, int32_t y, int32_t width, int32_t height,
	const SBarPieces &pieces)
{
	auto piece = [&](SRectList *list, int32_t at, const CTRect<float> &texels) {
		list->Add(static_cast<float>(at), static_cast<float>(y), 1, static_cast<float>(height), texels.left, texels.top,
			texels.right, texels.bottom, 0xFFFFFFFFu);
	};
	int32_t n = 0;
	if (fill > 0)
	{
		SRectList cap;
		piece(&cap, x, pieces.leftCap);
		visitor->DrawElement(barTexture.GetPtr(), 3, cap);
		n = 1;
	}
	SRectList slices;
	for (; n < fill - 1 && n < width - 1; ++n)
		piece(&slices, x + n, pieces.middle);
	visitor->DrawElement(barTexture.GetPtr(), 3, slices);
	// The right cap is drawn even for a fill of 0, where it stands alone at x.
	SRectList cap;
	piece(&cap, x + n, pieces.rightCap);
	visitor->DrawElement(barTexture.GetPtr(), 3, cap);
}

// Names NUI::CWindow as the base, so the inherited pInstance has to be saved here as chunk 2. The
// chunk numbers tie saved data to the fields and must keep their meaning.
int CWindowAdvHeroInfo::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddObj(2, &pInstance);
	saver.AddRecordRef(3, &cornerTexture);
	saver.AddRecordRef(4, &spareTexture);
	saver.AddObj(5, &pUnused1);
	saver.AddObj(6, &pUnused2);
	saver.AddObj(7, &pUnused3);
	saver.AddRecordRef(8, &barTexture);
	saver.AddStruct(9, &entry);
	saver.Add(10, &bSelected);
	saver.AddObj(11, &pLargeBox);
	saver.AddObj(12, &pSmallBox);
	saver.AddObj(13, &pNameBox);
	return 0;
}
} // namespace NWidgets
