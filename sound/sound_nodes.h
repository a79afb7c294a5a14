#pragma once
// The value nodes of the sound scene: the listener's matrix, which the scene
// sets itself, and the position of one 3D sound relative to the listener.
#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "misc/vectors.h"

namespace NSound
{
// The listener matrix: never recalculated; the scene writes it and bumps its version.
class CCSHMatrix : public CFuncBase<SHMatrix>
{
	OBJECT_BASIC_METHODS(CCSHMatrix);

public:
	CCSHMatrix() = default;
	explicit CCSHMatrix(const SHMatrix &matrix) { value = matrix; }
	int Serialize(IBinSaver &saver) override;
};

// A world position seen through the listener's matrix: with (x, y, z, w) the
// product of the matrix and (position, 1), the value is (2x, 2y, w).
class CPositionTransform : public CFuncBase<CVec3>
{
	OBJECT_NOCOPY_METHODS(CPositionTransform);

public:
	CPositionTransform() = default;
	CPositionTransform(CFuncBase<CVec3> *positionNode, CFuncBase<SHMatrix> *listenerNode);

	// Whether the listener or the position changed since the last look (both are looked at).
	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

	CFuncBase<CVec3> *GetPositionNode() const { return position.GetNode(); }
	CFuncBase<SHMatrix> *GetListenerNode() const { return listener.GetNode(); }

private:
	CNodeWatch<CFuncBase<CVec3>> position;
	CNodeWatch<CFuncBase<SHMatrix>> listener;
};
} // namespace NSound
