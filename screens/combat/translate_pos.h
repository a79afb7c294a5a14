#pragma once
// A transform node that follows another one shifted by a fixed offset: the
// arena's marker stands above its unit wherever the unit walks.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/matrix.h"

namespace NUI
{
class CTranslatePos : public CFuncBase<SFBTransform>
{
	OBJECT_BASIC_METHODS(CTranslatePos);

public:
	static constexpr uint32_t CLASS_ID = 0x2014EB00;

	CTranslatePos() = default;
	CTranslatePos(CFuncBase<SFBTransform> *source, const CVec3 &offset);

	bool NeedUpdate() override { return source.Refresh(); }
	// The source's placement with the offset added to its translation.
	void Recalc() override;
	// Chunk 2 the source, 3 the offset.
	int Serialize(IBinSaver &saver) override;

	const CVec3 &GetOffset() const { return offset; }

private:
	CNodeWatch<CFuncBase<SFBTransform>> source;
	CVec3 offset;
};
} // namespace NUI
