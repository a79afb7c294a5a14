#pragma once
// The locale font table that the mark-up text code asks for fonts, and the
// accessor of the one process-wide table. This holds only what the table is
// without its fonts (the screen size it was last told); the font entries and
// their search come with the 2D scene's font code.
#include "misc/object_base.h"
#include "misc/vectors.h"

namespace NGScene
{
class CTextLocaleInfo : public CObjectBase
{
	OBJECT_BASIC_METHODS(CTextLocaleInfo);

public:
	// Stores the size when it differs from the stored one.
	void Update(const CVec2 &screenSize);
	const CVec2 &GetScreenSize() const { return screenSize; }

	int Serialize(IBinSaver &saver) override;

private:
	CVec2 screenSize;
};
} // namespace NGScene

// The process-wide table: made and registered as a singleton on first use,
// the same object afterwards. No reference is taken for the caller.
NGScene::CTextLocaleInfo *GetTextLocaleInfo();
