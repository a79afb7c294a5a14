#pragma once
// The two one-texture backgrounds: the whole texture stretched over the
// window, and the texture at its own size cut to the window and aligned
// (shown through an icon outliner once the window is drawn in a state).
#include <cstdint>

#include "scene2d/icon_outliner.h"
#include "ui/ui_part_records.h"
#include "widgets/background.h"

namespace NWidgets
{
class CBackgroundSimpleScallingTexture : public CBackground
{
	OBJECT_BASIC_METHODS(CBackgroundSimpleScallingTexture);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B40;

	void InitByDesc(const NDb::SUIDesc *record) override;
	void SetTexture(NDb::CResource *texture) override { pTexture.SetRecord(texture); }
	void Draw(NUI::IUIVisitor *visitor) override;

	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SBackgroundSimpleScallingTexture> pRecord;
	NDb::CTextureRef pTexture;
};

class CBackgroundSimpleTexture : public CBackground
{
	OBJECT_BASIC_METHODS(CBackgroundSimpleTexture);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B41;

	void InitByDesc(const NDb::SUIDesc *record) override;
	// The outliner, once made, keeps showing the texture it was made for.
	void SetTexture(NDb::CResource *texture) override { pTexture.SetRecord(texture); }
	// The first non-zero state makes the outliner.
	void ApplyState(int32_t state) override;
	void Draw(NUI::IUIVisitor *visitor) override;

	NGScene::CIconOutliner *GetOutliner() const { return pOutliner.GetPtr(); }
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SBackgroundSimpleTexture> pRecord;
	NDb::CTextureRef pTexture;
	CObj<NGScene::CIconOutliner> pOutliner;
};
} // namespace NWidgets
