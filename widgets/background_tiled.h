#pragma once
// A frame of nine pieces of one texture: four corners, four edges and a
// centre, the edges and the centre repeated as tiles. The tiles are built
// once per placement; drawing only converts a copy to screen pixels.
#include <cstdint>

#include "ui/ui_part_records.h"
#include "widgets/background.h"

namespace NWidgets
{
class CBackgroundTiledTexture : public CBackground
{
	OBJECT_BASIC_METHODS(CBackgroundTiledTexture);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B42;

	// Takes a private clone of the record; the tiles wait for SetRect.
	void InitByDesc(const NDb::SUIDesc *record) override;
	void SetRect(const CVec2 &position, const CVec2 &size) override;
	void Draw(NUI::IUIVisitor *visitor) override;

	const SRectList &GetTiles() const { return tiles; }
	int Serialize(IBinSaver &saver) override;

private:
	void LayOutPieces();
	void AddPieceTiles(const NDb::SBackgroundTile &piece);

	CObj<NDb::SBackgroundTiledTexture> pRecordCopy;
	SRectList tiles;
};
} // namespace NWidgets
