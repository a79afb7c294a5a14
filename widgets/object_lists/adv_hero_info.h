#pragma once
// The item window of the hero and town lists. A wide cell (above 100 units)
// shows the large picture, the name in large gold type and, for a hero, the
// movement and spell-point bars; a narrow one the small picture and the bars.
// The tooltip is the entry's text, for a hero followed by its army.
#include <cstdint>

#include "scene2d/icon_outliner.h"
#include "widgets/object_lists/object_list_entries.h"
#include "widgets/object_lists/object_list_item.h"
#include "widgets/window_simple.h"

namespace NWorld
{
class CHero;
}

namespace NWidgets
{
class CWindowAdvHeroInfo : public CObjectListItem
{
	OBJECT_BASIC_METHODS(CWindowAdvHeroInfo);

public:
	static constexpr uint32_t CLASS_ID = 0x210CF341;
	static constexpr uint32_t LIST_CLASS_ID = 0x210CF3C4;
	using TEntry = SObjectListEntry;
	// Texture records of the look.
	static constexpr int32_t CORNER_TEXTURE = 121;
	static constexpr int32_t SPARE_TEXTURE = 163;
	static constexpr int32_t BAR_TEXTURE = 321;
	static constexpr int32_t LARGE_FRAME = 1263;
	static constexpr int32_t SMALL_FRAME = 1264;
	static constexpr int32_t NAME_FILTER = 1819;
	// Texel rectangles of the bar pieces: left cap, middle slice, right cap.
	struct SBarPieces
	{
		CTRect<float> leftCap, middle, rightCap;
	};
	static const SBarPieces MOVEMENT_PIECES;
	static const SBarPieces SPELL_PIECES;

	CWindowAdvHeroInfo();

	void Clear();
	void SetEntry(const SObjectListEntry &value);
	void SetSelected(bool mark) { bSelected = mark; }
	bool IsSelected() const { return bSelected; }
	bool HasObject() const { return entry.object.GetPtr() != nullptr; }
	const SObjectListEntry &GetEntry() const { return entry; }
	// The picture boxes once drawn (tests look at them).
	NGScene::CIconOutliner *GetLargeBox() const { return pLargeBox.GetPtr(); }
	NGScene::CIconOutliner *GetSmallBox() const { return pSmallBox.GetPtr(); }
	NGScene::CIconOutliner *GetNameBox() const { return pNameBox.GetPtr(); }

	void InitByDesc(const NDb::SUIDesc *record) override;
	void Reposition(const CTRect<float> &parentRect) override;
	void Draw(NUI::IUIVisitor *visitor) override;

	int Serialize(IBinSaver &saver) override;

private:
	// The hero's record when the entry shows a living hero, else null.
	NWorld::CHero *GetShownHero() const;
	// Builds a picture box of the picture with the hero's frame under it.
	NGScene::CIconOutliner *MakePictureBox(NDb::STexture *picture, int32_t frameRecord);
	void DrawStatus(NUI::IUIVisitor *visitor, NWorld::CHero *hero, const CTRect<float> &rect, bool wide);
	void DrawBar(NUI::IUIVisitor *visitor, int32_t fill, int32_t x, int32_t y, int32_t width, int32_t height, const SBarPieces &pieces);

	NDb::CRecordRef<NDb::STexture> cornerTexture;
	NDb::CRecordRef<NDb::STexture> spareTexture;
	// Kept for the saved form; nothing sets them.
	CObj<CWindowSimple> pUnused1, pUnused2, pUnused3;
	NDb::CRecordRef<NDb::STexture> barTexture;
	SObjectListEntry entry;
	bool bSelected = false;
	CObj<NGScene::CIconOutliner> pLargeBox;
	CObj<NGScene::CIconOutliner> pSmallBox;
	CObj<NGScene::CIconOutliner> pNameBox;
};

// The tooltip lines of a hero's army: per slot "<br>" and, for a stack,
// its count and its creature's name.
nstl::wstring MakeArmyLines(const NWorld::CHero *hero);
} // namespace NWidgets
